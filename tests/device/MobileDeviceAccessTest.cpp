// The device watcher and the device connection against the simulated device.
#include "AMDevice.h"
#include "GRVBaseInfo.h"
#include "GRVDeviceBaseInfo.h"
#include "MobileDeviceAccess.h"
#include "NotificationCenter.h"

#include "DeviceSimFixture.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Drives the device watcher and the device object through attach, detach, locked devices, unplugs
// in mid-connect and direct connects. The fixture owns the notification center, a recording
// listener and the watcher; a typical test starts watching, changes the simulated device, then
// spins the event loop until the expected record is there and the watcher is idle. Connected
// devices arrive through the listener, locked ones through a posted notification whose UDID serves
// for the retry. The last tests use AMDevice directly, without subscribing, and one of them reads
// the simulator's request log to check the order of steps.
constexpr int kWaitMs = 60000;   // a bound for a loaded machine, not an expected time

// Both callbacks append to the one threads list, so its index follows the order of calls: with one
// attach and one detach, entry 0 belongs to the attach and entry 1 to the detach.
struct RecordingListener : MobileDeviceAccessListener {
    std::vector<std::shared_ptr<AMDevice>> connected;
    std::vector<std::shared_ptr<AMDevice>> disconnected;
    std::vector<QThread *> threads;

    void deviceConnected(const std::shared_ptr<AMDevice> &device) override
    {
        connected.push_back(device);
        threads.push_back(QThread::currentThread());
    }
    void deviceDisconnected(const std::shared_ptr<AMDevice> &device) override
    {
        disconnected.push_back(device);
        threads.push_back(QThread::currentThread());
    }
};

class MobileDeviceAccessTest : public devicesim::DeviceSimFixture
{
protected:
    void SetUp() override
    {
        DeviceSimFixture::SetUp();
        // The watcher is made here but not subscribed; a test can still add or lock devices before
        // startWatching.
        access = std::make_unique<MobileDeviceAccess>(center);
        // The observer writes into fixture members through this, which holds because center is
        // itself a member and cannot outlive the fixture object.
        center.addObserver(QStringLiteral("Device_Pwd_Protected"), [this](const Notification &n) {
            protectedObjects.push_back(n.object);
            protectedThreads.push_back(QThread::currentThread());
        });
    }
    void TearDown() override
    {
        // The watcher goes first, while the simulator it talks to is still up; the base TearDown
        // comes after it.
        access.reset();
        DeviceSimFixture::TearDown();
    }

    void startWatching()
    {
        ASSERT_TRUE(access->setListener(&listener));
        ASSERT_TRUE(access->isSubscribed());
    }
    bool waitIdle() { return QTest::qWaitFor([this] { return access->isIdle(); }, kWaitMs); }
    // The count is a lower bound, so that one connect too many ends the wait instead of running
    // into the time limit; tests check the exact size afterwards. Waiting for idle as well means
    // no connect is still under way when they look.
    bool waitConnected(std::size_t count)
    {
        return QTest::qWaitFor([&] { return listener.connected.size() >= count && access->isIdle(); }, kWaitMs);
    }

    static QThread *mainThread() { return QCoreApplication::instance()->thread(); }

    NotificationCenter center;
    RecordingListener listener;
    std::unique_ptr<MobileDeviceAccess> access;
    std::vector<QVariant> protectedObjects;
    std::vector<QThread *> protectedThreads;
};

// --- attach ------------------------------------------------------------------------------

class AttachTest : public MobileDeviceAccessTest, public ::testing::WithParamInterface<const char *>
{
};

// Runs once per device profile. Expected values come from the profile itself, not from constants,
// so a new profile needs only its name in the list below.
TEST_P(AttachTest, AttachIsReportedWithIdentityAndDiskFigures)
{
    const devicesim::DeviceProfile profile = devicesim::profile(QLatin1String(GetParam()));
    startWatching();
    devicesim::SimulatedDevice &dev = addDevice(profile);
    ASSERT_TRUE(waitConnected(1));
    ASSERT_EQ(listener.connected.size(), 1u);
    EXPECT_EQ(listener.threads.at(0), mainThread());
    // An unlocked device must not be announced as protected on the way to being connected.
    EXPECT_TRUE(protectedObjects.empty());

    const std::shared_ptr<AMDevice> device = listener.connected.at(0);
    const QVariantMap disk = profile.domains.value(QStringLiteral("com.apple.disk_usage"));
    EXPECT_EQ(device->getDeviceRet(), kAMDSuccess);
    EXPECT_EQ(device->deviceName(), profile.deviceName());
    EXPECT_EQ(device->serialNumber(), profile.values.value(QStringLiteral("SerialNumber")).toString());
    EXPECT_EQ(device->productType(), profile.productType());
    EXPECT_EQ(device->productVersion(), profile.productVersion());
    EXPECT_EQ(device->deviceClass(), profile.values.value(QStringLiteral("DeviceClass")).toString());
    EXPECT_EQ(device->udid(), dev.udid());
    EXPECT_EQ(device->totalDiskCapacity(), disk.value(QStringLiteral("TotalDiskCapacity")).toLongLong());
    EXPECT_EQ(device->totalDataAvailable(), disk.value(QStringLiteral("TotalDataAvailable")).toLongLong());
    // By the time the listener's device is looked at, the connect has closed its session and its
    // connection again; later reads open their own.
    EXPECT_FALSE(device->connected());
    EXPECT_FALSE(device->insession());
    EXPECT_FALSE(device->isWifiConnection());
    EXPECT_EQ(access->devices(), QList<std::shared_ptr<AMDevice>>{device});

    // The property record and the short entry built from it.
    GRVDeviceBaseInfo info(device);
    EXPECT_EQ(info.deviceName(), profile.deviceName());
    EXPECT_EQ(info.serialNumber(), device->serialNumber());
    EXPECT_EQ(info.family(), GRVDeviceBaseInfo::familyForProductType(profile.productType()));
    // The first 16 characters of the UDID in upper case: a UDID starting 0123456789abcdef01 gives
    // 0123456789ABCDEF.
    EXPECT_EQ(info.firewireID(), dev.udid().left(16).toUpper());
    EXPECT_EQ(info.serialNumberForHashing(), dev.udid());
    EXPECT_TRUE(info.airSync());
    EXPECT_EQ(info.timeZoneOffsetFromUTC(), 3600);
    EXPECT_EQ(info.totalDiskCapacity(), device->totalDiskCapacity());
    EXPECT_EQ(info.totalDataCapacity(), disk.value(QStringLiteral("TotalDataCapacity")).toLongLong());
    EXPECT_EQ(info.mobileApplicationUsage(), disk.value(QStringLiteral("MobileApplicationUsage")).toLongLong());
    EXPECT_TRUE(info.refreshDiskUsage());
    EXPECT_TRUE(info.isBarreyCharging());
    EXPECT_EQ(info.currentCapacity(), 87);

    // Changed after the record has already read its disk figures, so the next check passes only if
    // availableFreeSpace asks the device again.
    dev.setValue(QStringLiteral("com.apple.disk_usage"), QStringLiteral("TotalDataAvailable"),
                 QVariant::fromValue<quint64>(20971520));
    // The device now says 20971520 bytes and the record gives 10485760: the result is deliberately
    // not the raw figure, which is why it is not compared with the profile.
    EXPECT_EQ(info.availableFreeSpace(), 10485760);
    // Must come after the refreshing call: it returns the figure that call stored, without asking
    // the device.
    EXPECT_EQ(info.availableFreeSpaceWithOutRefresh(), 10485760);

    const std::shared_ptr<GRVBaseInfo> entry = GRVBaseInfo::fromDevice(*device);
    EXPECT_EQ(entry->uniqueKey, device->serialNumber());
    EXPECT_EQ(entry->deviceName, profile.deviceName());
    EXPECT_EQ(entry->allDiskCapacity, device->totalDiskCapacity());
    EXPECT_TRUE(entry->isLoaded);
    EXPECT_TRUE(entry->connectType.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Profiles, AttachTest,
                         ::testing::Values("iphone-9.3.5", "iphone-10.2", "iphone-12.4", "ipad-8.1.2", "ipod-7.1.2"));

TEST_F(MobileDeviceAccessTest, DetachIsReportedOnTheMainThread)
{
    startWatching();
    devicesim::SimulatedDevice &dev = addDevice();
    ASSERT_TRUE(waitConnected(1));
    dev.detach();
    // The listener is told through the event loop, so the detach cannot be checked right after the
    // call above.
    ASSERT_TRUE(QTest::qWaitFor([&] { return listener.disconnected.size() == 1; }, kWaitMs));
    // Compares pointers: the detach hands over the same object that the attach reported, so a
    // listener can find its own entry by identity.
    EXPECT_EQ(listener.disconnected.at(0), listener.connected.at(0));
    EXPECT_EQ(listener.threads.at(1), mainThread());
    EXPECT_FALSE(listener.disconnected.at(0)->isDevice(dev.udid()));   // it dropped its handle
    EXPECT_TRUE(access->devices().isEmpty());
    // Its values are gone quietly.
    EXPECT_FALSE(listener.disconnected.at(0)->deviceValueForKey(QStringLiteral("DeviceName")));
}

// --- locked and untrusted devices ----------------------------------------------------------

struct ProtectedCase {
    // The lock step puts the device in a state where the first connect fails, the unlock step
    // makes the retry succeed. An empty unlock means the failure does not last beyond the first
    // attempt.
    const char *name;
    std::function<void(devicesim::SimulatedDevice &)> lock;     // before the watcher starts
    std::function<void(devicesim::SimulatedDevice &)> unlock;   // before the retry
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// the struct; without it a failing case would be printed as raw bytes.
void PrintTo(const ProtectedCase &c, std::ostream *os)
{
    *os << c.name;
}

class ProtectedDeviceTest : public MobileDeviceAccessTest, public ::testing::WithParamInterface<ProtectedCase>
{
};

TEST_P(ProtectedDeviceTest, IsAnnouncedByUdidAndConnectsAfterTheRetry)
{
    devicesim::SimulatedDevice &dev = addDevice();
    // Locked before the watcher starts, so that its very first connect meets the failure.
    GetParam().lock(dev);
    startWatching();
    // Both conditions are needed: the notification shows that the failure was announced, idle
    // shows that the failed connect is over and the retry below starts from rest.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !protectedObjects.empty() && access->isIdle(); }, kWaitMs));
    ASSERT_EQ(protectedObjects.size(), 1u);
    // The object of the notification is the plain UDID, exactly what connectDevice takes for the
    // retry.
    EXPECT_EQ(protectedObjects.at(0), QVariant(dev.udid()));
    EXPECT_EQ(protectedThreads.at(0), mainThread());
    EXPECT_TRUE(listener.connected.empty());
    EXPECT_TRUE(access->devices().isEmpty());

    GetParam().unlock(dev);
    access->connectDevice(protectedObjects.at(0).toString());
    ASSERT_TRUE(waitConnected(1));
    EXPECT_EQ(listener.connected.size(), 1u);
    // Still the one entry from the first attempt: a retry that succeeds must not announce the
    // device as protected again.
    EXPECT_EQ(protectedObjects.size(), 1u);
    EXPECT_EQ(listener.connected.at(0)->deviceName(), dev.value({}, QStringLiteral("DeviceName"))->toString());

    // A second retry of a connected device connects nothing more.
    access->connectDevice(dev.udid());
    // Gives a wrongly started second connect the chance to deliver something before the checks.
    QCoreApplication::processEvents();
    EXPECT_TRUE(access->isIdle());
    EXPECT_EQ(access->devices().size(), 1);
}

// The number after the outcome says how many pairing attempts it holds for. With -1 it stays until
// the unlock step sets Trusted; with 1, as for Denied, the first attempt uses it up and the retry
// pairs with no unlock. LockedAtTheFileService lets pairing through and fails later, when the file
// service is started.
const ProtectedCase kProtectedCases[] = {
    {"Passcode", [](devicesim::SimulatedDevice &d) { d.controls().setPairingOutcome(devicesim::PairingOutcome::PasscodeSet, -1); },
     [](devicesim::SimulatedDevice &d) { d.controls().setPairingOutcome(devicesim::PairingOutcome::Trusted, 0); }},
    {"TrustPending", [](devicesim::SimulatedDevice &d) { d.controls().setPairingOutcome(devicesim::PairingOutcome::TrustPending, -1); },
     [](devicesim::SimulatedDevice &d) { d.controls().setPairingOutcome(devicesim::PairingOutcome::Trusted, 0); }},
    {"Denied", [](devicesim::SimulatedDevice &d) { d.controls().setPairingOutcome(devicesim::PairingOutcome::Denied, 1); },
     [](devicesim::SimulatedDevice &) {}},
    {"LockedAtTheFileService",
     [](devicesim::SimulatedDevice &d) { d.controls().refuseService(QStringLiteral("com.apple.afc"), QStringLiteral("PasswordProtected")); },
     [](devicesim::SimulatedDevice &d) { d.controls().allowService(QStringLiteral("com.apple.afc")); }},
    {"TrustRevoked",
     [](devicesim::SimulatedDevice &d) {
         // Trust can be revoked only where it was given, so this case pairs first and disconnects
         // before the watcher makes its own connection.
         const AMDeviceRef ref(d.udid());
         ASSERT_TRUE(AMDeviceConnect(ref).ok());
         ASSERT_TRUE(AMDevicePair(ref).ok());
         ASSERT_TRUE(AMDeviceDisconnect(ref).ok());
         d.controls().revokeTrust();
     },
     [](devicesim::SimulatedDevice &) {}},
};

// The generated test names use the case names, which therefore must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Outcomes, ProtectedDeviceTest, ::testing::ValuesIn(kProtectedCases),
                         [](const ::testing::TestParamInfo<ProtectedCase> &info) { return std::string(info.param.name); });

// --- unplug during a connect ----------------------------------------------------------------

// Where in the connect the device is unplugged: after the first device request whose log
// line starts with this text (empty: at once).
class UnplugTest : public MobileDeviceAccessTest, public ::testing::WithParamInterface<const char *>
{
};

// For each point the connect is cut off, then checked from both sides: nothing reported by the
// watcher, no connection left at the simulator. A second attach proves that the aborted one does
// not block the device.
TEST_P(UnplugTest, UnplugDuringTheConnectLeavesNothingBehind)
{
    startWatching();
    // Only the watcher's own listening connection is open at the simulated usbmuxd.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim().activeConnectionCount() == 1; }, kWaitMs));
    // Switched on before the device exists, so that the first request of the connect is already in
    // the log.
    sim().requestLog().setEnabled(true);
    // The false keeps the device unplugged, which leaves time to set the throttle; attached at
    // once, it could be through the connect before the delay applies.
    devicesim::SimulatedDevice &dev = addDevice(QStringLiteral("iphone-9.3.5"), false);
    dev.controls().setThrottle(0, 100ms);   // every device request now takes a while
    dev.attach();
    const QString point = QLatin1String(GetParam());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Idle means that the connect has not begun or is already over, and an unplug would
            // then miss it. If the point never turns up, the wait fails and prints the log.
            if (access->isIdle())
                return false;
            if (point.isEmpty())
                return true;
            // Kept in a local so that begin and end belong to one list while the device goes on
            // adding lines.
            const QStringList lines = sim().requestLog().lines();
            return std::any_of(lines.begin(), lines.end(), [&](const QString &l) { return l.contains(point); });
        },
        kWaitMs))
        << sim().requestLog().lines().join(QLatin1Char('\n')).toStdString();
    dev.detach();
    ASSERT_TRUE(waitIdle());

    // The listener hears of neither a connect nor a disconnect: a device that was never reported
    // as connected is not reported as gone either.
    EXPECT_TRUE(listener.connected.empty());
    EXPECT_TRUE(listener.disconnected.empty());
    // A connect that fails because the device left must not be taken for a locked device, or the
    // user would be asked to unlock something that is not there.
    EXPECT_TRUE(protectedObjects.empty());
    EXPECT_TRUE(access->devices().isEmpty());
    // No tunnel of ours is left open on the device side.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sim().activeConnectionCount() == 1; }, kWaitMs))
        << sim().activeConnectionCount() << " connections";

    // Plugged in again, it connects once.
    dev.controls().clearFaults();
    // The delay was lifted just before, so this connect runs at full speed.
    dev.attach();
    ASSERT_TRUE(waitConnected(1));
    EXPECT_EQ(listener.connected.size(), 1u);
    EXPECT_EQ(access->devices().size(), 1);
}

// The points follow the connect from its start through pairing, session and file service to the
// reading of values, so a cleanup missing at one stage fails under its own name.
INSTANTIATE_TEST_SUITE_P(DetachPoints, UnplugTest,
                         ::testing::Values("", "GetValue - DevicePublicKey", "Pair host", "StartSession", "StartService com.apple.afc",
                                           "GetValue - (all)", "GetValue com.apple.disk_usage"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             // Test names allow only letters, digits and underscores, so the other
                             // characters in these points are replaced: "GetValue - (all)" becomes
                             // GetValue____all_. The empty point would give an empty name, hence
                             // AtOnce.
                             const QByteArray name = QByteArray(info.param).replace(' ', '_').replace('.', '_').replace('-', '_').replace('(', '_').replace(')', '_');
                             return name.isEmpty() ? std::string("AtOnce") : name.toStdString();
                         });

// Here the device is back before the aborted connect has been waited for, so the result of the old
// attach and that of the new one can overlap.
TEST_F(MobileDeviceAccessTest, UnplugAndReplugDuringTheConnectConnectsTheNewAttachOnly)
{
    startWatching();
    devicesim::SimulatedDevice &dev = addDevice(QStringLiteral("iphone-9.3.5"), false);
    dev.controls().setThrottle(0, 100ms);
    dev.attach();
    // Makes sure the first connect is really running; a detach before that would leave nothing to
    // abort.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !access->isIdle(); }, kWaitMs));
    dev.detach();
    // Cleared between detach and attach, so that the new connect is not slowed down like the old
    // one.
    dev.controls().clearFaults();
    dev.attach();
    ASSERT_TRUE(waitConnected(1));
    // Exactly one: two entries would mean that the connect of the old attach was reported as well.
    EXPECT_EQ(listener.connected.size(), 1u);
    EXPECT_TRUE(protectedObjects.empty());
    EXPECT_EQ(access->devices().size(), 1);
    EXPECT_EQ(listener.connected.at(0)->getDeviceRet(), kAMDSuccess);
}

// --- several devices ---------------------------------------------------------------------------

TEST_F(MobileDeviceAccessTest, TwoDevicesAreKeptApart)
{
    startWatching();
    devicesim::SimulatedDevice &phone = addDevice(QStringLiteral("iphone-9.3.5"));
    devicesim::SimulatedDevice &pad = addDevice(QStringLiteral("ipad-8.1.2"));
    ASSERT_TRUE(waitConnected(2));
    ASSERT_EQ(listener.connected.size(), 2u);

    std::shared_ptr<AMDevice> phoneDevice;
    std::shared_ptr<AMDevice> padDevice;
    // The order in which the two connects finish is left open, so the objects are told apart by
    // UDID and not by their place in the list.
    for (const std::shared_ptr<AMDevice> &device : listener.connected)
        (device->udid() == phone.udid() ? phoneDevice : padDevice) = device;
    // If both entries carried the same UDID, one pointer would stay null and the test stops here.
    ASSERT_TRUE(phoneDevice && padDevice);
    EXPECT_EQ(padDevice->udid(), pad.udid());
    EXPECT_EQ(phoneDevice->deviceName(), QStringLiteral("Corvo iPhone"));
    EXPECT_EQ(padDevice->deviceName(), QStringLiteral("Corvo iPad"));
    EXPECT_NE(phoneDevice->serialNumber(), padDevice->serialNumber());
    EXPECT_EQ(GRVDeviceBaseInfo(padDevice).family(), 4002);

    pad.detach();
    ASSERT_TRUE(QTest::qWaitFor([&] { return listener.disconnected.size() == 1; }, kWaitMs));
    EXPECT_EQ(listener.disconnected.at(0), padDevice);
    EXPECT_EQ(access->devices(), QList<std::shared_ptr<AMDevice>>{phoneDevice});
    // A live read, not a stored name: it shows that unplugging the other device did not disturb
    // access to this one.
    EXPECT_EQ(AMDevice::textValue(phoneDevice->deviceValueForKey(QStringLiteral("DeviceName"))),
              QStringLiteral("Corvo iPhone"));
}

// --- listener and subscription ---------------------------------------------------------------

TEST_F(MobileDeviceAccessTest, SecondListenerReplacesTheFirstWithoutSubscribingAgain)
{
    RecordingListener second;
    startWatching();
    ASSERT_TRUE(access->setListener(&second));
    EXPECT_TRUE(access->isSubscribed());
    // Added only after the listener was replaced, so that its attach can go to the second listener
    // alone.
    addDevice();
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.connected.size() == 1 && access->isIdle(); }, kWaitMs));
    EXPECT_TRUE(listener.connected.empty());

    // Stopped while second is still alive: the local is destroyed at the end of this body, before
    // TearDown ends the watcher.
    EXPECT_TRUE(access->stopListener());
    EXPECT_FALSE(access->isSubscribed());
}

TEST_F(MobileDeviceAccessTest, RetryOfADeviceThatIsNotAttachedDoesNothing)
{
    startWatching();
    access->connectDevice(QStringLiteral("0000000000000000000000000000000000000000"));
    // Checked straight after the call, with no event loop in between: a connect that had been
    // started would still show as not idle.
    EXPECT_TRUE(access->isIdle());
    EXPECT_TRUE(protectedObjects.empty());
}

TEST_F(MobileDeviceAccessTest, WaitForConnectionIsBounded)
{
    // Before startWatching there is no subscription to wait for, so the answer is false rather
    // than a wait without end.
    EXPECT_FALSE(access->waitForConnection(10));   // not subscribed
    startWatching();
    addDevice();
    EXPECT_TRUE(access->waitForConnection(kWaitMs));
    // The listener has its own wait, since a true result above is not taken as proof that the
    // callback has already run.
    ASSERT_TRUE(waitConnected(1));
}

// --- the device object on its own ----------------------------------------------------------------

TEST_F(MobileDeviceAccessTest, DeviceThatRefusesTheConnectionGivesNothing)
{
    const std::shared_ptr<AMDevice> gone =
        AMDevice::deviceFrom(AMDeviceRef(QStringLiteral("0000000000000000000000000000000000000000")));
    // A refused connection still yields an object that carries its status, and its getters answer
    // with empty values. A failed pairing or a timeout, in the tests below, gives a null pointer
    // and an error text instead.
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->getDeviceRet(), kAMDDeviceGoneError);
    EXPECT_TRUE(gone->deviceName().isEmpty());
    EXPECT_TRUE(gone->getDeviceInfo().isEmpty());
    EXPECT_FALSE(gone->startService(QStringLiteral("com.apple.afc")).isValid());
}

TEST_F(MobileDeviceAccessTest, HungDeviceEndsTheConnectInsteadOfWaitingForever)
{
    devicesim::SimulatedDevice &dev = addDevice();
    dev.controls().setThrottle(0, 60s);   // answers far later than any wait of ours
    QString error;
    EXPECT_FALSE(AMDevice::deviceFrom(AMDeviceRef(dev.udid()), &error));
    // Each reply is waited for a bounded time; the first step that runs out fails the connect.
    EXPECT_TRUE(error.endsWith(QLatin1String(" failed: e8000007"))) << error.toStdString();
}

TEST_F(MobileDeviceAccessTest, ConnectSequenceOrder)
{
    // What the device sees of one connect: the lockdown requests in order, with the pairing
    // only when this host has none yet; the device is left without a session.
    const auto sequence = [this] {
        // Walks the log in order and keeps only the known steps. ValidatePair is looked for
        // although neither expected list has it, so that such a request would show up as an extra
        // step.
        QStringList steps;
        for (const QString &line : sim().requestLog().lines()) {
            for (const char *step : {"Pair host", "ValidatePair", "StartSession", "StartService com.apple.afc", "StopSession"}) {
                if (line.contains(QLatin1String(step)))
                    steps << QLatin1String(step);
            }
        }
        return steps;
    };
    devicesim::SimulatedDevice &dev = addDevice();
    // Requests are kept only from here on, so the lists below hold just what
    // checkDeviceConnectStatus causes.
    sim().requestLog().setEnabled(true);
    AMDevice neverPaired{AMDeviceRef(dev.udid())};
    EXPECT_EQ(neverPaired.checkDeviceConnectStatus(), kAMDSuccess);
    EXPECT_EQ(sequence(), (QStringList{"Pair host", "StartSession", "StartService com.apple.afc", "StopSession"}));
    EXPECT_FALSE(neverPaired.connected());
    EXPECT_FALSE(neverPaired.insession());

    // Without this the first object's four steps would still stand in front of the second one's.
    sim().requestLog().clear();
    // A new object for the same device: that it skips "Pair host" shows that the pairing outlives
    // the AMDevice that made it.
    AMDevice trusted{AMDeviceRef(dev.udid())};
    EXPECT_EQ(trusted.checkDeviceConnectStatus(), kAMDSuccess);
    EXPECT_EQ(sequence(), (QStringList{"StartSession", "StartService com.apple.afc", "StopSession"}));
}

// Each failure is checked in all the places a caller can look: the returned status, the stored
// one, the passcode flag and the error text. Only the denied case leaves the flag false, since a
// passcode would not help there.
TEST_F(MobileDeviceAccessTest, LockedDeviceIsDisconnectedAndMarked)
{
    const struct {
        devicesim::PairingOutcome outcome;
        AMDStatus status;
        bool needsPasscode;
        const char *error;
    } cases[] = {
        {devicesim::PairingOutcome::PasscodeSet, kAMDPasswordProtectedError, true, "AMDevicePair failed: e800001a"},
        {devicesim::PairingOutcome::TrustPending, kAMDTrustPendingError, true, "AMDevicePair failed: e800001c"},
        {devicesim::PairingOutcome::Denied, kAMDUserDeniedPairingError, false, "AMDevicePair failed: e8000006"},
    };
    devicesim::SimulatedDevice &dev = addDevice();
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.outcome));
        // Holds for one attempt, which the check below uses up, so each case sets its own outcome
        // afresh.
        dev.controls().setPairingOutcome(c.outcome, 1);
        // A new object per case, so that no status or error text is carried over from the case
        // before.
        AMDevice device{AMDeviceRef(dev.udid())};
        EXPECT_EQ(device.checkDeviceConnectStatus(), c.status);
        EXPECT_EQ(device.getDeviceRet(), c.status);
        EXPECT_EQ(device.isNeedInputPassCode(), c.needsPasscode);
        EXPECT_EQ(device.lasterror(), QLatin1String(c.error));
        EXPECT_FALSE(device.connected());
        EXPECT_FALSE(device.insession());
    }
}

TEST_F(MobileDeviceAccessTest, ValueReadInsideAnOpenBracketOpensNothing)
{
    devicesim::SimulatedDevice &dev = addDevice();
    // One attempt only: the first deviceFrom fails on it and the second, with no change to the
    // device, succeeds.
    dev.controls().setPairingOutcome(devicesim::PairingOutcome::PasscodeSet, 1);
    QString error;
    EXPECT_FALSE(AMDevice::deviceFrom(AMDeviceRef(dev.udid()), &error));
    EXPECT_EQ(error, QStringLiteral("AMDevicePair failed: e800001a"));

    const std::shared_ptr<AMDevice> device = AMDevice::deviceFrom(AMDeviceRef(dev.udid()));
    ASSERT_TRUE(device);
    EXPECT_TRUE(device->lasterror().isEmpty());
    // The bracket is opened from the outside in, connection and then session, and closed in
    // reverse order further down.
    ASSERT_TRUE(device->deviceConnect());
    ASSERT_TRUE(device->startSession());
    EXPECT_EQ(AMDevice::textValue(device->deviceValueForKey(QStringLiteral("ProductType"))), QStringLiteral("iPhone7,2"));
    // The read found an open connection and session, used them and left them open; closing them
    // here would break the caller's following steps.
    EXPECT_TRUE(device->connected());
    EXPECT_TRUE(device->insession());
    EXPECT_TRUE(device->startService(QStringLiteral("com.apple.afc")).isValid());
    // Starting a service inside the bracket must not end the session either.
    EXPECT_TRUE(device->insession());
    EXPECT_TRUE(device->stopSession());
    EXPECT_TRUE(device->deviceDisconnect());

    // Called with no bracket open: it opens what it needs and closes it again, as the connected
    // check at the end of this block shows.
    const QVariantMap info = device->getDeviceInfo();
    EXPECT_EQ(info.value(QStringLiteral("DeviceName")).toString(), device->deviceName());
    EXPECT_EQ(info.value(QStringLiteral("FirewireID")).toString(), dev.udid().left(16).toUpper());
    EXPECT_EQ(info.value(QStringLiteral("AirSync")), QVariant(true));
    EXPECT_FALSE(info.contains(QStringLiteral("PhoneNumber")));   // the device does not give it
    EXPECT_FALSE(device->connected());

    EXPECT_TRUE(device->reDeviceName(QStringLiteral("New name")));
    // Read from the simulated device itself, so the new name has really been written and is not
    // just remembered by the object.
    EXPECT_EQ(dev.value({}, QStringLiteral("DeviceName")), QVariant(QStringLiteral("New name")));
}

} // namespace
