// The main window with the real photo page over the simulated device: a device that leaves
// while the page reloads loads again when it comes back, and nothing of a device outlives it.
#include "../shell/ShellFakes.h"
#include "../support/WindowDeviceFixture.h"

#include "DeviceSimFixture.h"
#include "GRVCameraRollViewController.h"
#include "GRVPhotoClassViewController.h"
#include "GRVPhotoCollectionViewController.h"
#include "ThumbnailCache.h"

#include <GRVIPod.h>
#include <GRVInformationManager.h>
#include <GRVIpodPool.h>
#include <GRVMainWindow.h>
#include <PhotoLibraryGenerator.h>
#include <StringTable.h>

#include <QFile>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <malloc.h>

namespace {

// Anonymous resident memory in bytes, with the allocator's free pages handed back first: what
// the heap really holds of the machine, not what it reserved.
qint64 residentHeapBytes()
{
    malloc_trim(0);
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

qint64 liveHeapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

using Mode = GRVMainWindowController::WindowMode;

class PhotoPageReplugTest : public WindowDeviceFixture
{
protected:
    void SetUp() override
    {
        WindowDeviceFixture::SetUp();
        pages.setPhotoPageMaker(&GRVPhotoClassViewController::make);
    }
    void TearDown() override
    {
        releaseWorkers();
        letTheWindowGo();
        QThreadPool::globalInstance()->waitForDone(60000);
        DeviceSimFixture::TearDown();
    }

    // With writeFiles off, only the photo database: enough for the model, no pictures to show.
    devicesim::SimulatedDevice &libraryDevice(int assets = 120, bool writeFiles = true)
    {
        auto &device = addDevice(QStringLiteral("iphone-9.3.5"), false);
        photolibgen::PhotoLibraryOptions options;
        options.mediaDir = device.mediaPath();
        options.assets = assets;
        options.seed = 30;
        options.useFfmpeg = false;
        options.writeFiles = writeFiles;
        QString error;
        EXPECT_TRUE(photolibgen::PhotoLibraryGenerator::generate(options, &error)) << error.toStdString();
        sim().presetPairing(device.udid());
        return device;
    }
    void openWindow()
    {
        GRVMainWindow::Services services;
        services.questions = &questions;
        services.desktop = &desktop;
        services.pages = &pages;
        window = std::make_unique<GRVMainWindow>(services);
        window->setAnimated(false);
        GRVMainWindowController::Timings timings;
        timings.removeAfterSwap = 0;
        timings.loadSizeAfterShow = 0;
        window->controller().setTimings(timings);
        window->show();
    }
    GRVMainWindowController &controller() { return window->controller(); }
    GRVPhotoClassViewController *photoPage()
    {
        return dynamic_cast<GRVPhotoClassViewController *>(controller().photoViewController());
    }
    bool shown(int timeoutMs = 60000)
    {
        return QTest::qWaitFor([&] { return controller().windowMode() == Mode::Device && photoPage(); }, timeoutMs);
    }
    bool gone(int timeoutMs = 20000)
    {
        return QTest::qWaitFor([&] { return controller().windowMode() == Mode::NoDevice && !photoPage(); }, timeoutMs);
    }

    // Occupies every thread of the global pool: work queued there waits until releaseWorkers().
    void holdWorkers()
    {
        QThreadPool *pool = QThreadPool::globalInstance();
        ASSERT_TRUE(pool->waitForDone(60000));
        const int threads = pool->maxThreadCount();
        for (int i = 0; i < threads; ++i)
            pool->start([this] {
                started.release();
                gate.acquire();
            });
        ASSERT_TRUE(started.tryAcquire(threads, 20000));
        held = threads;
    }
    void releaseWorkers()
    {
        gate.release(std::exchange(held, 0));
    }

    FakeQuestions questions;
    FakeDesktop desktop;
    GRVPageFactory pages;
    QSemaphore started, gate;
    int held = 0;
};

// The refresh's worker runs only after the device left: it must not bring the gone device's
// model back into the store, where the device's next load would find it.
TEST_F(PhotoPageReplugTest, DeviceUnpluggedDuringARefreshLoadsWhenPluggedInAgain)
{
    auto &device = libraryDevice();
    openWindow();
    device.attach();
    ASSERT_TRUE(shown());
    const QString key = controller().shownKey();
    ASSERT_TRUE(controller().loadResult(key)->ok()) << controller().loadResult(key)->message.toStdString();
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(60000));

    // Hidden meanwhile: painting a large area also uses the global pool.
    window->hide();
    holdWorkers();
    photoPage()->relodData();
    device.detach();
    ASSERT_TRUE(gone());
    EXPECT_FALSE(GRVInformationManager::shareInstance().information(key));
    releaseWorkers();
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(60000));
    window->show();
    EXPECT_FALSE(GRVInformationManager::shareInstance().information(key)) << "a worker stored a gone device's model";

    device.attach();
    ASSERT_TRUE(shown());
    ASSERT_TRUE(controller().loadResult(key));
    EXPECT_TRUE(controller().loadResult(key)->ok()) << controller().loadResult(key)->message.toStdString();
    const auto information = photoPage()->information();
    ASSERT_TRUE(information);
    ASSERT_TRUE(information->camerarollArray());
    EXPECT_FALSE(information->camerarollArray()->empty());
    EXPECT_EQ(GRVInformationManager::shareInstance().information(key), information);
}

// A model left in the store for an earlier attach of the same device is replaced on the next
// load, never reused with the old device object.
TEST_F(PhotoPageReplugTest, AModelMadeForAnEarlierAttachIsReplacedOnTheNextLoad)
{
    auto &device = libraryDevice();
    openWindow();
    device.attach();
    ASSERT_TRUE(shown());
    const QString key = controller().shownKey();
    const auto first = GRVInformationManager::shareInstance().information(key);
    ASSERT_TRUE(first);
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(60000));
    device.detach();
    ASSERT_TRUE(gone());
    // Whatever wrote it, a stale record sits under the key when the device comes back.
    GRVInformationManager::shareInstance().setInformation(key, first);

    device.attach();
    ASSERT_TRUE(shown());
    EXPECT_TRUE(controller().loadResult(key)->ok()) << controller().loadResult(key)->message.toStdString();
    EXPECT_NE(GRVInformationManager::shareInstance().information(key), first);
    EXPECT_NE(photoPage()->information(), first);
}

// Everything made for a device goes when it leaves: its device object, model, records,
// thumbnails and pages, on every replug.
TEST_F(PhotoPageReplugTest, NothingOfADeviceOutlivesItsUnplug)
{
    auto &device = libraryDevice();
    openWindow();
    for (int cycle = 0; cycle < 3; ++cycle) {
        SCOPED_TRACE(cycle);
        device.attach();
        ASSERT_TRUE(shown());
        const QString key = controller().shownKey();
        GRVPhotoClassViewController *page = photoPage();
        // Both views of the camera roll and the albums page, with thumbnails asked for.
        page->tolistView();
        page->toCollectionView();
        page->albumsBtn();
        page->cameraClickBtn();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ThumbnailCache::forDevice(key)->count() > 0; }, 60000));

        std::weak_ptr<GRVIPod> ipod = GRVIpodPool::singleton().getIPodByKey(key);
        std::weak_ptr<GRVInformation> information = GRVInformationManager::shareInstance().information(key);
        std::weak_ptr<ThumbnailCache> cache = ThumbnailCache::forDevice(key);
        ASSERT_FALSE(information.expired());
        ASSERT_TRUE(information.lock()->camerarollArray() && !information.lock()->camerarollArray()->empty());
        std::weak_ptr<GRVPhotoEntity> record = information.lock()->camerarollArray()->front();
        QPointer<QObject> pageObject = page;
        QPointer<QWidget> view = page->view();
        ASSERT_FALSE(ipod.expired());

        device.detach();
        ASSERT_TRUE(gone());
        const auto allGone = [&] {
            return ipod.expired() && information.expired() && cache.expired() && record.expired() && !pageObject
                && !view;
        };
        EXPECT_TRUE(QTest::qWaitFor(allGone, 60000))
            << "device object " << !ipod.expired() << ", model " << !information.expired() << ", thumbnails "
            << !cache.expired() << ", records " << !record.expired() << ", page " << bool(pageObject) << ", view "
            << bool(view);
    }
}

// Replugging a large library again and again keeps resident memory where the second plug-in
// left it: each device's model goes when it leaves, and its memory goes back to the system
// rather than staying with the worker thread that made it.
TEST_F(PhotoPageReplugTest, ResidentMemoryStaysFlatOverReplugs)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator keeps freed memory on purpose; resident figures mean nothing";
#endif
    auto &device = libraryDevice(6000, false);
    openWindow();
    qint64 modelBytes = 0;
    const auto replug = [&] {
        device.attach();
        ASSERT_TRUE(shown());
        const QString key = controller().shownKey();
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller().loadResult(key).has_value(); }, 120000));
        ASSERT_TRUE(controller().loadResult(key)->ok()) << controller().loadResult(key)->message.toStdString();
        std::weak_ptr<GRVInformation> information = GRVInformationManager::shareInstance().information(key);
        ASSERT_FALSE(information.expired());
        const qint64 loaded = liveHeapBytes();
        device.detach();
        ASSERT_TRUE(gone());
        ASSERT_TRUE(QTest::qWaitFor([&] { return information.expired(); }, 20000)) << "the model outlived its device";
        ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(20000));
        QTest::qWait(50);
        modelBytes = std::max(modelBytes, loaded - liveHeapBytes());
    };
    // The first two plug-ins fill what is made once (fonts, icons, string tables, pools).
    for (int cycle = 0; cycle < 2; ++cycle)
        ASSERT_NO_FATAL_FAILURE(replug());
    const qint64 before = residentHeapBytes();
    ASSERT_GT(before, 0);
    ASSERT_GT(modelBytes, 2 * 1024 * 1024) << "the library is too small to show anything";
    const int cycles = 8;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        SCOPED_TRACE(cycle);
        ASSERT_NO_FATAL_FAILURE(replug());
    }
    const qint64 after = residentHeapBytes();
    EXPECT_LT(after - before, modelBytes / 2)
        << "resident heap " << before / 1024 << " KiB before " << cycles << " replugs, " << after / 1024
        << " KiB after; one model holds " << modelBytes / 1024 << " KiB";
}

} // namespace
