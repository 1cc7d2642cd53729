#pragma once
// Offers libgphoto2 only its disk port driver while the object lives: IOLIBS points at a
// private folder holding just that one, so autodetection never probes USB or serial ports and
// a camera is reached only at a forced "disk:<folder>" port (the "Directory Browse" driver).
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

class DiskCameraPortOnly {
public:
    DiskCameraPortOnly()
    {
        const QString ioLibs = m_dir.filePath(QStringLiteral("iolibs"));
        m_valid = m_dir.isValid() && QDir().mkpath(ioLibs)
                  && QFile::link(QStringLiteral(CORVO_GPHOTO2_IOLIBS "/disk.so"), ioLibs + QStringLiteral("/disk.so"));
        m_hadIoLibs = qEnvironmentVariableIsSet("IOLIBS");
        m_savedIoLibs = qgetenv("IOLIBS");
        if (m_valid)
            qputenv("IOLIBS", QFile::encodeName(ioLibs));
    }
    ~DiskCameraPortOnly()
    {
        if (m_hadIoLibs)
            qputenv("IOLIBS", m_savedIoLibs);
        else
            qunsetenv("IOLIBS");
    }
    DiskCameraPortOnly(const DiskCameraPortOnly &) = delete;
    DiskCameraPortOnly &operator=(const DiskCameraPortOnly &) = delete;

    bool isValid() const { return m_valid; }
    // The port at which the folder is served as a camera.
    static QString portFor(const QString &folder) { return QStringLiteral("disk:") + folder; }

private:
    QTemporaryDir m_dir;
    QByteArray m_savedIoLibs;
    bool m_hadIoLibs = false;
    bool m_valid = false;
};
