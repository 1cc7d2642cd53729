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

// A busy phone answers other file work late while the lock is held (a thumbnail's information,
// held past the call limit, then answered): that work's connection is cut, the lock's is not.
// Another program asking for the lock meanwhile and after the device answered is refused; the
// file work goes on.
TEST_F(SyncLockTest, ALateAnswerOnOtherFileWorkLeavesTheLockOurs)
{
    devicesim::SimulatedDevice &dev = addDevice();
    const QString thumbnail = QStringLiteral("PhotoData/Thumbnails/V2/DCIM/100APPLE/IMG_0001.JPG/5005.JPG");
    writeMediaFile(dev, thumbnail, QByteArray(300, 't'));
    std::shared_ptr<AMDevice> device = connectedDevice(dev);
    ASSERT_TRUE(device);
    auto ours = fileSystem(*device);
    auto other = fileSystem(*device);
    ASSERT_TRUE(ours->startSync());

    dev.controls().holdAnswer(QStringLiteral("FILE_INFO /") + thumbnail, std::chrono::seconds(7));
    EXPECT_FALSE(ours->afcMediaDirectory()->getFileInfo(QLatin1Char('/') + thumbnail));
    EXPECT_TRUE(dev.controls().holdReport().startsWith(QStringLiteral("held"))) << dev.controls().holdReport().toStdString();
    // The other program asks until well after the device answered the held request.
    other->setSyncLockWait(6, std::chrono::seconds(1));
    const DeviceFileResult refused = other->startSync();
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.status, AFCStatus::Busy) << refused.error.toStdString();
    EXPECT_FALSE(other->isSyncing());
    EXPECT_TRUE(ours->isSyncing());
    EXPECT_FALSE(ours->syncLockLost());

    // The file work goes on on a fresh connection, the lock still ours.
    EXPECT_TRUE(ours->afcMediaDirectory()->getFileInfo(QLatin1Char('/') + thumbnail))
        << ours->afcMediaDirectory()->lasterror().toStdString();
    EXPECT_FALSE(ours->syncLockLost());
    ours->endSync();
    other->setSyncLockWait(3, std::chrono::milliseconds(20));
    EXPECT_TRUE(other->startSync());
    other->endSync();
}

// The lock request itself answered late: not "held by another program", but the device that did
// not answer; nothing is left held, and the lock is taken once the device answers again.
TEST_F(SyncLockTest, ALateAnswerToTheLockRequestSaysTheDeviceDidNotAnswer)
{
    devicesim::SimulatedDevice &dev = addDevice();
    std::shared_ptr<AMDevice> device = connectedDevice(dev);
    ASSERT_TRUE(device);
    auto ours = fileSystem(*device);
    dev.controls().holdAnswer(QStringLiteral("LOCK ") + GRVAMFileSystem::kSyncLockPath, std::chrono::seconds(7));
    const DeviceFileResult r = ours->startSync();
    EXPECT_FALSE(r);
    EXPECT_TRUE(dev.controls().holdReport().startsWith(QStringLiteral("held"))) << dev.controls().holdReport().toStdString();
    EXPECT_NE(r.status, AFCStatus::Busy);
    EXPECT_EQ(r.status, AFCStatus::TimedOut);
    EXPECT_FALSE(r.error.contains(QStringLiteral("another program"))) << r.error.toStdString();
    EXPECT_TRUE(r.error.contains(QStringLiteral("did not answer"))) << r.error.toStdString();
    EXPECT_FALSE(ours->isSyncing());
    EXPECT_FALSE(ours->syncLockLost());

    // Whatever the device did with the late request went with its connection.
    ours->setSyncLockWait(10, std::chrono::seconds(1));
    ASSERT_TRUE(ours->startSync());
    auto other = fileSystem(*device);
    EXPECT_EQ(other->startSync().status, AFCStatus::Busy);
    ours->endSync();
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

