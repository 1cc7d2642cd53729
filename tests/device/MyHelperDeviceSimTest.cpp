// The device-facing helpers against the simulated device.
#include "GRVIPod.h"
#include "MyHelperDevice.h"

#include "DeviceSimHelpers.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs the helpers that read files and facts from a device against a simulated one. Each test
// writes media files to the device, loads it as a GRVIPod over a connected device object, and
// calls the helpers with that. The loader returns null when the connection fails, so a test checks
// the pointer before using it; the temporary directory lasts as long as the fixture and receives
// the support files.
class MyHelperDeviceSimTest : public devicesim::DeviceSimFixture {
protected:
    std::shared_ptr<GRVIPod> load(devicesim::SimulatedDevice &dev)
    {
        std::shared_ptr<AMDevice> device = connectedDevice(dev);
        return device ? GRVIPod::initWithDevice(device, support.path()) : nullptr;
    }
    QTemporaryDir support;
};

TEST_F(MyHelperDeviceSimTest, ReadFileDataGivesTheWholeFileOrNothing)
{
    devicesim::SimulatedDevice &dev = addDevice();
    QByteArray big(3 * 1024 * 1024 + 25000, Qt::Uninitialized);
    // 3170728 bytes that repeat every 251. As 251 divides no power of two, blocks of such a size
    // read twice or in the wrong order would not match.
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char(i % 251);
    writeMediaFile(dev, QStringLiteral("DCIM/big.JPG"), big);
    writeMediaFile(dev, QStringLiteral("DCIM/empty.JPG"), QByteArray());
    writeMediaFile(dev, QStringLiteral("DCIM/broken.JPG"), big);
    std::shared_ptr<GRVIPod> ipod = load(dev);
    ASSERT_TRUE(ipod);

    EXPECT_EQ(MyHelperDevice::readFileData(QStringLiteral("/DCIM/big.JPG"), *ipod).value_or(QByteArray()), big);
    // An empty file gives a value that holds no bytes, a missing one gives no value; callers can
    // tell them apart.
    const auto empty = MyHelperDevice::readFileData(QStringLiteral("/DCIM/empty.JPG"), *ipod);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty());
    EXPECT_FALSE(MyHelperDevice::readFileData(QStringLiteral("/DCIM/missing.JPG"), *ipod));
    // A read that fails part-way gives nothing, not the first part as if it were the file.
    dev.controls().failReadAfter(1024 * 1024 + 10, QStringLiteral("/DCIM/broken.JPG"));
    EXPECT_FALSE(MyHelperDevice::readFileData(QStringLiteral("/DCIM/broken.JPG"), *ipod));
}

TEST_F(MyHelperDeviceSimTest, DatabasePresenceAndDeviceFacts)
{
    devicesim::SimulatedDevice &dev = addDevice(QStringLiteral("ipad-8.1.2"));
    std::shared_ptr<GRVIPod> ipod = load(dev);
    ASSERT_TRUE(ipod);
    EXPECT_FALSE(MyHelperDevice::isExistDatabase(*ipod));
    for (const char *p : {"PhotoData/Photos.sqlite", "PhotoData/Photos.sqlite-shm", "PhotoData/Photos.sqlite-wal"})
        writeMediaFile(dev, QLatin1String(p), QByteArray("x"));
    // The same loaded object sees files written after it was made, so the answer is not a stored
    // one.
    EXPECT_TRUE(MyHelperDevice::isExistDatabase(*ipod));

    EXPECT_EQ(MyHelperDevice::getDeviceImageByIpod(*ipod), 4);
    const QList<GRVDeviceData> data = MyHelperDevice::getConDeviceBaseInfo(*ipod);
    ASSERT_EQ(data.size(), 1);
    EXPECT_EQ(data[0].deviceName, dev.value(QString(), QStringLiteral("DeviceName")).value_or(QVariant()).toString());
    EXPECT_GT(data[0].totalCapacity, 0);
}

} // namespace
