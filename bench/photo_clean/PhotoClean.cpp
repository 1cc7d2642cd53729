// photo_clean: the photo-junk clean of every trashed photo (1,000 in the default 50,000-asset
// library) on the simulated device throttled to USB 2 figures, as a ratio to a baseline measured
// in the same run: the same device work done with plain libimobiledevice calls on one file-service
// client (the database's three files downloaded, the new database uploaded under another name and
// renamed into place, the old log and index removed, then each file the clean removed removed).
// The device is put back as it was between the rounds (not timed).
// Beside it, the clean of every edited photo (4,285 in that library), each keeping its edited
// version as the scan ticks it, against the same device work through the plain client: the
// database as above, each file the clean wrote written with the bytes it got, each file it
// removed removed.
//
//   photo_clean [--assets N] [--rounds R] [--steps]
// --steps prints how long each step of the first (untimed) clean took.
#include "AFCConnection.h"
#include "AFCMediaDirectory.h"
#include "AMDevice.h"
#include "GRVAMFileSystem.h"
#include "GRVEditerPhotoScan.h"
#include "GRVJunkDevice.h"
#include "GRVPhotoClean.h"
#include "GRVPhotoTrashScan.h"
#include "GRVScanType.h"
#include "NotificationCenter.h"
#include "ProcessSignals.h"
#include "SimulatorTestBed.h"

#include <PhotoLibraryGenerator.h>

#include <functional>
#include <optional>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QSet>
#include <QTemporaryDir>

#include "BenchSetup.h"
#include "PairedRounds.h"
#include "RawAfcClient.h"

#include <cstdio>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QStringList kDatabaseFiles{QStringLiteral("PhotoData/Photos.sqlite"), QStringLiteral("PhotoData/Photos.sqlite-wal"),
                                 QStringLiteral("PhotoData/Photos.sqlite-shm")};

// Every file below a folder (links included), relative to it.
QSet<QString> filesBelow(const QString &root)
{
    QSet<QString> files;
    QDirIterator it(root, QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext())
        files.insert(base.relativeFilePath(it.next()));
    return files;
}

// The media folder as it was before the first clean: every file hard-linked into a store (a
// removal on the device leaves the store's name), the database files copied (the clean and the
// baseline put new ones in place).
class DeviceSnapshot
{
public:
    DeviceSnapshot(QString media, QString store) : media_(std::move(media)), store_(std::move(store)) {}

    bool take()
    {
        files_ = filesBelow(media_);
        for (const QString &f : std::as_const(files_)) {
            const QString to = store_ + u'/' + f;
            QDir().mkpath(QFileInfo(to).path());
            if (kDatabaseFiles.contains(f) ? !QFile::copy(media_ + u'/' + f, to)
                                           : ::link(QFile::encodeName(media_ + u'/' + f).constData(),
                                                    QFile::encodeName(to).constData()) != 0)
                return false;
        }
        return true;
    }

    // The files that are there as before but no longer the ones taken (written anew or
    // replaced), with their bytes now; the database files left out.
    QMap<QString, QByteArray> written() const
    {
        QMap<QString, QByteArray> out;
        for (const QString &f : filesBelow(media_)) {
            if (!files_.contains(f) || kDatabaseFiles.contains(f) || sameFile(f))
                continue;
            QFile file(media_ + u'/' + f);
            if (file.open(QIODevice::ReadOnly))
                out.insert(f, file.readAll());
        }
        return out;
    }

    // Back as taken; the files that were gone, the database files left out.
    QStringList restore() const
    {
        for (const QString &f : filesBelow(media_))
            if (files_.contains(f) && !kDatabaseFiles.contains(f) && !sameFile(f))
                QFile::remove(media_ + u'/' + f);   // taken back below, as one that was gone
        const QSet<QString> now = filesBelow(media_);
        for (const QString &f : now)
            if (!files_.contains(f) || kDatabaseFiles.contains(f))
                QFile::remove(media_ + u'/' + f);
        QStringList gone;
        for (const QString &f : files_) {
            const QString at = media_ + u'/' + f;
            if (kDatabaseFiles.contains(f)) {
                QFile::copy(store_ + u'/' + f, at);
                continue;
            }
            if (now.contains(f))
                continue;
            gone << f;
            QDir().mkpath(QFileInfo(at).path());
            (void)::link(QFile::encodeName(store_ + u'/' + f).constData(), QFile::encodeName(at).constData());
        }
        gone.sort();
        return gone;
    }

private:
    bool sameFile(const QString &f) const
    {
        struct stat here {}, kept {};
        return ::lstat(QFile::encodeName(media_ + u'/' + f).constData(), &here) == 0
            && ::lstat(QFile::encodeName(store_ + u'/' + f).constData(), &kept) == 0 && here.st_ino == kept.st_ino;
    }

    QString media_, store_;
    QSet<QString> files_;
};

// The baseline: the clean's device work through one plain client.
bool baselineClean(RawAfcClient &client, const QString &work, const QStringList &removed)
{
    std::vector<char> buffer(1 << 20);
    QByteArray database;
    for (const QString &f : kDatabaseFiles) {
        QFile out(QDir(work).filePath(QFileInfo(f).fileName()));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        const qint64 read = client.readFile(('/' + f).toUtf8(), buffer, [&](const char *d, uint32_t n) {
            out.write(d, n);
            if (f == kDatabaseFiles.first())
                database.append(d, n);
        });
        if (read < 0 && f == kDatabaseFiles.first())
            return false;
    }
    // The cleaned database is as large as the old one, give or take its removed rows.
    if (!client.writeFile(QByteArrayLiteral("/PhotoData/Photos.sqlite.baseline"), database)
        || afc_rename_path(client.afc(), "/PhotoData/Photos.sqlite.baseline", "/PhotoData/Photos.sqlite") != AFC_E_SUCCESS)
        return false;
    afc_remove_path(client.afc(), "/PhotoData/Photos.sqlite-wal");
    afc_remove_path(client.afc(), "/PhotoData/Photos.sqlite-shm");
    for (const QString &f : removed)
        if (afc_remove_path(client.afc(), ('/' + f).toUtf8().constData()) != AFC_E_SUCCESS)
            return false;
    return true;
}

// The edited clean's baseline: the database and the removals as above, each written file
// written.
bool baselineEditedClean(RawAfcClient &client, const QString &work, const QStringList &removed,
                         const QMap<QString, QByteArray> &written)
{
    for (auto it = written.begin(); it != written.end(); ++it)
        if (!client.writeFile(('/' + it.key()).toUtf8(), it.value()))
            return false;
    return baselineClean(client, work, removed);
}

} // namespace

int main(int argc, char **argv)
{
    ProcessSignals::ignoreBrokenPipe();
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("corvo.*.info=false\ncorvo.*.debug=false"));
    const auto [assets, rounds] = benchsupport::BenchArguments::from(app.arguments(), 3);

    devicesim::SimulatorTestBed bed;
    devicesim::SimulatedDevice &dev = bed.addDevice(QStringLiteral("iphone-9.3.5"));
    const auto manifest = benchsupport::generateJunkLibrary(dev.mediaPath(), assets);
    if (!manifest)
        return 1;
    QTemporaryDir work;
    DeviceSnapshot snapshot(dev.mediaPath(), work.filePath(QStringLiteral("store")));
    if (!snapshot.take()) {
        std::fprintf(stderr, "cannot keep the device's files\n");
        return 1;
    }

    std::shared_ptr<AMDevice> device = AMDevice::deviceFrom(AMDeviceRef(dev.udid()));
    if (!device) {
        std::fprintf(stderr, "could not connect to the simulated device\n");
        return 1;
    }
    NotificationCenter quiet;
    auto media = AFCMediaDirectory::initWithAMDevice(*device);
    if (!media) {
        std::fprintf(stderr, "could not open the file service of the simulated device\n");
        return 1;
    }
    media->setNotificationCenter(&quiet);
    GRVAMFileSystem fileSystem(std::move(media), nullptr, nullptr);
    GRVJunkDevice junk;
    junk.files = std::make_shared<GRVJunkDeviceOnFileSystem>(
        fileSystem, nullptr, AFCLanes::openerFor(device, AFCMediaDirectory::kServiceName));
    junk.serialNumber = QStringLiteral("BENCHSERIAL");
    junk.productVersion = benchsupport::junkLibraryVersion();
    junk.sessionFolder = work.filePath(QStringLiteral("session"));
    junk.backupRoot = work.filePath(QStringLiteral("CleanBackup"));
    const QString baselineWork = work.filePath(QStringLiteral("baseline"));
    QDir().mkpath(baselineWork);
    RawAfcClient client(dev.udid());
    if (!client.ok()) {
        std::fprintf(stderr, "could not open the baseline's client\n");
        return 1;
    }

    // The clean of every trashed photo the scan finds (the scan untimed), or of every edited
    // photo as the scan ticks it; the number cleaned, -1 on a failure. seconds: how long the
    // clean took; steps: print how long each of its steps took.
    const auto clean = [&](double *seconds, bool steps = false, bool edited = false) -> qsizetype {
        const auto control = GRVScanControl::create();
        GRVPhotoCleanRequest request;
        if (edited) {
            GRVEditerPhotoScan scan(junk, GRVScanTypeEditerPhoto, control, &quiet);
            scan.startScanWithPathArray();
            request.edited = scan.photoItems();
            request.cleanEdited = true;
        } else {
            GRVPhotoTrashScan scan(junk, control, &quiet);
            scan.startScanWithPathArray();
            request.trashed = scan.photoItems();
            request.cleanTrash = true;
        }
        GRVPhotoCleanOptions stepTimes;
        QString step;
        QElapsedTimer stepTimer;
        stepTimer.start();
        if (steps)
            stepTimes.onStep = [&](const QString &next) {
                if (!step.isEmpty())
                    std::printf("  step %-12s %8.2f s\n", qPrintable(step), stepTimer.nsecsElapsed() / 1e9);
                step = next;
                stepTimer.restart();
            };
        QElapsedTimer timer;
        timer.start();
        GRVPhotoClean run(junk, control, quiet, stepTimes);
        const GRVCleanResultPtr result = run.run(request);
        *seconds = timer.nsecsElapsed() / 1e9;
        if (steps)
            std::printf("  step %-12s %8.2f s\n", qPrintable(step), stepTimer.nsecsElapsed() / 1e9);
        if (!result->success) {
            std::fprintf(stderr, "the clean failed: %s\n", qPrintable(result->error));
            return -1;
        }
        return std::count_if(result->items.begin(), result->items.end(), [](const GRVCleanItemResult &i) {
            return i.outcome == GRVCleanItemResult::Outcome::Cleaned;
        });
    };

    dev.controls().setThrottle(35'000'000, std::chrono::milliseconds(1));
    // A first clean, untimed, tells which files a clean removes.
    double first = 0;
    const qsizetype cleaned = clean(&first, app.arguments().contains(QLatin1String("--steps")));
    const QStringList removed = snapshot.restore();
    if (cleaned <= 0 || removed.isEmpty()) {
        std::fprintf(stderr, "the first clean cleaned %lld photos and removed %lld files\n", qint64(cleaned),
                     qint64(removed.size()));
        return 1;
    }
    std::printf("photo_clean: %d assets, %lld trashed; the clean cleans %lld and removes %lld files; %d rounds\n", assets,
                qint64(manifest->trashedPhotos.size()), qint64(cleaned), qint64(removed.size()), rounds);

    // Rounds of the clean against its baseline, each on the library as it was: `subject` runs the
    // clean and gives its time, `baseline` does the plain work (timed here), `afterBaseline` puts
    // the library back; each says whether it did what the first run did.
    const auto timedRounds = [&](const char *label, const std::function<bool(double *)> &subject,
                                 const std::function<bool()> &baseline,
                                 const std::function<bool()> &afterBaseline) -> std::optional<PairedRounds> {
        PairedRounds out;
        for (int r = 0; r < rounds; ++r) {
            double took = 0;
            const bool same = subject(&took);
            QElapsedTimer timer;
            timer.start();
            const bool plain = baseline();
            const double base = timer.nsecsElapsed() / 1e9;
            if (!afterBaseline() || !same || !plain) {
                std::fprintf(stderr, "round %d: the %s %s, the baseline %s\n", r, label,
                             same ? "did as the first" : "did otherwise than the first", plain ? "ran" : "failed");
                return std::nullopt;
            }
            out.add(took, base);
            std::printf("  round %d: %s %.2f s, baseline %.2f s\n", r, label, took, base);
            std::fflush(stdout);
        }
        std::printf("throttled 35 MB/s, 1 ms per request      baseline %7.2f s  %s %7.2f s  (medians)\n",
                    out.medianBaseline(), label, out.medianSubject());
        return out;
    };

    const std::optional<PairedRounds> timings = timedRounds(
        "clean",
        [&](double *took) { return clean(took) == cleaned && snapshot.restore() == removed; },
        [&] { return baselineClean(client, baselineWork, removed); }, [&] { return snapshot.restore() == removed; });
    if (!timings)
        return 1;
    timings->printRatio("  clean", 2.5);

    // The edited photos: a first clean, untimed, tells which files it removes and writes.
    double firstEdited = 0;
    const qsizetype editedCleaned = clean(&firstEdited, app.arguments().contains(QLatin1String("--steps")), true);
    const QMap<QString, QByteArray> written = snapshot.written();
    QStringList editedRemoved = snapshot.restore();
    editedRemoved.removeIf([&written](const QString &f) { return written.contains(f); });
    if (editedCleaned <= 0 || editedRemoved.isEmpty()) {
        std::fprintf(stderr, "the first edited clean cleaned %lld photos and removed %lld files\n", qint64(editedCleaned),
                     qint64(editedRemoved.size()));
        return 1;
    }
    std::printf("photo_clean: %lld edited; the clean cleans %lld, removes %lld files and writes %lld\n",
                qint64(manifest->editedPhotos.size()), qint64(editedCleaned), qint64(editedRemoved.size()),
                qint64(written.size()));
    const std::optional<PairedRounds> editedTimings = timedRounds(
        "edited clean",
        [&](double *took) {
            return clean(took, false, true) == editedCleaned
                && snapshot.restore().size() == editedRemoved.size() + written.size();
        },
        [&] { return baselineEditedClean(client, baselineWork, editedRemoved, written); },
        [&] {
            snapshot.restore();
            return true;
        });
    if (!editedTimings)
        return 1;
    editedTimings->printRatio("  edited clean", 2.5);
    return timings->meets(2.5) && editedTimings->meets(2.5) ? 0 : 2;
}
