// A connection cut under a lockdown session, which runs over TLS as on a real device: the device
// stops answering (the call watchdog shuts its socket down) or is unplugged in the middle of an
// exchange. Closing the session and the connection afterwards writes TLS records to the dead
// socket; each case ends in the usual error with the device marked, and the process goes on.
#include "MediaDirectoryFixture.h"

#include "MobileDevice.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr qint64 kShortWaitMs = 15000;   // the limit is a few seconds; the library's own, 30 s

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
};

TEST_F(CutConnectionTest, AFrozenDeviceDuringAValueReadIsMarkedSilent)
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

}   // namespace
