// The device calls against the simulated device.
#include "MobileDevice.h"

#include "DeviceSimFixture.h"

#include "AFCConnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

// The platform's own tests read the library's service descriptor.
#include <libimobiledevice/lockdown.h>

#include <functional>
#include <vector>

namespace {

// Runs the device calls and the file service against a simulated device, from connecting and
// pairing through sessions and services to disconnecting. A test adds its devices to the
// simulator, makes an AMDeviceRef from the udid and goes through the calls in that order. The
// simulator's controls bring about refusals, delays, lost trust and freezes while a connection is
// open. Results are judged by the returned status and, for some calls, by what the simulator holds
// or logged.
constexpr int kWaitMs = 60000;   // a bound for a loaded machine, not an expected time

class MobileDeviceSimTest : public devicesim::DeviceSimFixture
{
protected:
    // Connects and pairs a fresh device.
    AMDeviceRef pairedDevice(devicesim::SimulatedDevice &dev)
    {
        AMDeviceRef device(dev.udid());
        // EXPECT, since the method returns a value: a failure is reported and the handle returned
        // all the same. It comes back connected and paired, without a session.
        EXPECT_TRUE(AMDeviceConnect(device).ok());
        EXPECT_TRUE(AMDevicePair(device).ok());
        return device;
    }
};

TEST_F(MobileDeviceSimTest, SubscriptionReportsAttachAndDetachOnTheMainThread)
{
    // Declared before the subscription, so they outlive it: the callback writes to them by
    // reference.
    std::vector<AMDeviceNotificationInfo> events;
    std::vector<QThread *> threads;
    AMDeviceNotificationRef subscription;
    ASSERT_TRUE(AMDeviceNotificationSubscribe(
                    [&](const AMDeviceNotificationInfo &info) {
                        events.push_back(info);
                        threads.push_back(QThread::currentThread());
                    },
                    subscription)
                    .ok());

    devicesim::SimulatedDevice &dev = addDevice(QStringLiteral("iphone-9.3.5"));
    // qWaitFor runs the event loop while it waits, so that what is posted to the main thread can
    // arrive.
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() >= 1; }, kWaitMs));
    EXPECT_EQ(events[0].message, AMDeviceNotificationMessage::Attached);
    EXPECT_EQ(events[0].device.udid(), dev.udid());
    EXPECT_EQ(AMDeviceGetInterfaceType(events[0].device), AMDInterfaceType::USB);
    EXPECT_EQ(AMDeviceCopyDeviceIdentifier(events[0].device), dev.udid());

    dev.detach();
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() >= 2; }, kWaitMs));
    EXPECT_EQ(events[1].message, AMDeviceNotificationMessage::Detached);
    // The detach must carry a handle equal to the one from the attach, so a subscriber can match
    // the two.
    EXPECT_EQ(events[1].device, events[0].device);
    for (QThread *thread : threads)
        EXPECT_EQ(thread, QCoreApplication::instance()->thread());

    // After unsubscribing nothing more arrives: a second subscription sees the next attach
    // while the first stays silent.
    ASSERT_TRUE(AMDeviceNotificationUnsubscribe(subscription).ok());
    // Unsubscribing also empties the caller's reference.
    EXPECT_FALSE(subscription);
    int laterEvents = 0;
    AMDeviceNotificationRef second;
    ASSERT_TRUE(AMDeviceNotificationSubscribe([&](const AMDeviceNotificationInfo &) { ++laterEvents; }, second).ok());
    dev.attach();
    ASSERT_TRUE(QTest::qWaitFor([&] { return laterEvents >= 1; }, kWaitMs));
    // The second subscription has seen the attach; whatever is still queued for the first is run
    // now, so that a stray event would show in the count below.
    QCoreApplication::processEvents();
    // Still the one attach and the one detach from before the unsubscribe.
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(MobileDeviceSimTest, PairingOutcomesBecomeStatuses)
{
    const struct {
        devicesim::PairingOutcome outcome;
        AMDStatus status;
        bool pairedAfter;
    } cases[] = {
        {devicesim::PairingOutcome::PasscodeSet, kAMDPasswordProtectedError, false},
        {devicesim::PairingOutcome::TrustPending, kAMDTrustPendingError, false},
        {devicesim::PairingOutcome::Denied, kAMDUserDeniedPairingError, false},
        {devicesim::PairingOutcome::Trusted, kAMDSuccess, true},
    };
    // One device serves all the cases, so each has to undo its pairing at the end.
    devicesim::SimulatedDevice &dev = addDevice();
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.outcome));
        dev.controls().setPairingOutcome(c.outcome, 1);
        AMDeviceRef device(dev.udid());
        ASSERT_TRUE(AMDeviceConnect(device).ok());
        // Holds for each case only because the one before removed its pair record.
        EXPECT_FALSE(AMDeviceIsPaired(device));
        const AMDResult result = AMDevicePair(device);
        EXPECT_EQ(result.status, c.status);
        // The result names the device also when pairing was refused.
        EXPECT_EQ(result.udid, dev.udid());
        EXPECT_EQ(AMDeviceIsPaired(device), c.pairedAfter);
        EXPECT_TRUE(AMDeviceDisconnect(device).ok());
        // Without this the pairing left by a trusted case would carry over to the next one.
        sim().removePairRecord(dev.udid());
    }
}

// On a busy host a refusal can take longer than a silent device's mark: it is still the
// device's answer, and the device still answers afterwards.
TEST_F(MobileDeviceSimTest, ALateRefusalIsARefusalNotASilentDevice)
{
    devicesim::SimulatedDevice &dev = addDevice();
    dev.controls().setPairingOutcome(devicesim::PairingOutcome::PasscodeSet, 1);
    AMDeviceRef device(dev.udid());
    ASSERT_TRUE(AMDeviceConnect(device).ok());
    // Set only after the connect, so that it is the pairing that is slow: 5.5 s are added, with no
    // limit on the data rate.
    dev.controls().setThrottle(0, std::chrono::milliseconds(5500));
    EXPECT_EQ(AMDevicePair(device).status, kAMDPasswordProtectedError);
    // Lifted before the second attempt, which then shows that the late answer did not leave the
    // device counted as silent.
    dev.controls().setThrottle(0);
    EXPECT_TRUE(AMDevicePair(device).ok());
}

// Goes through one session from start to end: values read, missing and written, a service started,
// others refused, then the calls that come too late.
TEST_F(MobileDeviceSimTest, SessionValuesAndServices)
{
    devicesim::SimulatedDevice &dev = addDevice(QStringLiteral("ipad-8.1.2"));
    const AMDeviceRef device = pairedDevice(dev);
    ASSERT_TRUE(AMDeviceValidatePairing(device).ok());
    ASSERT_TRUE(AMDeviceStartSession(device).ok());

    EXPECT_EQ(AMDeviceCopyValue(device, {}, QStringLiteral("DeviceName")), QVariant(QStringLiteral("Corvo iPad")));
    // Asked for without a key, the domain comes back whole, as a map.
    const std::optional<QVariant> disk = AMDeviceCopyValue(device, QStringLiteral("com.apple.disk_usage"), {});
    ASSERT_TRUE(disk);
    // 32 GB in decimal units is 32,000,000,000, more than 32 bits hold, hence the LL on the first
    // factor.
    EXPECT_EQ(disk->toMap().value(QStringLiteral("TotalDiskCapacity")).toLongLong(), 32LL * 1000 * 1000 * 1000);

    // A value the device does not have gives an empty optional, and its own status tells it from a
    // call that failed.
    dev.removeValue({}, QStringLiteral("PhoneNumber"));
    AMDResult missing;
    EXPECT_FALSE(AMDeviceCopyValue(device, {}, QStringLiteral("PhoneNumber"), &missing));
    EXPECT_EQ(missing.status, kAMDMissingValueError);

    EXPECT_TRUE(AMDeviceSetValue(device, {}, QStringLiteral("DeviceName"), QStringLiteral("Renamed")).ok());
    // Read from the simulator and not through the call under test, so that the write is known to
    // have reached the device.
    EXPECT_EQ(dev.value({}, QStringLiteral("DeviceName")), QVariant(QStringLiteral("Renamed")));

    const AMServiceRef afc = AMDeviceStartService(device, QStringLiteral("com.apple.afc"));
    ASSERT_TRUE(afc.isValid()) << afc.result().errorText().toStdString();
    EXPECT_GT(afc.descriptor()->port, 0);

    // A locked device keeps a status of its own, as the user can do something about it; the other
    // two refusals become one general service failure.
    const struct {
        const char *refusal;
        AMDStatus status;
    } refusals[] = {
        {"PasswordProtected", kAMDPasswordProtectedError},
        {"InvalidService", kAMDServiceFailedError},
        {"ServiceProhibited", kAMDServiceFailedError},
    };
    for (const auto &r : refusals) {
        SCOPED_TRACE(r.refusal);
        dev.controls().refuseService(QStringLiteral("com.apple.mobile.notification_proxy"), QLatin1String(r.refusal));
        const AMServiceRef refused = AMDeviceStartService(device, QStringLiteral("com.apple.mobile.notification_proxy"));
        // A refused start still returns a reference: it is not valid, but it carries the status.
        EXPECT_FALSE(refused.isValid());
        EXPECT_EQ(refused.result().status, r.status);
    }

    EXPECT_TRUE(AMDeviceStopSession(device).ok());
    // A second stop is told as inactive and does not pass as a success.
    EXPECT_EQ(AMDeviceStopSession(device).status, kAMDSessionInactiveError);
    EXPECT_TRUE(AMDeviceDisconnect(device).ok());
    // After the disconnect a session cannot be started on the same handle without connecting
    // again.
    EXPECT_EQ(AMDeviceStartSession(device).status, kAMDNotConnectedError);
}

TEST_F(MobileDeviceSimTest, StartedServiceOutlivesTheDisconnect)
{
    devicesim::SimulatedDevice &dev = addDevice();
    const AMDeviceRef device = pairedDevice(dev);
    ASSERT_TRUE(AMDeviceStartSession(device).ok());
    const AMServiceRef service = AMDeviceStartService(device, QStringLiteral("com.apple.afc"));
    ASSERT_TRUE(service.isValid());
    // The session and the connection both end before the service is first used, so nothing below
    // can lean on them.
    ASSERT_TRUE(AMDeviceStopSession(device).ok());
    ASSERT_TRUE(AMDeviceDisconnect(device).ok());

    // A file-service client made from the ref works through the device handle it kept.
    auto connection = AFCConnection::AFCConnectionOpen(service.device(), service.descriptor());
    ASSERT_TRUE(connection.ok());
    // Opening the connection alone might not need the device to answer; asking for its information
    // takes a full exchange.
    const auto info = connection.value->AFCDeviceInfoOpen();
    ASSERT_TRUE(info.ok());
    EXPECT_FALSE(info.value.isEmpty());
}

TEST_F(MobileDeviceSimTest, RevokedTrustAsksForANewPairing)
{
    devicesim::SimulatedDevice &dev = addDevice();
    {
        // The inner scope lets go of this handle, so the one made below starts with nothing but
        // the stored pair record.
        const AMDeviceRef device = pairedDevice(dev);
        ASSERT_TRUE(AMDeviceDisconnect(device).ok());
    }
    dev.controls().revokeTrust();

    const AMDeviceRef device(dev.udid());
    ASSERT_TRUE(AMDeviceConnect(device).ok());
    // Trust was withdrawn on the device only; the record on this side still exists, so the device
    // looks paired until a session is tried.
    ASSERT_TRUE(AMDeviceIsPaired(device));
    // Starting the session is what finds the trust gone: it reports that trust is pending and
    // drops the record.
    EXPECT_EQ(AMDeviceStartSession(device).status, kAMDTrustPendingError);
    // The stale pair record is gone, so the next connect pairs afresh.
    EXPECT_FALSE(AMDeviceIsPaired(device));
    EXPECT_TRUE(AMDevicePair(device).ok());
    EXPECT_TRUE(AMDeviceStartSession(device).ok());
    EXPECT_TRUE(AMDeviceDisconnect(device).ok());
}

// A connected device with a session, its file service and a photo open on it.
struct OpenDevice {
    // Members are destroyed in reverse order: the photo before the connection it is open on, and
    // that before the device.
    AMDeviceRef device;
    std::shared_ptr<AFCConnection> afc;
    AFCFileRef photo;
};

// A device that stops answering costs one short wait, whichever quick call finds it; every
// later call, on lockdown or the file service, fails at once.
TEST_F(MobileDeviceSimTest, AFrozenDeviceCostsOneShortWait)
{
    constexpr qint64 kShortWaitMs = 15000;   // the limit is a few seconds; the library's own, 30 s
    const struct {
        const char *name;
        // Run twice per case, once while the device answers and once while it is frozen; true
        // means the call succeeded.
        std::function<bool(OpenDevice &)> call;
    } cases[] = {
        {"lockdown value", [](OpenDevice &d) { return AMDeviceCopyValue(d.device, {}, QStringLiteral("DeviceName")).has_value(); }},
        {"lockdown value written",
         [](OpenDevice &d) { return AMDeviceSetValue(d.device, {}, QStringLiteral("DeviceName"), QStringLiteral("Renamed")).ok(); }},
        {"file information", [](OpenDevice &d) { return d.afc->AFCFileInfoOpen(QStringLiteral("/DCIM/a.JPG")).ok(); }},
        {"folder listing", [](OpenDevice &d) { return d.afc->AFCDirectoryOpen(QStringLiteral("/DCIM")).ok(); }},
        {"file open", [](OpenDevice &d) { return d.afc->AFCFileRefOpen(QStringLiteral("/DCIM/a.JPG"), AFCFileMode::Read).ok(); }},
        {"file close", [](OpenDevice &d) { return d.photo.AFCFileRefClose().ok(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new device for each case, so that one counted silent in an earlier case has no effect
        // on the next.
        devicesim::SimulatedDevice &dev = addDevice();
        sim().presetPairing(dev.udid());
        writeMediaFile(dev, QStringLiteral("DCIM/a.JPG"), QByteArray(5000, 'a'));
        OpenDevice d{AMDeviceRef(dev.udid()), nullptr, {}};
        ASSERT_TRUE(AMDeviceConnect(d.device).ok());
        ASSERT_TRUE(AMDeviceStartSession(d.device).ok());
        auto afc = AFCConnection::AFCConnectionOpen(AMDeviceStartService(d.device, QStringLiteral("com.apple.afc")));
        ASSERT_TRUE(afc.ok());
        d.afc = afc.value;
        const auto openPhoto = [&d] {
            auto photo = d.afc->AFCFileRefOpen(QStringLiteral("/DCIM/a.JPG"), AFCFileMode::Read);
            ASSERT_TRUE(photo.ok());
            d.photo = std::move(photo.value);
        };
        openPhoto();
        // The call must work first; otherwise its failure below would say nothing about the
        // freeze.
        ASSERT_TRUE(c.call(d));
        // The file-close case has just used up the photo, so it is opened again and each case
        // meets the freeze with a file open.
        openPhoto();

        // Frozen only now, so that the setup gets its answers and the call below is the first to
        // find the silence.
        dev.controls().setFrozen(true);
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(c.call(d));
        EXPECT_LT(timer.elapsed(), kShortWaitMs);

        // The log is switched on after the call that waited, so it holds only what the later calls
        // send.
        sim().requestLog().setEnabled(true);
        timer.restart();
        AMDResult value;
        // The device was found silent by one call, perhaps on the other service; lockdown and the
        // file service must both know it.
        EXPECT_FALSE(AMDeviceCopyValue(d.device, {}, QStringLiteral("DeviceName"), &value));
        EXPECT_EQ(value.status, kAMDTimeoutError);
        EXPECT_EQ(d.afc->AFCFileInfoOpen(QStringLiteral("/DCIM/a.JPG")).status, AFCStatus::TimedOut);
        EXPECT_EQ(d.afc->AFCDirectoryOpen(QStringLiteral("/DCIM")).status, AFCStatus::TimedOut);
        EXPECT_LT(timer.elapsed(), kShortWaitMs);
        // An empty log is the real proof: the later calls failed without asking the device, where
        // the time alone would allow for a short wait.
        EXPECT_TRUE(sim().requestLog().lines().isEmpty()) << sim().requestLog().lines().join(QLatin1Char('\n')).toStdString();
        sim().requestLog().setEnabled(false);

        // The device answers again before anything is closed, and then the photo, the connection
        // and the device go in that order.
        dev.controls().setFrozen(false);
        d.photo = {};
        d.afc.reset();
        EXPECT_TRUE(AMDeviceDisconnect(d.device).ok());
    }
}

// A read of much data on a slow link takes longer than a quick call may: it is not cut short,
// and the device still counts as answering.
TEST_F(MobileDeviceSimTest, ABigReadOnASlowLinkTakesAsLongAsItNeeds)
{
    devicesim::SimulatedDevice &dev = addDevice();
    sim().presetPairing(dev.udid());
    const QByteArray photo(3 * 1000 * 1000, 'p');
    writeMediaFile(dev, QStringLiteral("DCIM/big.JPG"), photo);
    const AMDeviceRef device(dev.udid());
    ASSERT_TRUE(AMDeviceConnect(device).ok());
    ASSERT_TRUE(AMDeviceStartSession(device).ok());
    auto afc = AFCConnection::AFCConnectionOpen(AMDeviceStartService(device, QStringLiteral("com.apple.afc")));
    ASSERT_TRUE(afc.ok());
    auto file = afc.value->AFCFileRefOpen(QStringLiteral("/DCIM/big.JPG"), AFCFileMode::Read);
    ASSERT_TRUE(file.ok());

    // Set once the file is open, so that only the read is slowed: 3,000,000 bytes at 400,000 a
    // second.
    dev.controls().setThrottle(400 * 1000);   // 7.5 s for the photo
    QByteArray read(photo.size(), '\0');
    QElapsedTimer timer;
    timer.start();
    const AFCResult<uint32_t> got = file.value.AFCFileRefRead(read.data(), uint32_t(read.size()));
    const qint64 elapsed = timer.elapsed();
    dev.controls().setThrottle(0);
    ASSERT_TRUE(got.ok()) << afcStatusName(got.status).toStdString();
    // A read may bring fewer bytes than asked for, so only the part it reports is compared.
    EXPECT_EQ(read.left(got.value), photo.left(got.value));
    // The read did take longer than a quick call may.
    EXPECT_GT(elapsed, std::chrono::milliseconds(DeviceResponsiveness::kNoAnswer).count());
    // The close and the value below would fail at once if the long read had marked the device as
    // silent.
    EXPECT_TRUE(file.value.AFCFileRefClose().ok());
    EXPECT_TRUE(AMDeviceCopyValue(device, {}, QStringLiteral("DeviceName")).has_value());
}

TEST_F(MobileDeviceSimTest, DeviceThatIsNotThereIsGone)
{
    // A udid that was never added to the simulator.
    const AMDeviceRef absent(QStringLiteral("0000000000000000000000000000000000000000"));
    EXPECT_EQ(AMDeviceConnect(absent).status, kAMDDeviceGoneError);
    EXPECT_FALSE(AMDeviceCopyValue(absent, {}, QStringLiteral("DeviceName")));
    // The connect failed, so the handle counts as not connected: starting a service reports that,
    // and not that the device is gone.
    EXPECT_EQ(AMDeviceStartService(absent, QStringLiteral("com.apple.afc")).result().status, kAMDNotConnectedError);

    devicesim::SimulatedDevice &dev = addDevice(QStringLiteral("iphone-9.3.5"), false);
    // A device the simulator has made but a connect does not find gets the same status as an
    // unknown udid.
    EXPECT_EQ(AMDeviceConnect(AMDeviceRef(dev.udid())).status, kAMDDeviceGoneError);
}

} // namespace
