// grid_first_screen: a generated library of 50,000 assets on the simulated device, its model
// loaded; the time from opening the camera-roll grid to every visible cell painted with its
// thumbnail, as a ratio to a baseline measured in the same run: the same thumbnail files read
// with one libimobiledevice file-service client and decoded with QImage, no interface. Runs
// unthrottled and with a USB 2 like throttle, then scrolls the whole grid and prints the
// thumbnail cache's peak bytes against its limit. The fixed costs inside the grid's figure (the
// window and its loader threads started, the model's thumbnail folder listings) are printed apart,
// and so is the baseline's own work done through the program's file-service layer (the same
// reads one after another on one thread), which tells the layer's cost from the grid's threads'.
// Last, the machine's own figure: the first screen's thumbnails made from memory (decoded, cropped
// and scaled to the cell) on one thread and on the grid's 15 threads at once, which tells how much
// running the grid's work side by side can gain here.
//
//   grid_first_screen [--assets N] [--rounds R] [--no-scroll]
#include "AFCConnection.h"
#include "AFCMediaDirectory.h"
#include "AMDevice.h"
#include "GRVAMFileSystem.h"
#include "GRVBlankDraggableCollectionView.h"
#include "GRVFileSystemAccess.h"
#include "GRVInformation.h"
#include "GRVPhotoCollectionViewController.h"
#include "NotificationCenter.h"
#include "PhotoGridModel.h"
#include "ProcessSignals.h"
#include "SimulatorTestBed.h"
#include "ThumbnailCache.h"
#include "ThumbnailLoader.h"
#include "ThumbnailMaker.h"

#include <PhotoLibraryGenerator.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QLoggingCategory>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include "PairedRounds.h"
#include "Thumbnails.h"
#include "RawAfcClient.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

// One file read whole through the client, in pieces of the buffer's size.
std::optional<QByteArray> readWhole(RawAfcClient &client, const QString &path, std::vector<char> &buffer)
{
    QByteArray data;
    if (client.readFile(path.toUtf8(), buffer, [&data](const char *d, uint32_t n) { data.append(d, n); }) < 0)
        return std::nullopt;
    return data;
}

// The baseline: the files the grid shows, read whole through one client and decoded.
double baselineSeconds(const QString &udid, const QStringList &paths)
{
    RawAfcClient client(udid);
    if (!client.ok())
        return -1;
    std::vector<char> buffer(256 * 1024);
    QElapsedTimer timer;
    timer.start();
    for (const QString &path : paths) {
        const std::optional<QByteArray> data = readWhole(client, path, buffer);
        if (!data || QImage::fromData(*data).isNull())
            return -1;
    }
    return timer.nsecsElapsed() / 1e9;
}

// The baseline's work through the program's own file-service layer: the same files read whole, one
// after another on this thread, and decoded the same way.
double layerSeconds(GRVDeviceFileAccess &files, const QStringList &paths)
{
    QElapsedTimer timer;
    timer.start();
    for (const QString &path : paths) {
        const std::optional<QByteArray> data = files.readWholeFile(path.mid(1), 1 << 24);
        if (!data || QImage::fromData(*data).isNull())
            return -1;
    }
    return timer.nsecsElapsed() / 1e9;
}

// The files' bytes, read whole through one client; nothing when one cannot be read.
std::vector<QByteArray> fileData(const QString &udid, const QStringList &paths)
{
    RawAfcClient client(udid);
    if (!client.ok())
        return {};
    std::vector<char> buffer(256 * 1024);
    std::vector<QByteArray> out;
    for (const QString &path : paths) {
        std::optional<QByteArray> data = readWhole(client, path, buffer);
        if (!data)
            return {};
        out.push_back(std::move(*data));
    }
    return out;
}

// The thumbnails of `files` made from memory by every thread of `pool` at once.
double makeSeconds(const std::vector<QByteArray> &files, QThreadPool &pool)
{
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    QElapsedTimer timer;
    timer.start();
    for (int t = 0; t < pool.maxThreadCount(); ++t)
        pool.start([&] {
            for (size_t i = next++; i < files.size(); i = next++)
                if (ThumbnailMaker::squareThumbnail(files[i], ThumbnailLimits()).isNull())
                    failed = true;
        });
    pool.waitForDone();
    return failed ? -1 : timer.nsecsElapsed() / 1e9;
}

bool waitForLoader(ThumbnailLoader &loader, int ms = 60000)
{
    if (loader.pendingCount() == 0)
        return true;
    QEventLoop loop;
    QObject::connect(&loader, &ThumbnailLoader::idle, &loop, &QEventLoop::quit);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return loader.pendingCount() == 0;
}

bool visibleCellsReady(GRVPhotoCollectionViewController &grid)
{
    const GRVVisibleRange range = grid.collectionView()->visibleRange();
    if (range.length == 0)
        return false;
    for (int row = range.location; row < std::min(range.end(), grid.model()->rowCount()); ++row)
        if (grid.model()->index(row).data(PhotoGridModel::ThumbnailRole).value<QPixmap>().isNull())
            return false;
    return true;
}

struct GridRun
{
    double seconds = -1;
    QStringList shownFiles;   // device paths of the thumbnails on the first screen
};

GridRun openGrid(const GRVPhotoSource &source, const GRVPhotoListPtr &cameraRoll)
{
    GridRun run;
    QElapsedTimer timer;
    timer.start();
    GRVPhotoCollectionViewController grid(source, cameraRoll, GRVViewCode::CameraRoll, nullptr);
    grid.resize(820, 600);
    grid.show();
    // Waits the way the application does, in its event loop: asleep until a thumbnail arrives,
    // not polling (a polling loop takes a processor from the loader on a busy machine).
    if (!visibleCellsReady(grid)) {
        QEventLoop loop;
        const auto check = [&] {
            if (visibleCellsReady(grid))
                loop.quit();
        };
        QObject::connect(grid.model(), &QAbstractItemModel::dataChanged, &loop, check);
        QTimer recheck;   // in case the visible range moves after the last thumbnail came in
        QObject::connect(&recheck, &QTimer::timeout, &loop, check);
        recheck.start(50);
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!visibleCellsReady(grid))
        return run;
    grid.collectionView()->viewport()->repaint();
    run.seconds = timer.nsecsElapsed() / 1e9;
    const GRVVisibleRange range = grid.collectionView()->visibleRange();
    for (int row = range.location; row < std::min(range.end(), grid.model()->rowCount()); ++row)
        run.shownFiles << QLatin1Char('/') + grid.model()->entityAt(row)->thumbPath();
    return run;
}

// The fixed costs inside the grid's figure, apart: the window with its loader threads started and
// shown over no records, and the model's thumbnail folder listings for the first screen's records.
double startupSeconds(const GRVPhotoSource &source)
{
    QElapsedTimer timer;
    timer.start();
    GRVPhotoCollectionViewController grid(source, std::make_shared<GRVPhotoList>(), GRVViewCode::CameraRoll, nullptr);
    grid.resize(820, 600);
    grid.show();
    QCoreApplication::processEvents();
    grid.collectionView()->viewport()->repaint();
    return timer.nsecsElapsed() / 1e9;
}

double listingSeconds(const GRVPhotoListPtr &records, int count)
{
    QElapsedTimer timer;
    timer.start();
    for (int row = 0; row < std::min<int>(count, int(records->size())); ++row)
        (void)records->at(size_t(row))->thumbPath();
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    ProcessSignals::ignoreBrokenPipe();
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("corvo.*.info=false\ncorvo.*.debug=false"));
    int assets = 50000, rounds = 7;
    bool scroll = true;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--assets") && i + 1 < args.size())
            assets = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--rounds") && i + 1 < args.size())
            rounds = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--no-scroll"))
            scroll = false;
    }

    devicesim::SimulatorTestBed bed;
    devicesim::SimulatedDevice &dev = bed.addDevice(QStringLiteral("iphone-9.3.5"));
    photolibgen::PhotoLibraryOptions options;
    options.mediaDir = dev.mediaPath();
    options.iosVersion = QStringLiteral("9.3.5");
    options.assets = assets;
    options.seed = 50000;
    options.writeFiles = false;
    QString error;
    if (!photolibgen::PhotoLibraryGenerator::generate(options, &error)) {
        std::fprintf(stderr, "library: %s\n", qPrintable(error));
        return 1;
    }
    std::shared_ptr<AMDevice> device = AMDevice::deviceFrom(AMDeviceRef(dev.udid()));
    if (!device) {
        std::fprintf(stderr, "could not connect to the simulated device\n");
        return 1;
    }
    NotificationCenter quiet;
    auto openFileSystem = [&]() -> std::shared_ptr<GRVAMFileSystem> {
        auto connection = AFCConnection::AFCConnectionOpen(device->startService(AFCMediaDirectory::kServiceName));
        if (!connection.ok())
            return nullptr;
        auto media = std::make_unique<AFCMediaDirectory>(connection.value);
        media->setNotificationCenter(&quiet);
        return std::make_shared<GRVAMFileSystem>(std::move(media), nullptr, nullptr);
    };
    // The grid reads its thumbnails over a connection of its own; the model's lookups (the
    // thumbnail folder listings) stay on the shared one.
    const auto fileSystem = openFileSystem();
    const auto readFileSystem = openFileSystem();
    if (!fileSystem || !readFileSystem) {
        std::fprintf(stderr, "could not open the file service of the simulated device\n");
        return 1;
    }

    QTemporaryDir work;
    GRVPhotoSource source;
    source.productVersion = options.iosVersion;
    source.sessionFolderPath = work.filePath(QStringLiteral("session"));
    source.files = std::make_shared<GRVFileSystemAccess>(fileSystem);
    int sourceNumber = 0;
    // A fresh model per run: thumbnail paths are looked up once per record.
    auto loadModel = [&]() -> std::pair<GRVPhotoSource, GRVPhotoListPtr> {
        GRVPhotoSource s = source;
        s.uniqueKey = QStringLiteral("BENCHSERIAL-%1").arg(++sourceNumber);
        GRVInformation info(s, work.filePath(QStringLiteral("config")));
        if (!info.loadphotoData().ok())
            return {s, nullptr};
        s.files = std::make_shared<GRVFileSystemAccess>(readFileSystem);
        return {s, info.camerarollArray()};
    };
    auto first = loadModel();
    if (!first.second || first.second->empty() || !bench::writeThumbnails(dev.mediaPath(), *first.second)) {
        std::fprintf(stderr, "could not load the model or write the thumbnails\n");
        return 1;
    }
    std::printf("grid_first_screen: %d assets, %zu camera-roll records, %d rounds\n", assets,
                first.second->size(), rounds);

    struct Mode { const char *name; qint64 bytesPerSecond; std::chrono::microseconds latency; };
    const Mode modes[] = {{"unthrottled", 0, std::chrono::microseconds(0)},
                          {"throttled 35 MB/s, 1 ms per request", 35'000'000, std::chrono::milliseconds(1)}};
    // Threads started once and kept, as the grid's are.
    QThreadPool oneThread, gridThreads;
    oneThread.setMaxThreadCount(1);
    gridThreads.setMaxThreadCount(ThumbnailLoader::kGridWidth);
    for (QThreadPool *pool : {&oneThread, &gridThreads})
        pool->setExpiryTimeout(-1);
    int status = 0;
    for (const Mode &mode : modes) {
        dev.controls().setThrottle(mode.bytesPerSecond, mode.latency);
        PairedRounds timings;
        std::vector<double> startups, listings, layers, madeAlone, madeTogether;
        int cells = 0;
        for (int r = 0; r < rounds; ++r) {
            auto [s, list] = loadModel();
            const GridRun grid = openGrid(s, list);
            ThumbnailCache::dropDevice(s.uniqueKey);
            const double base = grid.seconds > 0 ? baselineSeconds(dev.udid(), grid.shownFiles) : -1;
            if (grid.seconds <= 0 || base <= 0) {
                std::fprintf(stderr, "%s: a run failed\n", mode.name);
                return 1;
            }
            const double layer = layerSeconds(*s.files, grid.shownFiles);
            if (layer <= 0) {
                std::fprintf(stderr, "%s: the reads through the file-service layer failed\n", mode.name);
                return 1;
            }
            layers.push_back(layer);
            const std::vector<QByteArray> data = fileData(dev.udid(), grid.shownFiles);
            const double alone = data.empty() ? -1 : makeSeconds(data, oneThread);
            const double together = data.empty() ? -1 : makeSeconds(data, gridThreads);
            if (alone <= 0 || together <= 0) {
                std::fprintf(stderr, "%s: the thumbnails could not be made from memory\n", mode.name);
                return 1;
            }
            madeAlone.push_back(alone);
            madeTogether.push_back(together);
            cells = int(grid.shownFiles.size());
            timings.add(grid.seconds, base);
            startups.push_back(startupSeconds(s));
            listings.push_back(listingSeconds(loadModel().second, cells));
        }
        std::printf("%-38s %d cells  baseline %7.1f ms  grid %7.1f ms  (medians)\n", mode.name, cells,
                    timings.medianBaseline() * 1e3, timings.medianSubject() * 1e3);
        std::printf("  fixed costs inside the grid: window and loader start-up %.1f ms, thumbnail folder listings "
                    "%.1f ms (medians)\n",
                    PairedRounds::median(startups) * 1e3, PairedRounds::median(listings) * 1e3);
        std::printf("  the baseline's reads through the program's file-service layer, one after another: %.1f ms "
                    "(median)\n",
                    PairedRounds::median(layers) * 1e3);
        std::printf("  the first screen's thumbnails made from memory (decode, crop, scale): on one thread %.1f ms, "
                    "on %d threads at once %.1f ms (medians)\n",
                    PairedRounds::median(madeAlone) * 1e3, ThumbnailLoader::kGridWidth, PairedRounds::median(madeTogether) * 1e3);
        timings.printRatio("  first screen", 1.3);
        if (!timings.meets(1.3))
            status = 2;
    }

    if (scroll) {
        dev.controls().setThrottle(0, std::chrono::microseconds(0));
        auto [s, list] = loadModel();
        GRVPhotoCollectionViewController grid(s, list, GRVViewCode::CameraRoll, nullptr);
        grid.resize(820, 600);
        grid.show();
        QScrollBar *bar = grid.collectionView()->verticalScrollBar();
        QElapsedTimer timer;
        timer.start();
        waitForLoader(*grid.loader());
        while (grid.model()->rowCount() < grid.model()->totalCount() || bar->value() < bar->maximum()) {
            bar->setValue(std::min(bar->maximum(), bar->value() + grid.collectionView()->viewport()->height()));
            QCoreApplication::processEvents();
            if (!waitForLoader(*grid.loader())) {
                std::fprintf(stderr, "scroll: the loader did not finish\n");
                return 1;
            }
        }
        const ThumbnailCache &cache = grid.loader()->cache();
        std::printf("full scroll of %d records in %.1f s: cache peak %.1f MiB of %.1f MiB (%d thumbnails held)\n",
                    grid.model()->totalCount(), timer.nsecsElapsed() / 1e9, cache.peakBytes() / 1048576.0,
                    cache.limitBytes() / 1048576.0, cache.count());
        if (cache.peakBytes() > cache.limitBytes())
            status = 2;
    }
    return status;
}
