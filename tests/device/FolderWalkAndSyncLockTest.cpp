// The junk-scan folder walk and the device sync lock against the simulated device.
#include "AFCMediaDirectory.h"
#include "GRVAMFileSystem.h"
#include "NotificationCenter.h"
#include "ScanCondition.h"
#include "ScanStatus.h"

#include "DeviceSimHelpers.h"
#include "MediaDirectoryFixture.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <future>
#include <mutex>

namespace {

constexpr auto kWait = std::chrono::seconds(20);

class WalkTest : public MediaDirectoryFixture {
protected:
    void SetUp() override
    {
        MediaDirectoryFixture::SetUp();
        if (HasFatalFailure())
            return;
        for (const char *p : {"Junk/a.bin", "Junk/b.bin", "Junk/c.bin", "Junk/sub/d.bin", "Junk/sub/e.bin"})
            writeMediaFile(*dev, QLatin1String(p), QByteArray(10, 'x'));
        center.addObserver(QStringLiteral("Photo_Junks_Progress_Scan"), [this](const Notification &n) {
            std::lock_guard lock(mutex);
            counts << n.userInfo.value(QStringLiteral("Scan_Count")).toLongLong();
            if (onProgress)
                onProgress(counts.size());
        });
    }
    bool walk(int scanType = 1)
    {
        int count = 0;
        qint64 size = 0;
        return media->queryAllItemInDirectory(QStringLiteral("/Junk"), {.scanResult = result,
                                                                         .subFileList = found,
                                                                         .subFileCount = count,
                                                                         .subFileSize = size,
                                                                         .nc = center,
                                                                         .condition = condition,
                                                                         .scanType = scanType,
                                                                         .rate = 0.5f,
                                                                         .status = &status});
    }

    ScanCondition condition;
    ScanStatus status;
    GRVResultList result;
    QList<GRVFileDataPtr> found;
    std::mutex mutex;
    QList<qint64> counts;
    std::function<void(int)> onProgress;
};

TEST_F(WalkTest, FindsEveryFileAndCountsByScanType)
{
    for (int scanType : {1, 6}) {
        SCOPED_TRACE(scanType);
        result = GRVResultList();
        found.clear();
        counts.clear();
        ASSERT_TRUE(walk(scanType));
        EXPECT_EQ(found.size(), 5);
        EXPECT_EQ(result.scanItems.size(), 5);
        EXPECT_EQ(counts, (QList<qint64>{1, 2, 3, 4, 5}));
        EXPECT_EQ(result.allCheckedFileCount, 5);
        EXPECT_EQ(result.allCheckedFileSize, 50);
        EXPECT_EQ(result.checkFileCount, scanType == 6 ? 0 : 5);
        EXPECT_EQ(found.first()->checkState, scanType == 6 ? 0 : 1);
    }
    // A folder that cannot be opened aborts the walk.
    dev->controls().refusePath(QStringLiteral("/Junk"));
    EXPECT_FALSE(walk());
    EXPECT_TRUE(media->lasterror().startsWith(QStringLiteral("AFCDirectoryOpen failed: Return code = 0x")));
}

TEST_F(WalkTest, PausesResumesAndStops)
{
    for (const bool stopWhilePaused : {false, true}) {
        SCOPED_TRACE(stopWhilePaused ? "stop" : "resume");
        result = GRVResultList();
        found.clear();
        counts.clear();
        status.setIsPause(false);
        status.setStopScan(false);
        // Pause once the second file was found; the walk then waits at its next checkpoint.
        std::promise<void> paused;
        auto pausedFuture = paused.get_future();
        onProgress = [&](int n) {
            if (n == 2) {
                std::lock_guard lock(condition.mutex);
                status.setIsPause(true);
                paused.set_value();
            }
        };
        auto running = std::async(std::launch::async, [&] { return walk(); });
        ASSERT_EQ(pausedFuture.wait_for(kWait), std::future_status::ready);
        {
            std::lock_guard lock(condition.mutex);
            if (stopWhilePaused)
                status.setStopScan(true);
            else
                status.setIsPause(false);
        }
        condition.signal();
        ASSERT_EQ(running.wait_for(kWait), std::future_status::ready);
        // A stop ends the walk without an error and without further files.
        EXPECT_TRUE(running.get());
        EXPECT_EQ(found.size(), stopWhilePaused ? 2 : 5);
    }
}

class SyncLockTest : public devicesim::DeviceSimFixture {
protected:
    std::unique_ptr<GRVAMFileSystem> fileSystem(AMDevice &device)
    {
        auto fs = std::make_unique<GRVAMFileSystem>(AFCMediaDirectory::initWithAMDevice(device),
                                                    AMNotificationProxy::initWithAMDevice(device), nullptr);
        fs->setSyncLockWait(3, std::chrono::milliseconds(20));
        return fs;
    }
};

TEST_F(SyncLockTest, TakenRefusedWhileHeldElsewhereAndReleased)
{
    devicesim::SimulatedDevice &dev = addDevice();
    // A lock file left by someone else stays: it is locked, never deleted.
    writeMediaFile(dev, QStringLiteral("com.apple.itunes.lock_sync"), QByteArray("other holder"));
    std::shared_ptr<AMDevice> device = connectedDevice(dev);
    ASSERT_TRUE(device);
    auto first = fileSystem(*device);
    auto second = fileSystem(*device);

    ASSERT_TRUE(first->startSync());
    EXPECT_TRUE(first->isSyncing());
    EXPECT_TRUE(first->startSync());   // again while held: nothing more announced
    EXPECT_EQ(readMediaFile(dev, QStringLiteral("com.apple.itunes.lock_sync")), QByteArray("other holder"));

    const DeviceFileResult refused = second->startSync();
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.status, AFCStatus::Busy);
    EXPECT_FALSE(second->isSyncing());

    // A stop ends the wait for a held lock at once.
    std::atomic<bool> stop{true};
    second->setSyncLockWait(1000, std::chrono::seconds(1));
    EXPECT_FALSE(second->startSync(true, &stop));

    first->endSync();
    EXPECT_FALSE(first->isSyncing());
    second->setSyncLockWait(3, std::chrono::milliseconds(20));
    ASSERT_TRUE(second->startSync());
    second->endSync();
    second->endSync();   // not syncing: nothing

    // Announcements, per holder in this order: syncWillStart, syncLockRequest, then
    // syncDidFinish when released or when the lock was not taken. Four attempts (one
    // taken, one refused, one stopped, one taken) and their ends.
    const int expected = 12;
    ASSERT_TRUE(QTest::qWaitFor([&] { return dev.postedNotifications().size() >= expected; }, 60000));
    EXPECT_EQ(dev.postedNotifications().size(), expected);
    EXPECT_EQ(dev.postedNotifications().count(GRVAMFileSystem::kSyncLockRequest), 4);
    EXPECT_EQ(dev.postedNotifications().count(GRVAMFileSystem::kSyncWillStart), 4);
    EXPECT_EQ(dev.postedNotifications().count(GRVAMFileSystem::kSyncDidFinish), 4);
}

TEST_F(SyncLockTest, EndWithoutStartPostsNothing)
{
    devicesim::SimulatedDevice &dev = addDevice();
    std::shared_ptr<AMDevice> device = connectedDevice(dev);
    ASSERT_TRUE(device);
    auto fs = fileSystem(*device);
    fs->endSync();
    EXPECT_FALSE(fs->isSyncing());
    fs.reset();   // the proxy's shutdown is the last thing it sends
    EXPECT_TRUE(dev.postedNotifications().isEmpty());
}

} // namespace

TEST_F(SyncLockTest, AFailureSaysWhy)
{
    devicesim::SimulatedDevice &dev = addDevice();
    std::shared_ptr<AMDevice> device = connectedDevice(dev);
    ASSERT_TRUE(device);
    auto holder = fileSystem(*device);
    const struct {
        const char *name;
        std::function<void()> fault;
        AFCStatus status;
        const char *words;
    } cases[] = {
        {"held by another program", [&] { ASSERT_TRUE(holder->startSync()); }, AFCStatus::Busy, "another program"},
        {"unsupported by the device", [&] { dev.controls().setFileLocksUnsupported(true); }, AFCStatus::NotSupported,
         "does not support"},
        {"connection lost", [&] { dev.controls().dropAfcConnectionAfter(1); }, AFCStatus::ConnectionLost,
         "connection to the device was lost"},
        {"lock file refused", [&] { dev.controls().refusePath(GRVAMFileSystem::kSyncLockPath); },
         AFCStatus::PermissionDenied, "refused the lock file"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto fs = fileSystem(*device);
        c.fault();
        const DeviceFileResult r = fs->startSync();
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.error.contains(QLatin1String(c.words))) << r.error.toStdString();
        EXPECT_FALSE(fs->isSyncing());
        holder->endSync();
        dev.controls().clearFaults();
    }
}

