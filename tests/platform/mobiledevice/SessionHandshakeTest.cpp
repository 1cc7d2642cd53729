// A lockdown session's TLS handshake against the simulated device, which asks for TLS as a real
// device does. libimobiledevice reads the handshake from a socket that does not block and sleeps
// 100 ms each time the device's next record has not arrived yet, which on a real link is nearly
// always: twice per session. A session start must take the device's time, not that rhythm.
#include "MobileDevice.h"

#include "DeviceSimFixture.h"

#include <QElapsedTimer>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

class SessionHandshakeTest : public devicesim::DeviceSimFixture
{ };

TEST_F(SessionHandshakeTest, ASessionStartWaitsForTheDeviceNotForThePollingRhythm)
{
    devicesim::SimulatedDevice &dev = addDevice();
    sim().presetPairing(dev.udid());
    sim().requestLog().setEnabled(true);
    AMDeviceRef device(dev.udid());
    ASSERT_TRUE(AMDeviceConnect(device).ok());

    std::vector<qint64> starts;
    QStringList shown;
    constexpr int kStarts = 15;
    for (int i = 0; i < kStarts; ++i) {
        QElapsedTimer timer;
        timer.start();
        ASSERT_TRUE(AMDeviceStartSession(device).ok());
        starts.push_back(timer.elapsed());
        shown << QString::number(starts.back());
        // The session works: a value comes back over TLS.
        EXPECT_EQ(AMDeviceCopyValue(device, {}, QStringLiteral("ProductVersion")), QVariant(QStringLiteral("9.3.5")));
        ASSERT_TRUE(AMDeviceStopSession(device).ok());
    }
    EXPECT_TRUE(AMDeviceDisconnect(device).ok());

    const QStringList sessions = sim().requestLog().lines().filter(QStringLiteral("lockdownd StartSession"));
    ASSERT_EQ(sessions.size(), kStarts);
    for (const QString &line : sessions)
        EXPECT_TRUE(line.endsWith(QStringLiteral("(TLS)"))) << line.toStdString();
    // A handshake costs a few milliseconds, a wait in the polling rhythm 100. A busy machine may
    // hold up a start or two, not most of them.
    const auto slow = std::count_if(starts.begin(), starts.end(), [](qint64 ms) { return ms >= 100; });
    EXPECT_LE(slow, 2) << "starts in ms: " << shown.join(QLatin1Char(' ')).toStdString();
}

}   // namespace
