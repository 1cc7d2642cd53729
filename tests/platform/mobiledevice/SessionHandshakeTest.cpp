// A lockdown session's TLS handshake against the simulated device, which asks for TLS as a real
// device does, and that of a service with TLS of its own. libimobiledevice reads the handshake
// from a socket that does not block and sleeps 100 ms each time the device's next record has not
// arrived yet, which on a real link is nearly always, and has no limit of its own. A handshake
// must take the device's time, not that rhythm, a frozen one must end within seconds, and the
// socket must get back the flags the library gave it.
#include "AFCConnection.h"
#include "DeviceResponsiveness.h"
#include "LibraryClientSocket.h"
#include "MobileDevice.h"
#include "ServiceClientStream.h"

#include "DeviceControls.h"
#include "DeviceSimFixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <vector>

#include <fcntl.h>

namespace {

using namespace std::chrono_literals;

const QString kFileService = QStringLiteral("com.apple.afc");

class SessionHandshakeTest : public devicesim::DeviceSimFixture
{
protected:
    // This process's connections to usbmuxd, with their flags.
    static std::map<int, int> usbmuxdSockets()
    {
        std::map<int, int> sockets;
        const QStringList fds = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System);
        for (const QString &name : fds) {
            const int fd = name.toInt();
            const int flags = ::fcntl(fd, F_GETFL);
            if (flags >= 0 && isUsbmuxdConnection(fd))
                sockets.emplace(fd, flags);
        }
        return sockets;
    }

    // The flags the library gives a connection to usbmuxd: those of a lockdown connection no
    // handshake ran on yet.
    static int libraryFlags(const std::map<int, int> &before, const std::map<int, int> &after)
    {
        for (const auto &[fd, flags] : after)
            if (!before.count(fd))
                return flags;
        ADD_FAILURE() << "no new connection to usbmuxd";
        return -1;
    }

    static void expectFlags(const std::map<int, int> &sockets, int flags)
    {
        for (const auto &[fd, f] : sockets)
            EXPECT_EQ(f, flags) << "socket " << fd;
    }

    // The device holds its first handshake record (frozen once it answered `freezesAfter`) while
    // `step` runs: whether the host then waits for the record in a blocking read on one of its
    // connections (woken by the record, whenever the device sends it) rather than polling in the
    // library's rhythm on a socket that does not block. Devices made while `Patient` lives get
    // no limit in the time this looks, so no other connection (the quick question after a cut)
    // comes in between. The device is unplugged to end the step, and is well again afterwards.
    struct Patient
    {
        Patient() { DeviceResponsiveness::setLimitsForNewDevices(&limits); }
        ~Patient() { DeviceResponsiveness::setLimitsForNewDevices(nullptr); }
        static DeviceResponsiveness::Limits limits() { return {.noAnswer = 600s, .question = 600s, .askAgainAfter = 600s}; }
    };
    static bool waitsInABlockingRead(devicesim::SimulatedDevice &dev, const char *freezesAfter,
                                     const std::function<bool()> &step)
    {
        dev.controls().freezeAfterAnswering(QLatin1String(freezesAfter));
        auto running = std::async(std::launch::async, step);
        bool blocked = false;
        const QDeadlineTimer deadline(30000);   // only a host that never blocks waits it out
        while (!blocked && !deadline.hasExpired() && running.wait_for(10ms) != std::future_status::ready) {
            for (const auto &[fd, flags] : usbmuxdSockets())
                blocked = blocked || (flags & O_NONBLOCK) == 0;
        }
        dev.detach();   // ends the library's wait at once
        EXPECT_FALSE(running.get()) << "a frozen handshake cannot succeed";
        dev.attach();
        dev.controls().clearFaults();
        return blocked;
    }
};

// What the device sees of a session start: the host answers each handshake record when the
// record arrives. Held by the device, the handshake waits in a blocking read for the device's
// next record; every session the host starts runs over TLS.
TEST_F(SessionHandshakeTest, ASessionStartWaitsForTheDeviceNotForThePollingRhythm)
{
    devicesim::SimulatedDevice &dev = addDevice();
    sim().presetPairing(dev.udid());
    sim().requestLog().setEnabled(true);
    {
        const Patient patient;
        AMDeviceRef held(dev.udid());
        const std::map<int, int> before = usbmuxdSockets();
        ASSERT_TRUE(AMDeviceConnect(held).ok());
        // The library's own connection does not block: it would poll.
        ASSERT_NE(libraryFlags(before, usbmuxdSockets()) & O_NONBLOCK, 0);
        EXPECT_TRUE(waitsInABlockingRead(dev, "StartSession", [&held] { return AMDeviceStartSession(held).ok(); }));
        (void)AMDeviceDisconnect(held);
    }

    sim().requestLog().clear();
    AMDeviceRef device(dev.udid());
    ASSERT_TRUE(AMDeviceConnect(device).ok());
    constexpr int kStarts = 15;
    for (int i = 0; i < kStarts; ++i) {
        ASSERT_TRUE(AMDeviceStartSession(device).ok());
        // The session works: a value comes back over TLS.
        EXPECT_EQ(AMDeviceCopyValue(device, {}, QStringLiteral("ProductVersion")), QVariant(QStringLiteral("9.3.5")));
        ASSERT_TRUE(AMDeviceStopSession(device).ok());
    }
    EXPECT_TRUE(AMDeviceDisconnect(device).ok());

    const QStringList sessions = sim().requestLog().lines().filter(QStringLiteral("lockdownd StartSession"));
    ASSERT_EQ(sessions.size(), kStarts);
    for (const QString &line : sessions)
        EXPECT_TRUE(line.endsWith(QStringLiteral("(TLS)"))) << line.toStdString();
}

// A service that starts TLS of its own (the file service and a plain stream here) starts it at
// the device's pace too, and its socket gets its flags back.
TEST_F(SessionHandshakeTest, AServiceWithItsOwnTlsStartsItAtTheDevicesPace)
{
    devicesim::SimulatedDevice &dev = addDevice();
    sim().presetPairing(dev.udid());
    sim().requestLog().setEnabled(true);
    dev.controls().setServiceTls(kFileService, true);
    const struct {
        const char *name;
        bool (*open)(AMServiceRef service);   // true when it succeeded
    } kinds[] = {
        {"the file service", [](AMServiceRef service) { return AFCConnection::AFCConnectionOpen(std::move(service)).ok(); }},
        {"a stream", [](AMServiceRef service) { return ServiceClientStream::open(std::move(service)).ok(); }},
    };
    for (const auto &kind : kinds) {
        SCOPED_TRACE(kind.name);
        const Patient patient;
        AMDeviceRef held(dev.udid());
        ASSERT_TRUE(AMDeviceConnect(held).ok());
        ASSERT_TRUE(AMDeviceStartSession(held).ok());
        EXPECT_TRUE(waitsInABlockingRead(dev, "StartService", [&held, &kind] {
            return kind.open(AMDeviceStartService(held, kFileService));
        }));
        (void)AMDeviceDisconnect(held);
    }

    sim().requestLog().clear();
    AMDeviceRef device(dev.udid());
    const std::map<int, int> before = usbmuxdSockets();
    ASSERT_TRUE(AMDeviceConnect(device).ok());
    const int flags = libraryFlags(before, usbmuxdSockets());
    ASSERT_TRUE(AMDeviceStartSession(device).ok());
    constexpr int kOpens = 16;
    for (int i = 0; i < kOpens; ++i) {
        AMServiceRef service = AMDeviceStartService(device, kFileService);
        ASSERT_TRUE(service.isValid()) << service.result().errorText().toStdString();
        ASSERT_TRUE(service.isSecure());
        if (i % 2 == 0) {
            const auto afc = AFCConnection::AFCConnectionOpen(std::move(service));
            ASSERT_TRUE(afc.ok()) << afc.code;
            // The connection works: a listing comes back over TLS.
            EXPECT_TRUE(afc.value->AFCDirectoryOpen(QStringLiteral("/")).ok());
        } else {
            const auto stream = ServiceClientStream::open(std::move(service));
            ASSERT_TRUE(stream.ok()) << stream.code;
        }
        expectFlags(usbmuxdSockets(), flags);
    }
    EXPECT_TRUE(AMDeviceStopSession(device).ok());
    EXPECT_TRUE(AMDeviceDisconnect(device).ok());

    EXPECT_EQ(sim().requestLog().lines().filter(QStringLiteral("(TLS)")).filter(QStringLiteral("StartService")).size(), kOpens);
}

// A device that freezes in the middle of a handshake, the session's or a service's, costs a few
// seconds, and the socket it froze on gets its flags back.
TEST_F(SessionHandshakeTest, AFreezeInAHandshakeEndsWithinSecondsAndTheSocketGetsItsFlagsBack)
{
    constexpr qint64 kFreezeCostMs = 10000;
    devicesim::SimulatedDevice &dev = addDevice();
    sim().presetPairing(dev.udid());
    dev.controls().setServiceTls(kFileService, true);
    const struct {
        const char *name;
        const char *freezesAfter;
        bool inSession;   // the step runs in a session
        std::function<bool(const AMDeviceRef &)> step;   // true when it succeeded
    } cases[] = {
        {"the session's handshake", "StartSession", false,
         [](const AMDeviceRef &d) { return AMDeviceStartSession(d).ok(); }},
        {"the file service's handshake", "StartService", true,
         [](const AMDeviceRef &d) { return AFCConnection::AFCConnectionOpen(AMDeviceStartService(d, kFileService)).ok(); }},
        {"a stream's handshake", "StartService", true,
         [](const AMDeviceRef &d) { return ServiceClientStream::open(AMDeviceStartService(d, kFileService)).ok(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AMDeviceRef device(dev.udid());
        const std::map<int, int> before = usbmuxdSockets();
        ASSERT_TRUE(AMDeviceConnect(device).ok());
        const int flags = libraryFlags(before, usbmuxdSockets());
        if (c.inSession) {
            ASSERT_TRUE(AMDeviceStartSession(device).ok());
        }
        dev.controls().freezeAfterAnswering(QLatin1String(c.freezesAfter));

        QElapsedTimer timer;
        timer.start();
        auto step = std::async(std::launch::async, [&] { return c.step(device); });
        if (step.wait_for(15s) != std::future_status::ready) {
            ADD_FAILURE() << "still in the handshake after 15 s";
            dev.detach();   // ends the library's wait
            step.wait();
            dev.attach();
        }
        EXPECT_FALSE(step.get());
        EXPECT_LT(timer.elapsed(), kFreezeCostMs);
        // The connections still open (the lockdown connection the session froze on among them).
        expectFlags(usbmuxdSockets(), flags);

        dev.controls().clearFaults();
        EXPECT_TRUE(AMDeviceDisconnect(device).ok());
    }
}

}   // namespace
