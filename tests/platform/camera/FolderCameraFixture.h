#pragma once
// A folder served as a camera by libgphoto2's "Directory Browse" driver at the port
// "disk:<folder>". Only the disk port driver is offered to libgphoto2 (IOLIBS points at a
// folder holding just that one), so autodetection never probes USB or serial ports.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class FolderCameraFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.isValid());
        const QString ioLibs = m_temp.filePath(QStringLiteral("iolibs"));
        ASSERT_TRUE(QDir().mkpath(ioLibs));
        ASSERT_TRUE(QFile::link(QStringLiteral(CORVO_GPHOTO2_IOLIBS "/disk.so"), ioLibs + QStringLiteral("/disk.so")));
        m_savedIoLibs = qgetenv("IOLIBS");
        m_hadIoLibs = qEnvironmentVariableIsSet("IOLIBS");
        qputenv("IOLIBS", QFile::encodeName(ioLibs));
        ASSERT_TRUE(QDir().mkpath(mediaRoot()));
    }
    void TearDown() override
    {
        if (m_hadIoLibs)
            qputenv("IOLIBS", m_savedIoLibs);
        else
            qunsetenv("IOLIBS");
    }

    QString mediaRoot() const { return m_temp.filePath(QStringLiteral("media")); }
    QString port() const { return QStringLiteral("disk:") + mediaRoot(); }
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
    QByteArray m_savedIoLibs;
    bool m_hadIoLibs = false;
};
