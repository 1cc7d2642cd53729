// A connection cut under a lockdown session, which runs over TLS as on a real device: the device
// stops answering (the call watchdog shuts its socket down) or is unplugged in the middle of an
// exchange. Closing the session and the connection afterwards writes TLS records to the dead
// socket; each case ends in the usual error with the device marked, and the process goes on.
#include "MediaDirectoryFixture.h"
#include "../support/ShortDeviceLimits.h"

#include "DeviceControls.h"
#include "DeviceNotifications.h"
#include "GRVDeviceBaseInfo.h"
#include "GRVFileSystem.h"
#include "GRVIPod.h"
#include "MobileDevice.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr qint64 kShortWaitMs = 15000;   // the limit is a few seconds; the library's own, 30 s
constexpr qint64 kFreezeCostMs = 10000;  // what a device that stops answering may cost at most

class CutConnectionTest : public MediaDirectoryFixture
{
protected:
    void SetUp() override
    {
        MediaDirectoryFixture::SetUp();
        if (HasFatalFailure())
            return;
        sim().requestLog().setEnabled(true);
    }

    // Reads a value inside a session over TLS; `cut` runs once the session is open.
    AMDResult readValueWhile(const std::function<void()> &cut)
    {
        AMDResult result;
        EXPECT_TRUE(device->withSession([&](const AMDeviceRef &ref) {
            cut();
            EXPECT_FALSE(AMDeviceCopyValue(ref, {}, QStringLiteral("DeviceName"), &result));
        }));
        // Leaving the session stopped it and closed the connection, writing to the cut socket.
        const QStringList sessions = sim().requestLog().lines().filter(QStringLiteral("StartSession"));
        EXPECT_FALSE(sessions.isEmpty());
        for (const QString &line : sessions)
            EXPECT_TRUE(line.endsWith(QStringLiteral("(TLS)"))) << line.toStdString();
        return result;
    }

    // The device is counted silent: later value and file calls fail at once, without a word to
    // the device, and the process goes on. Plugged in again, it answers.
    void expectSilentUntilPluggedAgain()
    {
        sim().requestLog().clear();
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(device->deviceValueForKey(QStringLiteral("ProductVersion")));
        EXPECT_TRUE(device->lasterror().contains(QString::number(kAMDTimeoutError, 16))) << device->lasterror().toStdString();
        EXPECT_FALSE(media->getFileInfo(QStringLiteral("/DCIM/a.JPG")));
        EXPECT_EQ(media->lastStatus(), AFCStatus::TimedOut);
        EXPECT_LT(timer.elapsed(), std::chrono::milliseconds(DeviceResponsiveness::kNoAnswer).count());
        EXPECT_TRUE(sim().requestLog().lines().isEmpty()) << sim().requestLog().lines().join(QLatin1Char('\n')).toStdString();

        dev->controls().clearFaults();
        plugAgain();
        ASSERT_TRUE(media);
        EXPECT_TRUE(device->deviceValueForKey(QStringLiteral("ProductVersion")));
        EXPECT_TRUE(media->getFileInfo(QStringLiteral("/DCIM/a.JPG")));
    }
};

// The same device given short limits from its first attach: a freeze costs a fraction of a second.
class FrozenDeviceTest : public CutConnectionTest
{
    const ShortDeviceLimits shortLimits;   // set before SetUp plugs the device in
};

// Every device call starts with a session; a device that froze before it, or in the middle of
// the session's TLS handshake, costs a few seconds, not the library's 30 s or for ever.
TEST_F(FrozenDeviceTest, AFreezeAtTheSessionStartCostsOneShortWait)
{
    writeMediaFile(*dev, QStringLiteral("DCIM/a.JPG"), QByteArray(5000, 'a'));
    const struct {
        const char *name;
        std::function<void(devicesim::DeviceControls &)> freeze;
        const char *deviceLog;   // what the device saw of the session
    } cases[] = {
        {"frozen between two operations", [](devicesim::DeviceControls &c) { c.setFrozen(true); }, "StartSession"},
        {"frozen at the session's TLS handshake",
         [](devicesim::DeviceControls &c) { c.freezeAfterAnswering(QStringLiteral("StartSession")); },
         "frozen at the session's TLS handshake"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sim().requestLog().clear();
        c.freeze(dev->controls());
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(device->deviceValueForKey(QStringLiteral("ProductVersion")));
        EXPECT_LT(timer.elapsed(), kFreezeCostMs);
        EXPECT_FALSE(sim().requestLog().lines().filter(QLatin1String(c.deviceLog)).isEmpty())
            << sim().requestLog().lines().join(QLatin1Char('\n')).toStdString();
        expectSilentUntilPluggedAgain();
    }
}

TEST_F(FrozenDeviceTest, AFrozenDeviceDuringAValueReadIsMarkedSilent)
{
    QElapsedTimer timer;
    const AMDResult read = readValueWhile([&] {
        dev->controls().setFrozen(true);
        timer.start();
    });
    EXPECT_EQ(read.status, kAMDTimeoutError);
    EXPECT_LT(timer.elapsed(), kShortWaitMs);

    // Marked: the next read fails at once, without a word to the device.
    sim().requestLog().clear();
    timer.restart();
    EXPECT_FALSE(device->deviceValueForKey(QStringLiteral("ProductVersion")));
    EXPECT_TRUE(device->lasterror().contains(QString::number(kAMDTimeoutError, 16))) << device->lasterror().toStdString();
    EXPECT_LT(timer.elapsed(), kShortWaitMs);
    EXPECT_TRUE(sim().requestLog().lines().filter(QStringLiteral("lockdownd")).isEmpty())
        << sim().requestLog().lines().join(QLatin1Char('\n')).toStdString();
}

TEST_F(CutConnectionTest, AnUnplugDuringATlsExchangeLeavesTheDeviceGone)
{
    std::thread unplug;
    const AMDResult read = readValueWhile([&] {
        // The device takes its time over the read; the cable comes out meanwhile.
        dev->controls().setThrottle(0, 2s);
        // Once the device holds the read (on this thread: no event loop to wait in).
        unplug = std::thread([this, before = dev->controls().delayedRequests()] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kShortWaitMs);
            while (dev->controls().delayedRequests() == before && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(10ms);
            EXPECT_GT(dev->controls().delayedRequests(), before) << "the read never reached the device";
            dev->detach();
        });
    });
    unplug.join();
    EXPECT_FALSE(read.ok());
    EXPECT_FALSE(AMDeviceIsAttached(device->deviceRef()));

    // Gone: the next read finds no device to connect to.
    EXPECT_FALSE(device->deviceValueForKey(QStringLiteral("ProductVersion")));
    EXPECT_TRUE(device->lasterror().contains(QString::number(kAMDDeviceGoneError, 16))) << device->lasterror().toStdString();
}

// A read that moves no byte for a few seconds is a freeze; one that is merely slow is not (see
// the slow-link read of the platform's own tests).
TEST_F(FrozenDeviceTest, AFreezeDuringAFileCopyCostsOneShortWait)
{
    writeMediaFile(*dev, QStringLiteral("DCIM/a.JPG"), QByteArray(5000, 'a'));
    writeMediaFile(*dev, QStringLiteral("DCIM/b.MOV"), QByteArray(3 * AFCDirectoryAccess::kCopyChunkSize, 'v'));
    media->setNotificationCenter(&center);
    QElapsedTimer timer;
    // Frozen once the first piece of the film reached the computer.
    center.addObserver(DeviceNotification::AFCFileCopyProgress, [&](const Notification &) {
        if (!timer.isValid()) {
            dev->controls().setFrozen(true);
            timer.start();
        }
    });
    const QTemporaryDir host;
    const DeviceFileResult copy = media->copyRemoteFile(QStringLiteral("/DCIM/b.MOV"), host.filePath(QStringLiteral("b.MOV")));
    EXPECT_FALSE(copy);
    ASSERT_TRUE(timer.isValid());
    EXPECT_LT(timer.elapsed(), kFreezeCostMs);
    EXPECT_TRUE(copy.error.contains(QStringLiteral("stopped answering"))) << copy.error.toStdString();
    EXPECT_TRUE(QDir(host.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    expectSilentUntilPluggedAgain();
}

// Calls `call` until it succeeds, for at most `bound`: a device counted silent is asked again
// a few seconds later, from a later call.
bool succeedsWithin(const std::function<bool()> &call, std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        if (call())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(100ms);
    }
}

constexpr std::chrono::milliseconds kAnswersAgainWithin = 20s;

// A phone can be slow without being frozen: a big folder's listing, a value it calculates, a read
// while it frees space, a session right after it woke, every service at once right after boot.
// One answer held past the limit costs that call; the device is used again as soon as it answers.
TEST_F(CutConnectionTest, ASlowAnswerDoesNotSilenceADeviceThatAnswersAgain)
{
    writeMediaFile(*dev, QStringLiteral("DCIM/a.JPG"), QByteArray(5000, 'a'));
    const QTemporaryDir host;
    const auto readFile = [&] {
        const QString target = host.filePath(QStringLiteral("a.JPG"));
        QFile::remove(target);
        return media->copyRemoteFile(QStringLiteral("/DCIM/a.JPG"), target).ok();
    };
    const auto listing = [&] { return media->directoryContents(QStringLiteral("/DCIM")).has_value(); };
    const auto hold = [this](const char *request, std::chrono::milliseconds ms) {
        return [this, request, ms] { dev->controls().holdAnswer(QLatin1String(request), ms); };
    };
    const auto everythingSlow = [this](std::chrono::milliseconds ms) {
        return [this, ms] { dev->controls().setThrottle(0, ms); };
    };
    const struct {
        const char *name;
        std::function<void()> slow;   // the device turns slow
        std::function<bool()> call;   // true when it succeeded
        // The device, slow on its quick question too, may count silent for a while.
        bool mayCountSilent;
    } cases[] = {
        {"a folder listing", hold("READ_DIR /DCIM", 9s), listing, false},
        {"a value read", hold("GetValue ProductVersion", 6s),
         [&] { return device->deviceValueForKey(QStringLiteral("ProductVersion")).has_value(); }, false},
        {"a file read", hold("READ /DCIM/a.JPG", 6s), readFile, false},
        {"a session start", hold("StartSession", 6s),
         [&] { return device->deviceValueForKey(QStringLiteral("ProductVersion")).has_value(); }, false},
        {"every service slow for 6 s, then quick", everythingSlow(6s), listing, true},
        {"every service slow for 9 s, then quick", everythingSlow(9s), listing, true},
    };
    // What the device object tells its observers (the page): silent, then answering again.
    int silentTold = 0;
    int againTold = 0;
    device->whenStopsAnswering([&silentTold] { ++silentTold; });
    device->whenAnswersAgain([&againTold] { ++againTold; });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int delayedBefore = dev->controls().delayedRequests();
        c.slow();
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(c.call());
        EXPECT_LT(timer.elapsed(), kFreezeCostMs);
        EXPECT_GT(dev->controls().delayedRequests(), delayedBefore);
        dev->controls().setThrottle(0);
        sim().requestLog().clear();

        // The device answers again at its usual speed: every kind of call works.
        if (!c.mayCountSilent)
            EXPECT_FALSE(media->hasStoppedAnswering());
        EXPECT_TRUE(succeedsWithin(listing, kAnswersAgainWithin)) << media->lasterror().toStdString();
        EXPECT_FALSE(media->hasStoppedAnswering());
        EXPECT_FALSE(device->hasStoppedAnswering());
        const std::optional<QStringList> names = media->directoryContents(QStringLiteral("/DCIM"));
        EXPECT_TRUE(names && names->contains(QStringLiteral("a.JPG"))) << media->lasterror().toStdString();
        EXPECT_EQ(AMDevice::textValue(device->deviceValueForKey(QStringLiteral("ProductVersion"))),
                  QStringLiteral("9.3.5"))
            << device->lasterror().toStdString();
        EXPECT_TRUE(readFile()) << media->lasterror().toStdString();
        EXPECT_FALSE(media->hasStoppedAnswering());
        EXPECT_EQ(againTold, silentTold);
        if (!c.mayCountSilent)
            EXPECT_EQ(silentTold, 0);
    }
    EXPECT_GE(againTold, 1);
}

// A busy phone holds the start of its file service past the limit while it is connected: the
// connect goes on on a fresh lockdown connection, the device is loaded and no unlock is asked.
TEST_F(CutConnectionTest, AServiceStartHeldAtConnectStillLoadsTheDevice)
{
    writeMediaFile(*dev, QStringLiteral("DCIM/a.JPG"), QByteArray(5000, 'a'));
    media.reset();
    device.reset();
    dev->controls().holdAnswer(QStringLiteral("StartService com.apple.afc"), 7s);
    QString error;
    device = AMDevice::deviceFrom(AMDeviceRef(dev->udid()), &error);
    ASSERT_TRUE(device) << error.toStdString();
    EXPECT_EQ(device->getDeviceRet(), kAMDSuccess);
    EXPECT_FALSE(device->isNeedInputPassCode());
    EXPECT_FALSE(device->serialNumber().isEmpty());
    EXPECT_FALSE(device->hasStoppedAnswering());
    media = AFCMediaDirectory::initWithAMDevice(*device);
    ASSERT_TRUE(media);
    const std::optional<QStringList> names = media->directoryContents(QStringLiteral("/DCIM"));
    EXPECT_TRUE(names && names->contains(QStringLiteral("a.JPG"))) << media->lasterror().toStdString();
}

// A file service that stays stuck while lockdown answers its quick question: a second listing
// in a row left unanswered makes the device count silent, and that is told.
TEST_F(CutConnectionTest, AServiceThatStaysStuckCountsSilent)
{
    int told = 0;
    device->whenStopsAnswering([&told] { ++told; });
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        dev->controls().holdAnswer(QStringLiteral("READ_DIR /DCIM"), 8s);
        EXPECT_FALSE(media->directoryContents(QStringLiteral("/DCIM")));
    }
    EXPECT_TRUE(media->hasStoppedAnswering());
    EXPECT_TRUE(device->hasStoppedAnswering());
    EXPECT_GE(told, 1);
}

// A full phone takes seconds to calculate its disk figures: the calculation is given the time it
// needs, asked once per reading, and the figures come back.
TEST_F(CutConnectionTest, AFullPhoneCalculatesItsDiskFiguresInItsOwnTime)
{
    GRVDeviceBaseInfo info(device);
    sim().requestLog().clear();
    dev->controls().holdAnswer(QStringLiteral("GetValue CalculateDiskUsage"), 8s);
    EXPECT_GT(info.totalDiskCapacity(), 0);
    EXPECT_FALSE(media->hasStoppedAnswering());
    EXPECT_EQ(sim().requestLog().lines().filter(QStringLiteral("GetValue com.apple.disk_usage CalculateDiskUsage")).size(), 1)
        << sim().requestLog().lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(device->deviceValueForKey(QStringLiteral("ProductVersion")));
}

// The calculation went past its own limit: the device still answers, so the figures read after it
// in the same session come back on a fresh lockdown connection.
TEST_F(CutConnectionTest, ADiskCalculationPastItsLimitStillGivesTheFigures)
{
    GRVDeviceBaseInfo info(device);
    dev->controls().holdAnswer(QStringLiteral("GetValue CalculateDiskUsage"),
                               GRVDeviceBaseInfo::kDiskCalculationLimit + 3s);
    const GRVDeviceBaseInfo::DiskFigures figures = info.diskFigures();
    EXPECT_GT(figures.totalDiskCapacity, 0);
    EXPECT_GT(figures.totalDataAvailable, 0);
    EXPECT_FALSE(device->hasStoppedAnswering());
}

// The media area is started a second time while the device object is built. A busy phone that
// holds that start past the limit is asked again and the object has its files; a phone frozen
// then leaves its object without a media area, which reach() tells, and the next file operation
// opens it once the device answers again.
TEST_F(CutConnectionTest, ADeviceObjectWhoseMediaAreaDidNotStartOpensItOnceTheDeviceAnswers)
{
    writeMediaFile(*dev, QStringLiteral("DCIM/a.JPG"), QByteArray(5000, 'a'));
    const QTemporaryDir support;
    const struct
    {
        const char *name;
        std::function<void()> fault;
        DeviceReach reachBefore;   // what the object tells before its files are asked for
    } cases[] = {
        {"the start held 7 s", [this] { dev->controls().holdAnswer(QStringLiteral("StartService com.apple.afc"), 7s); },
         DeviceReach::Answering},
        {"the device frozen", [this] { dev->controls().setFrozen(true); }, DeviceReach::Silent},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        plugAgain();
        c.fault();
        const std::shared_ptr<GRVIPod> ipod = GRVIPod::initWithDevice(device, support.path());
        ASSERT_TRUE(ipod);
        GRVFileSystem &files = ipod->fileSystem();
        EXPECT_EQ(files.reach(), c.reachBefore);
        dev->controls().clearFaults();
        const auto listed = [&files] {
            const std::optional<QList<AMFileEntity>> items = files.getItemInDirectory(QStringLiteral("/DCIM"));
            return items && items->size() == 1;
        };
        EXPECT_TRUE(succeedsWithin(listed, kAnswersAgainWithin));
        EXPECT_EQ(files.reach(), DeviceReach::Answering);
        EXPECT_TRUE(files.fileExistsAtPath(QStringLiteral("/DCIM/a.JPG")));
    }
}

// usbmuxd that cannot be asked for a moment (busy, restarting) says nothing about the device: a
// device that stopped answering meanwhile is told silent, never unplugged.
TEST_F(FrozenDeviceTest, AMultiplexerThatCannotBeAskedNeverMakesADeviceGone)
{
    dev->controls().setFrozen(true);
    EXPECT_FALSE(device->deviceValueForKey(QStringLiteral("ProductVersion")));
    ASSERT_TRUE(device->hasStoppedAnswering());
    EXPECT_EQ(media->reach(), DeviceReach::Silent);

    const QByteArray address = qgetenv("USBMUXD_SOCKET_ADDRESS");
    qputenv("USBMUXD_SOCKET_ADDRESS", "UNIX:" + QFile::encodeName(tempPath()) + "/nobody-listens-here");
    const DeviceReach reach = media->reach();
    const bool left = media->hasLeft();
    const bool silent = media->hasStoppedAnswering();
    qputenv("USBMUXD_SOCKET_ADDRESS", address);
    EXPECT_EQ(reach, DeviceReach::Silent);
    EXPECT_FALSE(left);
    EXPECT_TRUE(silent);
    EXPECT_EQ(media->reach(), DeviceReach::Silent);
}

}   // namespace
