// The device pool against the simulated device: plug, load, unplug, session folders.
#include "AMDevice.h"
#include "DeviceNotifications.h"
#include "GRVBaseInfo.h"
#include "GRVDeviceBaseInfo.h"
#include "GRVFileSystem.h"
#include "GRVIPod.h"
#include "GRVIpodPool.h"
#include "GRVSession.h"
#include "MobileDeviceAccess.h"
#include "NotificationCenter.h"

#include "../support/ShortDeviceLimits.h"
#include "../support/WarningLog.h"
#include "DeviceSimFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace {

constexpr int kWaitMs = 60000;   // a bound for a loaded machine, not an expected time

// Every notification of the pool, in order, from whatever thread posted it.
struct Recorder {
    std::mutex mutex;
    QList<Notification> seen;
    NotificationCenter::Token token = 0;

    explicit Recorder(NotificationCenter &center)
    {
        token = center.addObserver(QString(), [this](const Notification &n) {
            std::lock_guard lock(mutex);
            seen.append(n);
        });
    }
    QStringList names()
    {
        std::lock_guard lock(mutex);
        QStringList out;
        for (const Notification &n : seen)
            out << n.name;
        return out;
    }
    int count(const QString &name) { return names().count(name); }
    void clear()
    {
        std::lock_guard lock(mutex);
        seen.clear();
    }
    QList<Notification> all()
    {
        std::lock_guard lock(mutex);
        return seen;
    }
};

class DevicePoolTest : public devicesim::DeviceSimFixture {
protected:
    void SetUp() override
    {
        DeviceSimFixture::SetUp();
        watcher = std::make_unique<MobileDeviceAccess>(center);
        pool = std::make_unique<GRVIpodPool>(*watcher, center, support.path());
        recorder = std::make_unique<Recorder>(center);
        pool->startListen();
    }
    void TearDown() override
    {
        pool->stopListen();
        EXPECT_TRUE(pool->waitUntilIdle(kWaitMs));
        pool.reset();
        watcher.reset();
        DeviceSimFixture::TearDown();
    }
    QString serialOf(const devicesim::SimulatedDevice &dev)
    {
        return dev.value(QString(), QStringLiteral("SerialNumber")).value_or(QVariant()).toString();
    }
    QString sessionFolder(const QString &serial) { return support.path() + QStringLiteral("/Session/") + serial; }
    // The device holds its answer for `hold` to each of these requests: the `nth` one (from 1)
    // whose log line has `text` (every line begins with the device's id and its service).
    struct HeldRequest
    {
        QString text;
        int nth = 1;
    };
    void holdRequests(const QList<HeldRequest> &held, std::chrono::milliseconds hold)
    {
        auto seen = std::make_shared<std::vector<std::atomic<int>>>(size_t(held.size()));
        sim().requestLog().setSink([held, seen, hold](const QString &line) {
            for (qsizetype i = 0; i < held.size(); ++i) {
                if (line.contains(held[i].text) && ++(*seen)[size_t(i)] == held[i].nth)
                    std::this_thread::sleep_for(hold);
            }
        });
        sim().requestLog().setEnabled(true);
    }

    NotificationCenter center;
    QTemporaryDir support;
    std::unique_ptr<MobileDeviceAccess> watcher;
    std::unique_ptr<GRVIpodPool> pool;
    std::unique_ptr<Recorder> recorder;
};

TEST_F(DevicePoolTest, PlugLoadUnplugAnnouncesAndKeepsTheSessionFolder)
{
    devicesim::SimulatedDevice &dev = addDevice(QStringLiteral("iphone-9.3.5"));
    const QString serial = serialOf(dev);
    ASSERT_FALSE(serial.isEmpty());
    // A folder left by an earlier run is emptied when the device loads.
    ASSERT_TRUE(QDir().mkpath(sessionFolder(serial)));
    QFile stale(sessionFolder(serial) + QStringLiteral("/stale.sqlite"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();

    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder->count(QStringLiteral("ipod_load_complete")) == 1; }, kWaitMs));
    const QList<Notification> seen = recorder->all();
    ASSERT_GE(seen.size(), 2);
    EXPECT_EQ(seen[0].name, QStringLiteral("Device_Connected"));
    const auto entry = seen[0].userInfo.value(QStringLiteral("DeviceInfo")).value<std::shared_ptr<GRVBaseInfo>>();
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->uniqueKey, serial);
    EXPECT_TRUE(entry->isLoaded);
    const Notification loaded = seen.last();
    EXPECT_EQ(loaded.userInfo.value(QStringLiteral("IPodUniqueKey")).toString(), serial);

    const std::shared_ptr<GRVIPod> ipod = pool->getIPodByKey(serial);
    ASSERT_TRUE(ipod);
    EXPECT_EQ(ipod->uniqueKey(), serial);
    EXPECT_EQ(ipod->session().sessionFolderPath().value_or(QString()), sessionFolder(serial));
    EXPECT_TRUE(QDir(sessionFolder(serial)).exists());
    EXPECT_TRUE(QDir(sessionFolder(serial)).isEmpty());
    EXPECT_EQ(pool->getConnectedDeviceCount(), 1);
    EXPECT_EQ(pool->getAllConnectedIPod().size(), 1);
    EXPECT_EQ(pool->getNextConnectedIpod(), ipod);

    dev.detach();
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder->count(QStringLiteral("Device_DisConnected")) == 1; }, kWaitMs));
    const Notification gone = recorder->all().last();
    EXPECT_EQ(gone.name, QStringLiteral("Device_DisConnected"));
    EXPECT_EQ(gone.object.toString(), serial);
    EXPECT_FALSE(QDir(sessionFolder(serial)).exists());
    EXPECT_FALSE(pool->getIPodByKey(serial));
    EXPECT_EQ(pool->getConnectedDeviceCount(), 0);
    EXPECT_TRUE(pool->getAllConnectedIPod().isEmpty());
    EXPECT_FALSE(pool->getNextConnectedIpod());
}

TEST_F(DevicePoolTest, AConnectOpensEveryServiceWithoutAWarning)
{
    const WarningLog log;
    devicesim::SimulatedDevice &dev = addDevice(QStringLiteral("iphone-9.3.5"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder->count(QStringLiteral("ipod_load_complete")) == 1; }, kWaitMs));
    EXPECT_TRUE(pool->getIPodByKey(serialOf(dev)));
    EXPECT_EQ(log.matching(QStringLiteral("crashreportcopymobile")), QStringList())
        << "the crash-log area is served as a device serves it";
}

TEST_F(DevicePoolTest, TwoDevicesAtOnce)
{
    devicesim::SimulatedDevice &phone = addDevice(QStringLiteral("iphone-9.3.5"));
    devicesim::SimulatedDevice &pad = addDevice(QStringLiteral("ipad-8.1.2"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder->count(QStringLiteral("ipod_load_complete")) == 2; }, kWaitMs));
    EXPECT_EQ(recorder->count(QStringLiteral("Device_Connected")), 2);
    EXPECT_EQ(pool->getConnectedDeviceCount(), 2);
    ASSERT_TRUE(pool->getIPodByKey(serialOf(phone)));
    ASSERT_TRUE(pool->getIPodByKey(serialOf(pad)));
    EXPECT_TRUE(QDir(sessionFolder(serialOf(phone))).exists());
    EXPECT_TRUE(QDir(sessionFolder(serialOf(pad))).exists());

    pad.detach();
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder->count(QStringLiteral("Device_DisConnected")) == 1; }, kWaitMs));
    EXPECT_EQ(pool->getConnectedDeviceCount(), 1);
    EXPECT_TRUE(pool->getIPodByKey(serialOf(phone)));
    EXPECT_FALSE(QDir(sessionFolder(serialOf(pad))).exists());
    EXPECT_TRUE(QDir(sessionFolder(serialOf(phone))).exists());
}

TEST_F(DevicePoolTest, UnsafeSerialNumberNamesNoFolder)
{
    // Serial numbers a device could send that must not become (or remove) a host folder.
    const QStringList serials{QStringLiteral(".."), QStringLiteral("../../escape"), QStringLiteral("a/b")};
    QDir(support.path()).mkpath(QStringLiteral("Session/keep"));
    int loaded = 0;
    for (const QString &serial : serials) {
        SCOPED_TRACE(serial.toStdString());
        devicesim::DeviceProfile profile = devicesim::profile(QStringLiteral("iphone-9.3.5"));
        profile.values[QStringLiteral("SerialNumber")] = serial;
        profile.setUdid(QStringLiteral("%1").arg(loaded + 1, 40, 10, QLatin1Char('0')));
        devicesim::SimulatedDevice &dev = addDevice(profile);
        ++loaded;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return recorder->count(QStringLiteral("ipod_load_complete")) == loaded; }, kWaitMs));
        const std::shared_ptr<GRVIPod> ipod = pool->getIPodByKey(serial);
        ASSERT_TRUE(ipod);
        EXPECT_FALSE(ipod->session().sessionFolderPath());
        dev.detach();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return recorder->count(QStringLiteral("Device_DisConnected")) == loaded; }, kWaitMs));
    }
    // Nothing outside a device's own folder was created or removed.
    EXPECT_TRUE(QDir(support.path() + QStringLiteral("/Session/keep")).exists());
    EXPECT_FALSE(QFileInfo::exists(support.path() + QStringLiteral("/escape")));
    EXPECT_TRUE(QDir(support.path()).exists());
}

TEST_F(DevicePoolTest, UnplugWhileLoadingLeavesNoGhost)
{
    // The build starts the notification proxy after reading the device's values and making
    // its session folder (the watcher never starts it): hold that request until the watcher
    // has reported the device gone, as on an unplug, so the device leaves mid-build.
    struct Gate {
        std::promise<void> building;
        std::promise<void> gone;
        std::shared_future<void> goneFuture = gone.get_future().share();
        std::atomic<bool> hit{false};
    };
    auto gate = std::make_shared<Gate>();
    std::future<void> building = gate->building.get_future();
    sim().requestLog().setSink([gate](const QString &line) {
        if (!line.contains(QStringLiteral("StartService com.apple.mobile.notification_proxy ")) || gate->hit.exchange(true))
            return;
        gate->building.set_value();
        (void)gate->goneFuture.wait_for(std::chrono::milliseconds(kWaitMs));
    });
    sim().requestLog().setEnabled(true);

    devicesim::SimulatedDevice &dev = addDevice(QStringLiteral("iphone-9.3.5"));
    const QString serial = serialOf(dev);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return building.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, kWaitMs));
    EXPECT_EQ(recorder->count(QStringLiteral("Device_Connected")), 1);
    const QList<std::shared_ptr<AMDevice>> devices = watcher->devices();
    ASSERT_EQ(devices.size(), 1);
    pool->deviceDisconnected(devices.first());
    gate->gone.set_value();
    EXPECT_EQ(recorder->count(QStringLiteral("Device_DisConnected")), 1);

    ASSERT_TRUE(pool->waitUntilIdle(kWaitMs));
    sim().requestLog().setEnabled(false);
    EXPECT_EQ(recorder->count(QStringLiteral("ipod_load_complete")), 0);
    EXPECT_FALSE(pool->getIPodByKey(serial));
    EXPECT_FALSE(QDir(sessionFolder(serial)).exists());
}

// A phone busy at plug-in holds one answer of the connect or of the device object's build past
// the limit: a timeout is no lock. The step is asked again on the device that answers, the
// device loads with its files reachable, and nobody is asked to unlock it. A device that answers
// nothing at plug-in is told as one that stopped answering, never as locked; a device really
// locked is still asked to unlock.
TEST_F(DevicePoolTest, ABusyOrFrozenPhoneAtPlugInIsNeverTakenForALockedOne)
{
    using namespace std::chrono_literals;
    enum class Outcome { Loads, StoppedAnswering, AskedToUnlock };
    // Holds the `nth` start of the file service for `hold` (the first is the connect's probe,
    // the second the device object's media area).
    const auto holdFileServiceStart = [this](int nth, std::chrono::milliseconds hold) {
        return [this, nth, hold](devicesim::SimulatedDevice &) {
            auto starts = std::make_shared<std::atomic<int>>(0);
            sim().requestLog().setSink([starts, nth, hold](const QString &line) {
                if (line.contains(QStringLiteral(" StartService com.apple.afc ")) && ++*starts == nth)
                    std::this_thread::sleep_for(hold);
            });
            sim().requestLog().setEnabled(true);
        };
    };
    const auto hold = [](const char *request) {
        return [request](devicesim::SimulatedDevice &d) { d.controls().holdAnswer(QLatin1String(request), 6s); };
    };
    const struct
    {
        const char *name;
        std::function<void(devicesim::SimulatedDevice &)> before;   // before the device is plugged in
        Outcome outcome;
    } cases[] = {
        // First, while this computer has no pairing yet: a locked device answers the pairing.
        {"locked",
         [](devicesim::SimulatedDevice &d) { d.controls().setPairingOutcome(devicesim::PairingOutcome::PasscodeSet, -1); },
         Outcome::AskedToUnlock},
        {"the session's start held", hold("StartSession"), Outcome::Loads},
        {"the pairing check held", hold("GetValue ProductVersion"), Outcome::Loads},
        {"the file service's start held", hold("StartService com.apple.afc"), Outcome::Loads},
        {"the notification proxy's start held", hold("StartService com.apple.mobile.notification_proxy"), Outcome::Loads},
        {"the crash-log service's start held", hold("StartService com.apple.crashreportcopymobile"), Outcome::Loads},
        {"the media area's start held while the device loads", holdFileServiceStart(2, 7s), Outcome::Loads},
        {"frozen before it is plugged in", [](devicesim::SimulatedDevice &d) { d.controls().setFrozen(true); },
         Outcome::StoppedAnswering},
    };
    devicesim::SimulatedDevice &dev = addDevice(QStringLiteral("iphone-9.3.5"), false);
    const QString serial = serialOf(dev);
    writeMediaFile(dev, QStringLiteral("DCIM/100APPLE/IMG_0001.JPG"), QByteArray(3000, 'j'));
    const auto told = [this, &dev](const QString &name) {
        int n = 0;
        for (const Notification &note : recorder->all())
            n += note.name == name && (note.object.toString() == dev.udid() || note.name == DeviceNotification::LoadComplete);
        return n;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        recorder->clear();
        dev.controls().clearFaults();
        c.before(dev);
        dev.attach();
        switch (c.outcome) {
        case Outcome::Loads: {
            ASSERT_TRUE(QTest::qWaitFor([&] { return told(DeviceNotification::LoadComplete) == 1; }, kWaitMs));
            const std::shared_ptr<GRVIPod> ipod = pool->getIPodByKey(serial);
            ASSERT_TRUE(ipod);
            const std::optional<QList<AMFileEntity>> items = ipod->fileSystem().getItemInDirectory(
                QStringLiteral("/DCIM/100APPLE"));
            ASSERT_TRUE(items);
            EXPECT_EQ(items->size(), 1);
            EXPECT_EQ(ipod->fileSystem().reach(), DeviceReach::Answering);
            break;
        }
        case Outcome::StoppedAnswering:
            ASSERT_TRUE(QTest::qWaitFor([&] { return told(DeviceNotification::DeviceSilentAtConnect) == 1; }, kWaitMs));
            break;
        case Outcome::AskedToUnlock:
            ASSERT_TRUE(QTest::qWaitFor([&] { return told(DeviceNotification::DevicePwdProtected) == 1; }, kWaitMs));
            EXPECT_EQ(told(DeviceNotification::DeviceSilentAtConnect), 0);
            break;
        }
        QTest::qWait(100);
        if (c.outcome != Outcome::AskedToUnlock)
            EXPECT_EQ(told(DeviceNotification::DevicePwdProtected), 0) << recorder->names().join(QLatin1Char(' ')).toStdString();
        sim().requestLog().setSink({});
        sim().requestLog().setEnabled(false);
        dev.controls().clearFaults();
        dev.detach();
        ASSERT_TRUE(QTest::qWaitFor([&] { return watcher->isIdle() && pool->getConnectedDeviceCount() == 0; }, kWaitMs));
        ASSERT_TRUE(pool->waitUntilIdle(kWaitMs));
    }
}

// A phone busy or restarting at plug-in, at a step of the connect or of its device object's build:
// - busy while its identity is read, or while its device object reads its values, it holds one
//   answer (or two) past the limit: each read is asked again, as a whole, and the device loads
//   with the name and the system version it has, never as one without a name or with a library
//   "not supported";
// - its lockdown restarts at a step (the connection closes, usbmuxd lists it all along): the step
//   is asked again on a fresh connection, never taken for a lock nor for an unplug;
// - usbmuxd does not answer for the pair record once: the record is read again, never replaced
//   by a fresh pairing (which would ask the phone's user to trust this computer again);
// - frozen once the connect's file-service probe answered: told by name as one that stopped
//   answering, never listed, and loaded once it answers again, without a replug.
TEST_F(DevicePoolTest, APhoneBusyOrRestartingAtPlugInLoadsWithItsNameAndVersion)
{
    const ShortDeviceLimits shortLimits;
    const auto hold = 3 * ShortDeviceLimits::kNoAnswer;
    const QString whole = QStringLiteral(" GetValue - (all)");
    const QString name = QStringLiteral(" GetValue - DeviceName");
    // The first read of ProductVersion is the pairing check's.
    const QString version = QStringLiteral(" GetValue - ProductVersion");
    enum class Fault { None, FrozenAfterTheProbe, PairRecordUnanswered };
    const struct
    {
        const char *name;
        QList<HeldRequest> held;
        const char *closedAt = nullptr;   // the lockdown request whose connection closes
        Fault fault = Fault::None;
    } cases[] = {
        {"nothing held", {}},
        {"the identity's whole-domain read held", {{whole, 1}}},
        {"the identity's whole-domain read held, then its DeviceName", {{whole, 1}, {name, 1}}},
        {"the identity's whole-domain read held, then its ProductVersion", {{whole, 1}, {version, 2}}},
        {"the build's whole-domain read held, then its ProductVersion", {{whole, 2}, {version, 2}}},
        {"the connection closed at the pairing check", {}, "GetValue ProductVersion"},
        {"the connection closed at the session's start", {}, "StartSession"},
        {"the connection closed at the file service's start", {}, "StartService com.apple.afc"},
        {"the connection closed at the identity read", {}, "GetValue"},
        {"the pair record unanswered once", {}, nullptr, Fault::PairRecordUnanswered},
        {"frozen once the probe answered, thawed once told", {}, nullptr, Fault::FrozenAfterTheProbe},
    };
    devicesim::SimulatedDevice &dev = addDevice(QStringLiteral("iphone-9.3.5"), false);
    const QString serial = serialOf(dev);
    const QString deviceName = dev.value(QString(), QStringLiteral("DeviceName")).value_or(QVariant()).toString();
    const QString productVersion = dev.value(QString(), QStringLiteral("ProductVersion")).value_or(QVariant()).toString();
    ASSERT_FALSE(deviceName.isEmpty());
    ASSERT_FALSE(productVersion.isEmpty());
    const auto silentNotices = [this, &dev] {
        QList<Notification> out;
        for (const Notification &note : recorder->all())
            if (note.name == DeviceNotification::DeviceSilentAtConnect && note.object.toString() == dev.udid())
                out << note;
        return out;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        recorder->clear();
        sim().requestLog().clear();
        holdRequests(c.held, hold);
        if (c.closedAt)
            dev.controls().dropConnectionAt(QLatin1String(c.closedAt));
        if (c.fault == Fault::FrozenAfterTheProbe)
            dev.controls().freezeAfterAnswering(QStringLiteral("StartService"));
        const std::optional<QByteArray> pairRecord = sim().pairRecord(dev.udid());
        if (c.fault == Fault::PairRecordUnanswered) {
            ASSERT_TRUE(pairRecord);
            sim().leavePairRecordReadsUnanswered(1);
        }
        dev.attach();
        if (c.fault == Fault::FrozenAfterTheProbe) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return silentNotices().size() == 1; }, kWaitMs));
            EXPECT_EQ(silentNotices().first().userInfo.value(DeviceNotification::DeviceName).toString(), deviceName);
            EXPECT_TRUE(watcher->devices().isEmpty()) << "a device whose identity was not read is not listed";
            dev.controls().setFrozen(false);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return recorder->count(DeviceNotification::LoadComplete) == 1; }, kWaitMs))
            << recorder->names().join(QLatin1Char(' ')).toStdString();
        const std::shared_ptr<GRVIPod> ipod = pool->getIPodByKey(serial);
        ASSERT_TRUE(ipod);
        EXPECT_EQ(ipod->deviceHandle()->deviceName(), deviceName);
        EXPECT_EQ(ipod->deviceHandle()->productVersion(), productVersion);
        EXPECT_EQ(ipod->deviceInfo().deviceName(), deviceName);
        EXPECT_EQ(ipod->deviceInfo().productVersion(), productVersion);
        EXPECT_EQ(recorder->count(DeviceNotification::DevicePwdProtected), 0);
        EXPECT_EQ(silentNotices().size(), c.fault == Fault::FrozenAfterTheProbe ? 1 : 0);
        if (c.fault == Fault::PairRecordUnanswered) {
            EXPECT_EQ(sim().requestLog().lines().filter(QStringLiteral(" Pair host")), QStringList());
            EXPECT_EQ(sim().pairRecord(dev.udid()), pairRecord) << "the pairing the phone trusts stays";
        }
        sim().requestLog().setSink({});
        sim().requestLog().setEnabled(false);
        dev.controls().clearFaults();
        sim().leavePairRecordReadsUnanswered(0);
        dev.detach();
        ASSERT_TRUE(QTest::qWaitFor([&] { return watcher->isIdle() && pool->getConnectedDeviceCount() == 0; }, kWaitMs));
        ASSERT_TRUE(pool->waitUntilIdle(kWaitMs));
    }
}

// Quit while a busy phone's device object is built (one of its reads held, below the limit) waits
// for no device: the watcher's quit returns while the device still holds that answer.
TEST_F(DevicePoolTest, QuitDuringABusyBuildWaitsForNoDevice)
{
    struct Held
    {
        std::atomic<int> wholeReads{0};
        std::atomic<bool> holding{false};
        std::atomic<bool> answered{false};
    };
    auto held = std::make_shared<Held>();
    // The second whole-domain read is the build's (the first is the connect's identity read).
    sim().requestLog().setSink([held](const QString &line) {
        if (!line.contains(QStringLiteral(" GetValue - (all)")) || ++held->wholeReads != 2)
            return;
        held->holding = true;
        std::this_thread::sleep_for(std::chrono::seconds(4));
        held->answered = true;
    });
    sim().requestLog().setEnabled(true);
    addDevice(QStringLiteral("iphone-9.3.5"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return held->holding.load(); }, kWaitMs));
    watcher->applicationWillTerminate();
    EXPECT_FALSE(held->answered) << "quit waited for the busy device's build";
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder->count(DeviceNotification::LoadComplete) == 1; }, kWaitMs));
    sim().requestLog().setSink({});
    sim().requestLog().setEnabled(false);
}

TEST_F(DevicePoolTest, NamelessDeviceIsNeitherAnnouncedNorLoaded)
{
    devicesim::DeviceProfile profile = devicesim::profile(QStringLiteral("ipod-7.1.2"));
    profile.values.remove(QStringLiteral("DeviceName"));
    addDevice(profile);
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher->devices().size() == 1; }, kWaitMs));
    QCoreApplication::processEvents();
    ASSERT_TRUE(pool->waitUntilIdle(kWaitMs));
    EXPECT_TRUE(recorder->names().isEmpty());
    EXPECT_EQ(pool->getConnectedDeviceCount(), 0);
}

} // namespace
