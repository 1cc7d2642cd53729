// Resident memory of the real main window over a simulated device with a generated library:
// after the library is loaded and shown, after a full scroll through the camera roll's grid and
// then its list, and after each unplug/plug cycle. Prints the figures and checks them against
// their targets: scrolls within the thumbnail cache limit
// plus 100 MB of the loaded figure, replugs within 10% of the first load (the records' own heap
// per record is model_load's figure). Beside each resident figure, the live heap (blocks in
// use): resident memory growing while the live heap stays flat is memory the allocator keeps,
// not memory something holds.
//
//   memory [--assets N] [--cycles C] [--no-scroll] [--verbose]
//     --verbose: every cycle, and the figures while unplugged
#include "GRVInformationManager.h"
#include "GRVMainWindow.h"
#include "GRVMainWindowController.h"
#include "GRVPageFactory.h"
#include "GRVPhotoClassViewController.h"
#include "GRVPhotoCollectionViewController.h"
#include "GRVCameraRollViewController.h"
#include "GRVCustomHeaderTableView.h"
#include "GRVBlankDraggableCollectionView.h"
#include "GRVDesktop.h"
#include "GRVInformation.h"
#include "PhotoGridModel.h"
#include "PhotoTableModel.h"
#include "PhotoLibraryGenerator.h"
#include "ProcessSignals.h"
#include "Simulator.h"
#include "SimulatedDevice.h"
#include "StringTable.h"
#include "Thumbnails.h"
#include "ThumbnailCache.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <malloc.h>
#include <unistd.h>

namespace {

using Mode = GRVMainWindowController::WindowMode;

class NoDesktop : public GRVDesktop
{
public:
    bool openURL(const QUrl &) override { return true; }
    Reveal revealFile(const QString &) override { return Reveal::NotShown; }
};

// A field of /proc/self/status in MiB ("VmRSS", "VmHWM").
double statusMiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// Live heap in MiB: the allocator's blocks in use, in its arenas and mapped on their own.
double liveHeapMiB()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// What the process holds now, with the allocator's free pages given back first.
double residentMiB()
{
    malloc_trim(0);
    return statusMiB("VmRSS");
}

bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

void settle(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

GRVPhotoClassViewController *photoPage(GRVMainWindow &window)
{
    return dynamic_cast<GRVPhotoClassViewController *>(window.controller().photoViewController());
}

bool libraryShown(GRVMainWindow &window)
{
    if (window.controller().windowMode() != Mode::Device)
        return false;
    GRVPhotoClassViewController *page = photoPage(window);
    return page && page->cameraCollectionView();
}

// The indexes shown in a view's viewport (rows of a table, tiles of a grid).
QList<QModelIndex> shownIndexes(QAbstractItemView *view)
{
    QList<QModelIndex> shown;
    const QRect area = view->viewport()->rect();
    for (int y = area.top() + 1; y < area.bottom(); y += 8)
        for (int x = area.left() + 1; x < area.right(); x += 8) {
            const QModelIndex index = view->indexAt(QPoint(x, y));
            if (index.isValid() && (shown.isEmpty() || shown.constLast().row() != index.row())
                && !shown.contains(index))
                shown.append(index);
        }
    return shown;
}

// Scrolls a view from top to bottom a page at a time, as someone looking at it would: each page
// stays until its thumbnails are in (up to a second). hasThumbnail tells a shown index whose
// thumbnail is drawn. Returns the pages left before all of theirs came.
int scrollThrough(QAbstractItemView *view, const std::function<bool(const QModelIndex &)> &hasThumbnail)
{
    QScrollBar *bar = view->verticalScrollBar();
    int incomplete = 0;
    const auto showPage = [&](int value) {
        bar->setValue(value);
        const bool complete = waitUntil(
            [&] {
                const QList<QModelIndex> shown = shownIndexes(view);
                return std::all_of(shown.cbegin(), shown.cend(), hasThumbnail);
            },
            1000);
        incomplete += complete ? 0 : 1;
    };
    // The grid adds its tiles a batch at a time as its end comes into view: on until it stops growing.
    for (int value = 0;; value = std::min(value + std::max(1, bar->pageStep()), bar->maximum())) {
        showPage(value);
        if (value >= bar->maximum() && !waitUntil([&] { return bar->maximum() > value; }, 300))
            break;
    }
    settle(500);
    return incomplete;
}

} // namespace

int main(int argc, char **argv)
{
    ProcessSignals::ignoreBrokenPipe();
    int assets = 50000, cycles = 20;
    bool scroll = true, verbose = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--assets" && i + 1 < argc)
            assets = std::max(1, QByteArray(argv[++i]).toInt());
        else if (arg == "--cycles" && i + 1 < argc)
            cycles = std::max(0, QByteArray(argv[++i]).toInt());
        else if (arg == "--no-scroll")
            scroll = false;
        else if (arg == "--verbose")
            verbose = true;
        else {
            std::printf("usage: memory [--assets N (50000)] [--cycles C (20)] [--no-scroll] [--verbose]\n");
            return arg == "--help" ? 0 : 1;
        }
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 1;
    // The device pool lives for the process and must not outlive the simulator it talks to: the
    // process ends without destructors, so the scratch folder (gigabytes of library and
    // thumbnails) goes first.
    const auto leave = [&scratch](int code) {
        std::fflush(stdout);
        std::fflush(stderr);
        scratch.remove();
        _exit(code);
    };
    qputenv("CORVO_HOME", QDir(scratch.path()).filePath(QStringLiteral("home")).toLocal8Bit());
    int status = 0;
    {
        devicesim::Simulator simulator(QDir(scratch.path()).filePath(QStringLiteral("usbmuxd.sock")));
        qputenv("USBMUXD_SOCKET_ADDRESS", simulator.usbmuxdAddress().toLocal8Bit());
        QApplication app(argc, argv);
        QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.debug=false\n*.warning=false"));
        StringTable::loadLanguage(QStringLiteral("en"));
        GRVPageFactory::shared().setPhotoPageMaker(&GRVPhotoClassViewController::make);

        const devicesim::DeviceProfile profile = devicesim::profile(QStringLiteral("iphone-9.3.5"));
        photolibgen::PhotoLibraryOptions options;
        options.mediaDir = QDir(scratch.path()).filePath(QStringLiteral("media"));
        options.iosVersion = profile.productVersion();
        options.assets = assets;
        options.seed = 50000;
        options.writeFiles = false;
        QString error;
        if (!photolibgen::PhotoLibraryGenerator::generate(options, &error)) {
            std::fprintf(stderr, "memory: cannot generate the library: %s\n", qPrintable(error));
            leave(1);
        }
        devicesim::SimulatedDevice &dev = simulator.addDevice(profile, options.mediaDir);

        NoDesktop desktop;
        GRVMainWindow::Services services;
        services.desktop = &desktop;
        auto *window = new GRVMainWindow(services);
        window->setAnimated(false);
        window->show();
        settle(200);
        const double empty = residentMiB();
        const double emptyHeap = liveHeapMiB();

        const auto plugAndShow = [&]() -> bool {
            dev.attach();
            if (!waitUntil([&] { return libraryShown(*window); }, 300000))
                return false;
            window->controller().signOneBtn();
            settle(300);
            return true;
        };
        const size_t heapBefore = mallinfo2().uordblks;
        if (!plugAndShow()) {
            std::fprintf(stderr, "memory: the library was never shown\n");
            leave(1);
        }
        // Counted, then let go: a reference kept here would hold the first device's model past
        // its unplug, one model more in every figure after it.
        size_t records = 0;
        if (const auto info = GRVInformationManager::shareInstance().information(window->controller().shownKey()))
            for (const auto &list : {info->camerarollArray(), info->photostreamArray(), info->photolibraryArray()})
                records += list ? list->size() : 0;
        const double heapPerRecord = records ? double(mallinfo2().uordblks - heapBefore) / double(records) : 0;
        const double loaded = residentMiB();
        std::printf("memory: %d assets, %zu records in the camera roll, photo stream and library\n", assets, records);
        std::printf("  window, no device:            %7.1f MiB resident (live heap %.1f)\n", empty, emptyHeap);
        // The window's whole load (records, page objects, models) per record; the records alone are
        // model_load's figure.
        std::printf("  library loaded and shown:     %7.1f MiB resident (live heap %.1f; %.0f bytes per record for the "
                    "whole load)\n",
                    loaded, liveHeapMiB(), heapPerRecord);

        if (scroll) {
            const int cacheMB = int(ThumbnailCache::limitFromDefaults() / (1024 * 1024));
            {
                const auto info = GRVInformationManager::shareInstance().information(window->controller().shownKey());
                if (!info || !info->camerarollArray() || !bench::writeThumbnails(options.mediaDir, *info->camerarollArray()))
                    std::fprintf(stderr, "memory: could not write the thumbnails\n");
            }
            GRVPhotoClassViewController *page = photoPage(*window);
            page->cameraClickBtn();
            page->toCollectionView();
            settle(300);
            int incomplete = 0;
            if (GRVPhotoCollectionViewController *grid = page->cameraCollectionView())
                incomplete += scrollThrough(grid->collectionView(), [](const QModelIndex &index) {
                    return !index.data(PhotoGridModel::ThumbnailRole).value<QPixmap>().isNull();
                });
            const double afterGrid = statusMiB("VmHWM");
            page->tolistView();
            settle(300);
            if (GRVCameraRollViewController *list = page->cameraRollView())
                incomplete += scrollThrough(list->itemTableView(), [](const QModelIndex &index) {
                    return !index.siblingAtColumn(PhotoTableModel::Image).data(Qt::DecorationRole).value<QPixmap>().isNull();
                });
            const double afterList = statusMiB("VmHWM");
            page->toCollectionView();
            const auto cache = ThumbnailCache::forDevice(window->controller().shownKey());
            std::printf("  peak after a full grid scroll: %7.1f MiB (target <= %.0f: loaded + cache %d + 100)\n", afterGrid,
                        loaded + cacheMB + 100, cacheMB);
            std::printf("  peak after a full list scroll: %7.1f MiB (thumbnail cache peak %.1f MiB; %d pages left "
                        "before their thumbnails came)\n",
                        afterList, double(cache->peakBytes()) / (1024.0 * 1024.0), incomplete);
            if (std::max(afterGrid, afterList) > loaded + cacheMB + 100)
                status = 2;
        }

        const auto figures = [&](const char *what, double resident) {
            std::printf("  %-29s %7.1f MiB resident (live heap %.1f)\n", what, resident, liveHeapMiB());
        };
        double last = residentMiB();
        figures("before the cycles:", last);
        for (int cycle = 1; cycle <= cycles; ++cycle) {
            dev.detach();
            if (!waitUntil([&] { return window->controller().windowMode() == Mode::NoDevice; }, 60000)) {
                std::fprintf(stderr, "memory: cycle %d: the device never left\n", cycle);
                leave(1);
            }
            settle(200);
            if (verbose) {
                // The pages go a moment after the window swaps to the no-device view.
                settle(3000);
                figures("unplugged, 3 s later:", residentMiB());
            }
            if (!plugAndShow()) {
                std::fprintf(stderr, "memory: cycle %d: the library was never shown again\n", cycle);
                leave(1);
            }
            last = residentMiB();
            if (verbose || cycle == 1 || cycle % 5 == 0 || cycle == cycles)
                figures(qPrintable(QStringLiteral("after %1 unplug/plug cycles:").arg(cycle)), last);
        }
        if (cycles > 0) {
            std::printf("  replugs: %.1f MiB against %.1f MiB at the first load (ratio %.2f, target <= 1.10)\n", last,
                        loaded, last / loaded);
            if (last > loaded * 1.10)
                status = 2;
        }
        leave(status);
    }
    return status;
}
