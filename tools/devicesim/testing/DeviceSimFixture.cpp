/*
 * Gives each test a simulator bed of its own and reaches a device's media folder straight through
 * the host's file system. The bed lives only from SetUp to TearDown.
 */
#include "DeviceSimFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace devicesim {

void DeviceSimFixture::SetUp()
{
    bed_ = std::make_unique<SimulatorTestBed>();
}

void DeviceSimFixture::TearDown()
{
    bed_.reset();
}

QString DeviceSimFixture::mediaFile(const SimulatedDevice &device, const QString &devicePath)
{
    // The first character goes because QDir::filePath returns an absolute path unchanged, which
    // would lose the media folder.
    return QDir(device.mediaPath()).filePath(DeviceControls::normalizePath(devicePath).mid(1));
}

void DeviceSimFixture::writeMediaFile(const SimulatedDevice &device, const QString &devicePath, const QByteArray &bytes)
{
    const QString path = mediaFile(device, devicePath);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A failed ASSERT returns from this helper only; the calling test runs on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray DeviceSimFixture::readMediaFile(const SimulatedDevice &device, const QString &devicePath)
{
    QFile file(mediaFile(device, devicePath));
    // A file that cannot be opened reads the same as an empty one.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace devicesim
