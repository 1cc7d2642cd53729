// junk_scan: the photo-junk cleaner's three scans (edited photos, recently deleted, caches; the
// page's own scan rests at 0) over a generated library with junk of every kind on the simulated
// device throttled to USB 2 figures, as a ratio to a baseline measured in the same run: one
// libimobiledevice file-service client listing the same folders recursively (a folder listing,
// then the information of each entry) and copying the photo database, and the scans' own
// statements run through sqlite3 on that copy.
//
//   junk_scan [--assets N] [--rounds R]
#include "AFCConnection.h"
#include "AFCMediaDirectory.h"
#include "AMDevice.h"
#include "GRVAMFileSystem.h"
#include "GRVEditerPhotoScan.h"
#include "GRVJunkDevice.h"
#include "GRVPhotoCacheScan.h"
#include "GRVPhotoTrashScan.h"
#include "GRVScanType.h"
#include "NotificationCenter.h"
#include "ProcessSignals.h"
#include "SimulatorTestBed.h"

#include <PhotoLibraryGenerator.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include "BenchSetup.h"
#include "PairedRounds.h"
#include "RawAfcClient.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const QStringList kCacheFolders{QStringLiteral("/DCIM/.THMB"), QStringLiteral("/PhotoData/Backup"),
                                QStringLiteral("/Books/Backup")};

// What one side found: edited photos, trashed photos, cache files (for the check that both
// sides looked at the same junk).
struct Found
{
    qsizetype edited = 0, trashed = 0, caches = 0;
};

// The baseline's client: plain listings and a plain copy of the database.
class Baseline
{
public:
    Baseline(const QString &udid, const QString &work) : client_(udid), work_(work) {}
    bool ok() const { return client_.ok(); }

    // Every file below a folder (links not followed): a listing, then each entry's information.
    qsizetype listFiles(const QByteArray &folder)
    {
        char **names = nullptr;
        if (afc_read_directory(client_.afc(), folder.constData(), &names) != AFC_E_SUCCESS || !names)
            return 0;
        qsizetype files = 0;
        for (char **n = names; *n; ++n) {
            if (!std::strcmp(*n, ".") || !std::strcmp(*n, ".."))
                continue;
            const QByteArray path = folder + '/' + *n;
            char **info = nullptr;
            if (afc_get_file_info(client_.afc(), path.constData(), &info) != AFC_E_SUCCESS || !info)
                continue;
            QByteArray type;
            for (char **i = info; i[0] && i[1]; i += 2)
                if (!std::strcmp(i[0], "st_ifmt"))
                    type = i[1];
            afc_dictionary_free(info);
            if (type == "S_IFDIR")
                files += listFiles(path);
            else if (type == "S_IFREG")
                ++files;
        }
        afc_dictionary_free(names);
        return files;
    }

    // The entries of one folder, without their information.
    qsizetype names(const QByteArray &folder)
    {
        char **names = nullptr;
        if (afc_read_directory(client_.afc(), folder.constData(), &names) != AFC_E_SUCCESS || !names)
            return 0;
        qsizetype n = 0;
        for (char **p = names; *p; ++p)
            n += std::strcmp(*p, ".") && std::strcmp(*p, "..");
        afc_dictionary_free(names);
        return n;
    }

    // The photo database and its companions copied to the work folder and opened.
    sqlite3 *copyDatabase()
    {
        std::vector<char> buffer(256 * 1024);
        const QString local = QDir(work_).filePath(QStringLiteral("baseline.sqlite"));
        for (const char *suffix : {"", "-wal", "-shm"}) {
            QFile out(local + QLatin1String(suffix));
            if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return nullptr;
            const QByteArray device = QByteArrayLiteral("/PhotoData/Photos.sqlite") + suffix;
            if (client_.readFile(device, buffer, [&out](const char *d, uint32_t n) { out.write(d, n); }) < 0 && !*suffix)
                return nullptr;
        }
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(local.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            return nullptr;
        }
        return db;
    }

private:
    RawAfcClient client_;
    QString work_;
};

// Steps a statement to its end, reading every column of every row; each row goes to onRow.
template <typename OnRow>
qsizetype query(sqlite3 *db, const char *sql, OnRow &&onRow)
{
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK)
        return -1;
    qsizetype rows = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(s); ++c)
            (void)sqlite3_column_text(s, c);
        onRow(s);
        ++rows;
    }
    sqlite3_finalize(s);
    return rows;
}

// The scans' statements (the edited-photo and trash scans of a version 8 or later library).
const char *const kAdjustments = "select *from ZUNMANAGEDADJUSTMENT";
const char *const kEditedRows =
    "select b.Z_PK,b.ZASSET,ZAVALANCHEUUID,ZKINDSUBTYPE,ZKIND,ZTRASHEDSTATE,ZDATECREATED,ZMODIFICATIONDATE,ZFILENAME,"
    "ZUUID,ZDIRECTORY,ZSAVEDASSETTYPE,a.ZAVALANCHEPICKTYPE,ZORIENTATION,ZORIGINALORIENTATION,a.ZHEIGHT,a.ZWIDTH, "
    "b.ZORIGINALFILESIZE,b.ZORIGINALHEIGHT,b.ZORIGINALWIDTH FROM ZGENERICASSET as a left join "
    "ZADDITIONALASSETATTRIBUTES b ON a.ZADDITIONALATTRIBUTES=b.Z_PK where ZDIRECTORY IS NOT NULL AND ZFILENAME IS NOT "
    "NULL AND ZTRASHEDSTATE != 1 AND ZSAVEDASSETTYPE!=256";
const char *const kTrashSupport =
    "select name from sqlite_master where name = 'ZGENERICASSET' and sql like '%ZTRASHEDSTATE%'";
const char *const kTrashCount =
    "SELECT Count(A.Z_PK) AS N FROM  ZGENERICASSET AS A, ZADDITIONALASSETATTRIBUTES AS B where "
    "A.ZADDITIONALATTRIBUTES=B.Z_PK AND A.ZTRASHEDSTATE=1 AND ZSAVEDASSETTYPE!=256";
const char *const kTrashRows =
    "SELECT A.Z_PK AS ASSETkEY,B.Z_PK AS ADDKEY,ZKIND,ZDATECREATED,ZORIGINALFILESIZE,ZORIGINALORIENTATION,"
    "ZORIGINALFILENAME,ZFILENAME,ZDIRECTORY,ZORIGINALPATH,ZORIGINALHEIGHT,ZORIGINALWIDTH FROM  ZGENERICASSET AS A, "
    "ZADDITIONALASSETATTRIBUTES AS B where A.ZADDITIONALATTRIBUTES=B.Z_PK AND A.ZTRASHEDSTATE=1 AND "
    "ZSAVEDASSETTYPE!=256";

// The baseline of the three scans: each database scan copies the database as the scans do.
Found baselineScans(Baseline &b)
{
    Found found;
    if (sqlite3 *db = b.copyDatabase()) {
        query(db, kAdjustments, [](sqlite3_stmt *) {});
        query(db, kEditedRows, [](sqlite3_stmt *) {});
        sqlite3_close(db);
    }
    found.edited = b.listFiles(QByteArrayLiteral("/PhotoData/Mutations")) / 2;   // a rendering and its plist each
    if (sqlite3 *db = b.copyDatabase()) {
        query(db, kTrashSupport, [](sqlite3_stmt *) {});
        query(db, kTrashCount, [](sqlite3_stmt *) {});
        query(db, kTrashRows, [&](sqlite3_stmt *s) {
            const char *dir = reinterpret_cast<const char *>(sqlite3_column_text(s, 8));
            const char *name = reinterpret_cast<const char *>(sqlite3_column_text(s, 7));
            b.names(QByteArrayLiteral("/PhotoData/Thumbnails/V2/") + dir + '/' + name);
            ++found.trashed;
        });
        sqlite3_close(db);
    }
    for (const QString &folder : kCacheFolders)
        found.caches += b.listFiles(folder.toUtf8());
    return found;
}

// The three scans of the page, in its order, with their own scan control.
Found cleanerScans(const GRVJunkDevice &device, NotificationCenter &center)
{
    Found found;
    const auto control = GRVScanControl::create();
    GRVEditerPhotoScan edited(device, GRVScanTypeEditerPhoto, control, &center);
    edited.startScanWithPathArray();
    GRVPhotoTrashScan trash(device, control, &center);
    trash.startScanWithPathArray();
    GRVPhotoCacheScan caches(device, GRVScanTypePhotoCache, control, &center);
    caches.startScanWithPathArray(kCacheFolders);
    if (!edited.scanError().isEmpty() || !trash.scanError().isEmpty())
        return {};
    found.edited = edited.photoItems().size();
    found.trashed = trash.photoItems().size();
    found.caches = caches.getScanResult().scanItems.size();
    return found;
}

} // namespace

int main(int argc, char **argv)
{
    ProcessSignals::ignoreBrokenPipe();
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("corvo.*.info=false\ncorvo.*.debug=false"));
    const auto [assets, rounds] = benchsupport::BenchArguments::from(app.arguments(), 5);

    devicesim::SimulatorTestBed bed;
    devicesim::SimulatedDevice &dev = bed.addDevice(QStringLiteral("iphone-9.3.5"));
    const auto manifest = benchsupport::generateJunkLibrary(dev.mediaPath(), assets);
    if (!manifest)
        return 1;
    std::shared_ptr<AMDevice> device = AMDevice::deviceFrom(AMDeviceRef(dev.udid()));
    if (!device) {
        std::fprintf(stderr, "could not connect to the simulated device\n");
        return 1;
    }
    NotificationCenter quiet;
    auto connection = AFCConnection::AFCConnectionOpen(device->startService(AFCMediaDirectory::kServiceName));
    if (!connection.ok()) {
        std::fprintf(stderr, "could not open the file service of the simulated device\n");
        return 1;
    }
    auto media = std::make_unique<AFCMediaDirectory>(connection.value);
    media->setNotificationCenter(&quiet);
    GRVAMFileSystem fileSystem(std::move(media), nullptr, nullptr);

    QTemporaryDir work;
    GRVJunkDevice junk;
    junk.files = std::make_shared<GRVJunkDeviceOnFileSystem>(fileSystem);
    junk.serialNumber = QStringLiteral("BENCHSERIAL");
    junk.productVersion = benchsupport::junkLibraryVersion();
    junk.sessionFolder = work.filePath(QStringLiteral("session"));
    junk.backupRoot = work.filePath(QStringLiteral("CleanBackup"));
    Baseline baseline(dev.udid(), work.path());
    if (!baseline.ok()) {
        std::fprintf(stderr, "could not open the baseline's client\n");
        return 1;
    }

    const Found expected{manifest->editedPhotos.size() + manifest->lesserEditedPhotos.size(),
                         manifest->trashedPhotos.size(), manifest->cacheFiles.size()};
    std::printf("junk_scan: %d assets; junk: %lld edited, %lld trashed, %lld cache files; %d rounds\n", assets,
                qint64(expected.edited), qint64(expected.trashed), qint64(expected.caches), rounds);
    dev.controls().setThrottle(35'000'000, std::chrono::milliseconds(1));
    PairedRounds timings;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer timer;
        timer.start();
        const Found scans = cleanerScans(junk, quiet);
        const double subject = timer.nsecsElapsed() / 1e9;
        timer.restart();
        const Found base = baselineScans(baseline);
        const double plain = timer.nsecsElapsed() / 1e9;
        if (scans.edited != expected.edited || scans.trashed != expected.trashed || scans.caches != expected.caches
            || base.edited != expected.edited || base.trashed != expected.trashed || base.caches != expected.caches) {
            std::fprintf(stderr, "round %d: the scans found %lld/%lld/%lld, the baseline %lld/%lld/%lld\n", r,
                         qint64(scans.edited), qint64(scans.trashed), qint64(scans.caches), qint64(base.edited),
                         qint64(base.trashed), qint64(base.caches));
            return 1;
        }
        timings.add(subject, plain);
    }
    std::printf("throttled 35 MB/s, 1 ms per request      baseline %7.1f ms  scans %7.1f ms  (medians)\n",
                timings.medianBaseline() * 1e3, timings.medianSubject() * 1e3);
    timings.printRatio("  three scans", 1.2);
    return timings.meets(1.2) ? 0 : 2;
}
