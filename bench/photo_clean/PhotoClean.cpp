// photo_clean: the photo-junk clean of every trashed photo (1,000 in the default 50,000-asset
// library) on the simulated device throttled to USB 2 figures (one link for all of the device's
// connections), as a ratio to a baseline measured in the same run: the same device work done with
// plain libimobiledevice calls on one file-service client (the database's three files downloaded,
// the new database uploaded under another name and renamed into place, the old log and index
// removed, then each file the clean removed removed).
// Beside it, on a second device with phone-sized pictures (originals and renderings of a few MB),
// the clean of every edited photo, each keeping its edited version as the scan ticks it, against
// the plain device work it replaces through the plain client: the database as above, each
// rendering renamed over its original, each edit folder removed with what is in it, each other
// file the clean removed removed.
// A few of the phone's renderings are damaged (cut short, zeros after their header): the clean's
// check that a rendering decodes whole fails them, and they keep their originals, in every round.
// The devices are put back as they were between the rounds (not timed).
//
//   photo_clean [--assets N] [--phone-assets N] [--rounds R] [--steps]
// --phone-assets: the phone library's size (2,100 assets, 180 of them edited photos).
// --steps prints how long each step of the first (untimed) clean took.
#include "AFCConnection.h"
#include "AFCMediaDirectory.h"
#include "AMDevice.h"
#include "DeviceProfile.h"
#include "GRVAMFileSystem.h"
#include "GRVEditerPhotoScan.h"
#include "GRVJunkDevice.h"
#include "GRVJunkPaths.h"
#include "GRVPhotoClean.h"
#include "GRVPhotoTrashScan.h"
#include "GRVScanType.h"
#include "NotificationCenter.h"
#include "ProcessSignals.h"
#include "SimulatorTestBed.h"

#include <PhotoLibraryGenerator.h>

#include <algorithm>
#include <functional>
#include <memory>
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
    // replaced), with their sizes now; the database files left out.
    QMap<QString, qint64> written() const
    {
        QMap<QString, qint64> out;
        for (const QString &f : filesBelow(media_))
            if (files_.contains(f) && !kDatabaseFiles.contains(f) && !sameFile(f))
                out.insert(f, QFileInfo(media_ + u'/' + f).size());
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

// The edit folder of a photo's rendering ("PhotoData/Mutations/DCIM/100APPLE/IMG_0003"), or none.
QString editFolderOf(const QString &rendering)
{
    const qsizetype at = rendering.indexOf(QLatin1String("/Adjustments/"));
    return rendering.startsWith(QLatin1String("PhotoData/Mutations/")) && at > 0 ? rendering.left(at) : QString();
}

// The work the edited clean replaces: each rendering renamed over its original, each edit folder
// removed with what is in it, each other file the clean removed removed, and the database's work.
struct EditedWork
{
    QList<QPair<QString, QString>> renames;   // rendering, original
    QStringList folders;
    QStringList removed;
};

// What the first edited clean did, as plain work: the originals it replaced, each with the
// rendering under the edit folder of its name, the files it removed.
std::optional<EditedWork> editedWorkOf(const QMap<QString, qint64> &written, const QStringList &gone)
{
    EditedWork work;
    QSet<QString> folders;
    for (const QString &f : gone)
        if (const QString folder = editFolderOf(f); !folder.isEmpty())
            folders.insert(folder);
    for (auto it = written.begin(); it != written.end(); ++it) {
        const QString original = it.key();
        const QString folder = QStringLiteral("PhotoData/Mutations/") + original.left(original.lastIndexOf(u'.'));
        const auto rendering = std::find_if(gone.begin(), gone.end(), [&](const QString &f) {
            return f.startsWith(folder + QLatin1String("/Adjustments/")) && f.endsWith(QLatin1String(".jpg"));
        });
        if (!folders.contains(folder) || rendering == gone.end())
            return std::nullopt;
        work.renames << qMakePair(*rendering, original);
    }
    work.folders = QStringList(folders.begin(), folders.end());
    work.folders.sort();
    for (const QString &f : gone)
        if (editFolderOf(f).isEmpty())
            work.removed << f;
    return work;
}

bool baselineEditedClean(RawAfcClient &client, const QString &work, const EditedWork &edited)
{
    for (const auto &[rendering, original] : edited.renames)
        if (afc_rename_path(client.afc(), ('/' + rendering).toUtf8().constData(), ('/' + original).toUtf8().constData()) !=
            AFC_E_SUCCESS)
            return false;
    for (const QString &folder : edited.folders)
        if (afc_remove_path_and_contents(client.afc(), ('/' + folder).toUtf8().constData()) != AFC_E_SUCCESS)
            return false;
    return baselineClean(client, work, edited.removed);
}

// One simulated device of the benchmark with the clean's view of it and the baseline's client.
struct BenchDevice
{
    devicesim::SimulatedDevice &sim;
    std::shared_ptr<AMDevice> device;
    std::unique_ptr<GRVAMFileSystem> fileSystem;
    GRVJunkDevice junk;
    std::unique_ptr<DeviceSnapshot> snapshot;
    std::unique_ptr<RawAfcClient> client;
    QString baselineWork;

    // Opens it for the clean and the baseline, its files kept under work/name; says why not on stderr.
    static std::unique_ptr<BenchDevice> open(devicesim::SimulatedDevice &sim, NotificationCenter &quiet,
                                             const QTemporaryDir &work, const QString &name)
    {
        auto d = std::make_unique<BenchDevice>(BenchDevice{sim, {}, {}, {}, {}, {}, {}});
        d->snapshot = std::make_unique<DeviceSnapshot>(sim.mediaPath(), work.filePath(name + QLatin1String("/store")));
        if (!d->snapshot->take()) {
            std::fprintf(stderr, "cannot keep the device's files\n");
            return nullptr;
        }
        d->device = AMDevice::deviceFrom(AMDeviceRef(sim.udid()));
        if (!d->device) {
            std::fprintf(stderr, "could not connect to the simulated device\n");
            return nullptr;
        }
        auto media = AFCMediaDirectory::initWithAMDevice(*d->device);
        if (!media) {
            std::fprintf(stderr, "could not open the file service of the simulated device\n");
            return nullptr;
        }
        media->setNotificationCenter(&quiet);
        d->fileSystem = std::make_unique<GRVAMFileSystem>(std::move(media), nullptr, nullptr);
        d->junk.files = std::make_shared<GRVJunkDeviceOnFileSystem>(
            *d->fileSystem, nullptr, AFCLanes::openerFor(d->device, AFCMediaDirectory::kServiceName));
        // Each device its own serial number (its backups go by it).
        d->junk.serialNumber = QStringLiteral("BENCH") + name.toUpper();
        d->junk.productVersion = benchsupport::junkLibraryVersion();
        d->junk.sessionFolder = work.filePath(name + QLatin1String("/session"));
        d->junk.backupRoot = work.filePath(name + QLatin1String("/CleanBackup"));
        d->baselineWork = work.filePath(name + QLatin1String("/baseline"));
        QDir().mkpath(d->baselineWork);
        d->client = std::make_unique<RawAfcClient>(sim.udid());
        if (!d->client->ok()) {
            std::fprintf(stderr, "could not open the baseline's client\n");
            return nullptr;
        }
        return d;
    }
};

// Damages every 40th edited photo's rendering on the device, by turns cut to half, cut to 99 % and
// zero-filled after its first 4 KiB; how many it damaged.
int damageSomeRenderings(const QString &media, const QStringList &edited)
{
    int damaged = 0;
    for (qsizetype i = 20; i < edited.size(); i += 40) {
        const QStringList renderings = GRVJunkPaths::renderingPaths(edited[i], true);
        QFile file(QDir(media).filePath(renderings.value(0)));
        if (renderings.isEmpty() || !file.open(QIODevice::ReadWrite))
            continue;
        const QByteArray whole = file.readAll();
        QByteArray bytes = damaged % 3 == 0 ? whole.left(whole.size() / 2)
                           : damaged % 3 == 1 ? whole.left(whole.size() * 99 / 100)
                                              : whole.left(4096) + QByteArray(std::max<qsizetype>(0, whole.size() - 4096), '\0');
        if (!file.resize(0) || !file.seek(0) || file.write(bytes) != bytes.size())
            continue;
        ++damaged;
    }
    return damaged;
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

    int phoneAssets = 2100;
    if (const qsizetype at = app.arguments().indexOf(QLatin1String("--phone-assets")); at > 0 && at + 1 < app.arguments().size())
        phoneAssets = std::max(1, app.arguments()[at + 1].toInt());
    const bool steps = app.arguments().contains(QLatin1String("--steps"));

    devicesim::SimulatorTestBed bed;
    devicesim::SimulatedDevice &dev = bed.addDevice(QStringLiteral("iphone-9.3.5"));
    // The second iPhone is another phone: its own device identifier and serial number.
    devicesim::DeviceProfile phoneProfile = devicesim::profile(QStringLiteral("iphone-9.3.5"));
    phoneProfile.setUdid(QStringLiteral("b2d5e1f09a7c4e3b8d6f0a1c2e3b4d5f6a7b8c9d"));
    phoneProfile.values[QStringLiteral("SerialNumber")] = QStringLiteral("C39BENCHPHN1");
    devicesim::SimulatedDevice &phoneDev = bed.addDevice(phoneProfile);
    const auto manifest = benchsupport::generateJunkLibrary(dev.mediaPath(), assets);
    if (!manifest)
        return 1;
    const auto phoneManifest = benchsupport::generateJunkLibrary(phoneDev.mediaPath(), phoneAssets, true);
    if (!phoneManifest)
        return 1;
    const int damagedRenderings = damageSomeRenderings(phoneDev.mediaPath(), phoneManifest->editedPhotos);
    QTemporaryDir work;
    NotificationCenter quiet;
    const std::unique_ptr<BenchDevice> trash = BenchDevice::open(dev, quiet, work, QStringLiteral("trash"));
    const std::unique_ptr<BenchDevice> phone = BenchDevice::open(phoneDev, quiet, work, QStringLiteral("phone"));
    if (!trash || !phone)
        return 1;

    // The clean of every trashed photo the scan finds (the scan untimed), or of every edited
    // photo as the scan ticks it; the number cleaned, -1 on a failure. seconds: how long the
    // clean took; steps: print how long each of its steps took.
    const auto clean = [&](BenchDevice &on, double *seconds, bool steps = false, bool edited = false) -> qsizetype {
        const GRVJunkDevice &junk = on.junk;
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
        // The reasons of the items not cleaned, each with how many it kept from being cleaned.
        QMap<QString, int> notCleaned;
        for (const GRVCleanItemResult &i : result->items)
            if (i.outcome != GRVCleanItemResult::Outcome::Cleaned)
                ++notCleaned[i.reason];
        if (steps)
            for (auto it = notCleaned.begin(); it != notCleaned.end(); ++it)
                std::printf("  not cleaned, %d items: %s\n", it.value(), qPrintable(it.key()));
        return std::count_if(result->items.begin(), result->items.end(), [](const GRVCleanItemResult &i) {
            return i.outcome == GRVCleanItemResult::Outcome::Cleaned;
        });
    };

    dev.controls().setThrottle(35'000'000, std::chrono::milliseconds(1));
    phoneDev.controls().setThrottle(35'000'000, std::chrono::milliseconds(1));
    // A first clean, untimed, tells which files a clean removes.
    double first = 0;
    const qsizetype cleaned = clean(*trash, &first, steps);
    const QStringList removed = trash->snapshot->restore();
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
        std::printf("throttled 35 MB/s on one link, 1 ms per request      baseline %7.2f s  %s %7.2f s  (medians)\n",
                    out.medianBaseline(), label, out.medianSubject());
        return out;
    };

    const std::optional<PairedRounds> timings = timedRounds(
        "clean", [&](double *took) { return clean(*trash, took) == cleaned && trash->snapshot->restore() == removed; },
        [&] { return baselineClean(*trash->client, trash->baselineWork, removed); },
        [&] { return trash->snapshot->restore() == removed; });
    if (!timings)
        return 1;
    timings->printRatio("  clean", 2.5);
    std::fflush(stdout);   // the figures before the libraries' removal, which takes a while

    // The edited photos at phone sizes: a first clean, untimed, tells which originals it replaces
    // and which files it removes.
    double firstEdited = 0;
    const qsizetype editedCleaned = clean(*phone, &firstEdited, steps, true);
    const QMap<QString, qint64> written = phone->snapshot->written();
    QStringList editedGone = phone->snapshot->restore();
    editedGone.removeIf([&written](const QString &f) { return written.contains(f); });
    const std::optional<EditedWork> editedWork = editedWorkOf(written, editedGone);
    if (editedCleaned <= 0 || !editedWork || editedWork->renames.isEmpty()) {
        std::fprintf(stderr, "the first edited clean cleaned %lld photos, replaced %lld originals and removed %lld files%s\n",
                     qint64(editedCleaned), qint64(written.size()), qint64(editedGone.size()),
                     editedWork ? "" : " (an original without its rendering's edit folder)");
        return 1;
    }
    qint64 renderingBytes = 0;
    for (const qint64 size : written)
        renderingBytes += size;
    std::printf("photo_clean: %d phone-sized assets, %lld edited, %d renderings damaged (kept by the check); the clean "
                "cleans %lld, renames %lld renderings (%.0f MiB) over their originals, removes %lld edit folders and %lld "
                "other files\n",
                phoneAssets, qint64(phoneManifest->editedPhotos.size() + phoneManifest->lesserEditedPhotos.size()),
                damagedRenderings, qint64(editedCleaned), qint64(editedWork->renames.size()), renderingBytes / 1048576.0,
                qint64(editedWork->folders.size()), qint64(editedWork->removed.size()));
    const qsizetype editedChanged = editedGone.size() + written.size();
    const std::optional<PairedRounds> editedTimings = timedRounds(
        "edited clean",
        [&](double *took) {
            return clean(*phone, took, false, true) == editedCleaned && phone->snapshot->restore().size() == editedChanged;
        },
        [&] { return baselineEditedClean(*phone->client, phone->baselineWork, *editedWork); },
        [&] { return phone->snapshot->restore().size() == editedChanged; });
    if (!editedTimings)
        return 1;
    editedTimings->printRatio("  edited clean", 2.5);
    std::fflush(stdout);   // the figures before the libraries' removal, which takes a while
    return timings->meets(2.5) && editedTimings->meets(2.5) ? 0 : 2;
}
