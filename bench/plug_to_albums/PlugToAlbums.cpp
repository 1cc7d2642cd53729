// plug_to_albums: the time from a simulated device appearing (a generated photo library of
// 50,000 assets, the link throttled to USB 2 figures) to its album list loaded in the photo
// model: detection, pairing and session, the device object, the database copy over the file
// service, the queries and the records. The lower bound, measured in the same run, is the same
// device work done straight with libimobiledevice (handshake, service start, a plain read of the
// three database files) plus the statements the model ran, executed with the SQLite C API.
//
//   plug_to_albums [--assets N] [--rounds R] [--unthrottled]
#include "GRVFolderFileAccess.h"
#include "GRVIPod.h"
#include "GRVInformation.h"
#include "GRVIpodPool.h"
#include "MobileDeviceAccess.h"
#include "NotificationCenter.h"
#include "ProcessSignals.h"
#include "SimulatorTestBed.h"

#include <PhotoLibraryGenerator.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include "PairedRounds.h"
#include "RawAfcClient.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <thread>
#include <vector>

namespace {

// Runs the statements with the C API, reading every column of every row.
bool runStatements(const QString &database, const QStringList &statements)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(database.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    qint64 cells = 0;
    for (const QString &sql : statements) {
        sqlite3_stmt *s = nullptr;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &s, nullptr) == SQLITE_OK) {
            while (sqlite3_step(s) == SQLITE_ROW)
                for (int i = 0, n = sqlite3_column_count(s); i < n; ++i)
                    cells += sqlite3_column_type(s, i) != SQLITE_NULL;
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return cells > 0;
}

// The lower bound: handshake, file service, the three files read into a local folder, then the
// statements. The device is attached when this starts; its detection is not counted.
double lowerBoundMs(const QString &udid, const QString &folder, const QStringList &statements)
{
    QElapsedTimer timer;
    timer.start();
    RawAfcClient client(udid);
    bool ok = client.ok();
    std::vector<char> buffer(1 << 20);
    QDir().mkpath(folder);
    for (const char *suffix : {"", "-wal", "-shm"}) {
        if (!ok)
            break;
        QFile out(folder + QStringLiteral("/Photos.sqlite") + QLatin1String(suffix));
        ok = out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        const qint64 read = client.readFile(QByteArray("/PhotoData/Photos.sqlite") + suffix, buffer,
                                            [&out](const char *data, uint32_t n) { out.write(data, n); });
        if (read < 0 && *suffix)
            out.remove();   // no companion file
        else
            ok = ok && read >= 0;
    }
    ok = ok && runStatements(folder + QStringLiteral("/Photos.sqlite"), statements);
    return ok ? double(timer.nsecsElapsed()) / 1e6 : -1;
}

// Ours: the pool notices the device and builds the device object; the model then copies the
// database and reads the library, as the main window does on "ipod_load_complete".
double plugToAlbumsMs(devicesim::SimulatedDevice &dev, devicesim::RequestLog &requests, const QString &support,
                      const QString &config, size_t *albums)
{
    NotificationCenter center;
    MobileDeviceAccess watcher(center);
    GRVIpodPool pool(watcher, center, support);
    std::promise<QString> loaded;
    auto loadedKey = loaded.get_future();
    bool once = false;
    const auto token = center.addObserver(QStringLiteral("ipod_load_complete"), [&](const Notification &n) {
        if (!std::exchange(once, true))
            loaded.set_value(n.userInfo.value(QStringLiteral("IPodUniqueKey")).toString());
    });
    QElapsedTimer timer;
    const bool verbose = qEnvironmentVariableIsSet("PLUG_TO_ALBUMS_STEPS");
    const auto step = center.addObserver(QString(), [&](const Notification &n) {
        if (verbose)
            std::fprintf(stderr, "  %7.1f ms  %s\n", double(timer.nsecsElapsed()) / 1e6, qPrintable(n.name));
    });
    // With the steps, the device's side too: each request it handled, and the lockdown sessions.
    requests.clear();
    requests.setEnabled(verbose);
    requests.setSink([&](const QString &line) {
        std::fprintf(stderr, "  %7.1f ms    device: %s\n", double(timer.nsecsElapsed()) / 1e6, qPrintable(line));
    });
    pool.startListen();

    timer.start();
    dev.attach();
    double ms = -1;
    // Device events reach the pool through the main thread's event loop.
    const QDeadlineTimer deadline(std::chrono::minutes(5));
    while (loadedKey.wait_for(std::chrono::seconds(0)) != std::future_status::ready && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (loadedKey.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        if (const auto ipod = pool.getIPodByKey(loadedKey.get())) {
            auto info = GRVInformation::initWith(ipod, config);
            const double before = double(timer.nsecsElapsed()) / 1e6;
            const GRVPhotoLoadResult result = info->loadphotoData();
            if (verbose)
                std::fprintf(stderr, "  %7.1f ms  model loaded (%.1f ms)\n", double(timer.nsecsElapsed()) / 1e6,
                             double(timer.nsecsElapsed()) / 1e6 - before);
            if (result.ok()) {
                ms = double(timer.nsecsElapsed()) / 1e6;
                *albums = info->myAlbumsArray() ? info->myAlbumsArray()->size() : 0;
            } else {
                std::fprintf(stderr, "plug_to_albums: load failed: %s\n", qPrintable(result.message));
            }
        }
    }
    center.removeObserver(token);
    center.removeObserver(step);
    if (verbose)
        std::fprintf(stderr, "  lockdown sessions: %lld\n",
                     static_cast<long long>(requests.lines().filter(QStringLiteral("StartSession")).size()));
    requests.setEnabled(false);
    requests.setSink({});
    pool.stopListen();
    dev.detach();
    for (const QDeadlineTimer idle(60000); !pool.waitUntilIdle(10) && !idle.hasExpired();)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    ProcessSignals::ignoreBrokenPipe();
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.debug=false\n*.warning=false"));
    int assets = 50000, rounds = 3;
    bool throttled = true;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--assets") && i + 1 < args.size())
            assets = args[++i].toInt();
        else if (args[i] == QLatin1String("--rounds") && i + 1 < args.size())
            rounds = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--unthrottled"))
            throttled = false;
    }

    devicesim::SimulatorTestBed bed;
    devicesim::SimulatedDevice &dev = bed.addDevice(QStringLiteral("iphone-9.3.5"), false);
    const QString version = QStringLiteral("9.3.5");
    photolibgen::PhotoLibraryOptions options;
    options.mediaDir = dev.mediaPath();
    options.iosVersion = version;
    options.assets = assets;
    options.seed = 50000;
    options.writeFiles = false;
    QString error;
    if (!photolibgen::PhotoLibraryGenerator::generate(options, &error)) {
        std::fprintf(stderr, "plug_to_albums: cannot generate the library: %s\n", qPrintable(error));
        return 1;
    }

    QTemporaryDir work;
    // The statements the model runs (a load straight from the media folder, traced).
    QStringList statements;
    {
        GRVPhotoSource source;
        source.uniqueKey = QStringLiteral("TRACE");
        source.productVersion = version;
        source.sessionFolderPath = work.filePath(QStringLiteral("trace-session"));
        source.files = std::make_shared<GRVFolderFileAccess>(dev.mediaPath());
        source.statementTrace = [&](const QString &sql) { statements << sql; };
        GRVInformation info(source, work.filePath(QStringLiteral("trace-config")));
        if (!info.loadphotoData().ok()) {
            std::fprintf(stderr, "plug_to_albums: the traced load failed\n");
            return 1;
        }
    }
    if (throttled)
        dev.controls().setThrottle(35'000'000, std::chrono::milliseconds(1));

    PairedRounds timings;
    size_t albums = 0;
    // Round 0 pairs the host with the device (key generation): a device is trusted once, then
    // plugged in many times, so that round is not counted.
    for (int round = 0; round <= rounds; ++round) {
        const QString support = work.filePath(QStringLiteral("support-%1").arg(round));
        const double mine = plugToAlbumsMs(dev, bed.simulator().requestLog(), support, work.filePath(QStringLiteral("config")),
                                           &albums);
        dev.attach();
        const double base = lowerBoundMs(dev.udid(), work.filePath(QStringLiteral("bound-%1").arg(round)), statements);
        dev.detach();
        if (mine < 0 || base < 0) {
            std::fprintf(stderr, "plug_to_albums: round %d failed\n", round);
            return 1;
        }
        if (round == 0)
            continue;
        timings.add(mine, base);
    }
    const double m = timings.medianSubject(), b = timings.medianBaseline();
    std::printf("plug_to_albums: %d assets, system version %s, %s, %d rounds, %zu entries in My Albums\n", assets,
                qPrintable(version), throttled ? "throttled 35 MB/s, 1 ms per request" : "unthrottled", rounds, albums);
    std::printf("lower bound (handshake + database read + statements via sqlite3): median %.0f ms\n", b);
    std::printf("plug to album list loaded:                                      median %.0f ms\n", m);
    timings.printRatio("plug_to_albums", 1.3);
    return timings.meets(1.3) ? 0 : 2;
}
