// What a plug costs the device in lockdown sessions, from its attach to its album list: each session
// runs a TLS handshake, on a real device as on the simulated one, so their number is the plug's
// price on a slow link and must not creep up unnoticed.
#include "DeviceSimFixture.h"
#include "GRVDeviceBaseInfo.h"
#include "GRVIPod.h"
#include "GRVInformation.h"
#include "GRVIpodPool.h"
#include "MobileDeviceAccess.h"
#include "NotificationCenter.h"

#include "../support/GeneratedLibrary.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

namespace {

constexpr int kWaitMs = 60000;   // a bound for a loaded machine, not an expected time

class PlugSessionsTest : public devicesim::DeviceSimFixture
{
protected:
    void SetUp() override
    {
        DeviceSimFixture::SetUp();
        ASSERT_TRUE(support.isValid());
        dev = &addDevice(QStringLiteral("iphone-9.3.5"), false);
        ASSERT_TRUE(
            generateLibrary(*dev, {.iosVersion = QStringLiteral("9.3.5"), .assets = 200, .seed = 7, .writeFiles = false}));
        // Trusted once, plugged in many times: the pairing is not what a plug costs.
        sim().presetPairing(dev->udid());
        token = center.addObserver(QStringLiteral("ipod_load_complete"), [this](const Notification &) { ++loaded; });
        pool.startListen();
    }
    void TearDown() override
    {
        center.removeObserver(token);
        pool.stopListen();
        EXPECT_TRUE(pool.waitUntilIdle(kWaitMs));
        DeviceSimFixture::TearDown();
    }

    // The sessions the device saw since the log was last cleared; each must have run over TLS.
    int sessions()
    {
        const QStringList lines = sim().requestLog().lines().filter(QStringLiteral("lockdownd StartSession"));
        for (const QString &line : lines)
            EXPECT_TRUE(line.endsWith(QStringLiteral("(TLS)"))) << line.toStdString();
        return int(lines.size());
    }

    devicesim::SimulatedDevice *dev = nullptr;
    QTemporaryDir support;
    NotificationCenter center;
    MobileDeviceAccess watcher{center};
    GRVIpodPool pool{watcher, center, support.filePath(QStringLiteral("support"))};
    NotificationCenter::Token token = 0;
    std::atomic<int> loaded{0};
};

TEST_F(PlugSessionsTest, APlugToTheAlbumListCostsThreeSessions)
{
    sim().requestLog().setEnabled(true);
    dev->attach();
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded.load() == 1; }, kWaitMs));
    const std::shared_ptr<GRVIPod> ipod = pool.getAllConnectedIPod().value(0);
    ASSERT_TRUE(ipod);
    // The connect sequence with the identity, then the device object (its values and services).
    EXPECT_EQ(sessions(), 2) << sim().requestLog().lines().join(QLatin1Char('\n')).toStdString();

    sim().requestLog().clear();
    const auto information = GRVInformation::initWith(ipod, support.filePath(QStringLiteral("config")));
    ASSERT_TRUE(information->loadphotoData().ok());
    EXPECT_TRUE(information->myAlbumsArray() && !information->myAlbumsArray()->empty());
    EXPECT_GT(information->totalSize(), 0);
    // The library's disk figures, calculated once, in one session.
    EXPECT_EQ(sessions(), 1) << sim().requestLog().lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(sim().requestLog().lines().filter(QStringLiteral("CalculateDiskUsage")).size(), 1);

    // A figure read by itself: one session for the calculation and the value.
    sim().requestLog().clear();
    EXPECT_GT(ipod->deviceInfo().availableFreeSpace(), 0);
    EXPECT_EQ(sessions(), 1) << sim().requestLog().lines().join(QLatin1Char('\n')).toStdString();
}

}   // namespace
