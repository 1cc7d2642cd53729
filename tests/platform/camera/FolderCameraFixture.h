#pragma once
// A folder served as a camera by libgphoto2's "Directory Browse" driver at the port
// "disk:<folder>", with only the disk port driver offered to libgphoto2.
#include "DiskCameraPortOnly.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class FolderCameraFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.isValid());
        m_diskPort = std::make_unique<DiskCameraPortOnly>();
        ASSERT_TRUE(m_diskPort->isValid());
        ASSERT_TRUE(QDir().mkpath(mediaRoot()));
    }
    void TearDown() override { m_diskPort.reset(); }

    QString mediaRoot() const { return m_temp.filePath(QStringLiteral("media")); }
    QString port() const { return DiskCameraPortOnly::portFor(mediaRoot()); }
    QString mediaFile(const QString &devicePath) const { return mediaRoot() + QLatin1Char('/') + devicePath; }

    void writeMediaFile(const QString &devicePath, const QByteArray &bytes = QByteArrayLiteral("\xff\xd8\xff\xd9"))
    {
        const QString path = mediaFile(devicePath);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    bool exists(const QString &devicePath) const { return QFileInfo::exists(mediaFile(devicePath)); }

    // The camera roll of the tests: the same name in two folders, and a third photo.
    void writeCameraRoll()
    {
        writeMediaFile(QStringLiteral("DCIM/100APPLE/IMG_0001.JPG"));
        writeMediaFile(QStringLiteral("DCIM/100APPLE/IMG_0002.JPG"));
        writeMediaFile(QStringLiteral("DCIM/101APPLE/IMG_0001.JPG"));
    }

private:
    QTemporaryDir m_temp;
    std::unique_ptr<DiskCameraPortOnly> m_diskPort;
};
