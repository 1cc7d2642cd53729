// The photo sync's device made from a device key of the pool.
#include "DeviceSimFixture.h"
#include "GRVIPod.h"
#include "GRVIPodSyncDevice.h"
#include "GRVIpodPool.h"
#include "MobileDeviceAccess.h"
#include "NotificationCenter.h"
#include "SimulatedDevice.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

namespace {

constexpr int kWaitMs = 60000;   // a bound for a loaded machine, not an expected time

// Adds nothing to the simulation fixture; it only gives these tests a suite name of their own.
class GRVIPodSyncDeviceTest : public devicesim::DeviceSimFixture {
};

TEST_F(GRVIPodSyncDeviceTest, UnknownKeyGivesNoDevice)
{
    EXPECT_FALSE(GRVIPodSyncDevice::fromIPodKey(QStringLiteral("NO-SUCH-DEVICE")));
    EXPECT_FALSE(GRVIPodSyncDevice::fromIPodKey(QString()));
    EXPECT_FALSE(GRVIPodSyncDevice::fromIPod(nullptr));
}

TEST_F(GRVIPodSyncDeviceTest, LoadedDeviceOfThePoolGivesAWorkingSyncDevice)
{
    // The pool is built on the center and the watcher, so it is declared after them and destroyed
    // before them.
    NotificationCenter center;
    QTemporaryDir support;
    MobileDeviceAccess watcher(center);
    GRVIpodPool pool(watcher, center, support.path());
    // Atomic because the notification may arrive on another thread. The observer holds a reference
    // to it, so the pool has to be idle before the test returns.
    std::atomic<int> loaded{0};
    // The observer is in place before listening starts and before the device appears; otherwise
    // the load could finish unnoticed and the wait would run out.
    center.addObserver(QStringLiteral("ipod_load_complete"), [&](const Notification &) { ++loaded; });
    pool.startListen();

    devicesim::SimulatedDevice &dev = addDevice(QStringLiteral("iphone-9.3.5"));
    writeMediaFile(dev, QStringLiteral("DCIM/100APPLE/IMG_0001.JPG"), QByteArray("picture bytes"));
    const QString serial = dev.value(QString(), QStringLiteral("SerialNumber")).value_or(QVariant()).toString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded == 1; }, kWaitMs));

    // fromIPodKey takes no pool, so the device of this local pool is passed as an object.
    std::shared_ptr<GRVSyncDevice> device = GRVIPodSyncDevice::fromIPod(pool.getIPodByKey(serial));
    ASSERT_TRUE(device);
    EXPECT_EQ(device->uniqueKey(), serial);
    EXPECT_EQ(device->productVersion(), QStringLiteral("9.3.5"));
    EXPECT_EQ(device->sessionFolder(), support.path() + QStringLiteral("/Session/") + serial);
    // The file was written without a leading slash and is asked for with one: both name the same
    // place on the device.
    EXPECT_TRUE(device->fileExists(QStringLiteral("/DCIM/100APPLE/IMG_0001.JPG")));
    EXPECT_FALSE(device->fileExists(QStringLiteral("/DCIM/100APPLE/IMG_0002.JPG")));
    QTemporaryDir host;
    const QString copy = host.filePath(QStringLiteral("IMG_0001.JPG"));
    QString error;
    ASSERT_TRUE(device->copyFileToHost(QStringLiteral("/DCIM/100APPLE/IMG_0001.JPG"), copy, &error))
        << error.toStdString();
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("picture bytes"));

    // The sync device keeps the device object alive after the pool dropped it.
    pool.removeIPodByKey(serial);
    EXPECT_EQ(device->uniqueKey(), serial);

    // The test's last hold on the device is released before the pool is stopped and asked to
    // become idle.
    device.reset();
    pool.stopListen();
    EXPECT_TRUE(pool.waitUntilIdle(kWaitMs));
}

} // namespace
