/*
 * Blocks deletion in the constructor and lifts the block in the destructor, by the way that m_mode
 * recorded. The attempt can fail, for example on a file system without the flag, so a test must
 * ask active() before it relies on the block.
 */
#pragma once
// Makes a file undeletable while the object lives: a read-only folder for ordinary users; for
// root, which ignores permissions, the immutable flag where the file system has one.
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

class Undeletable {
public:
    Undeletable(const QString &folder, const QString &file) : m_folder(folder), m_file(file)
    {
        if (geteuid() != 0) {
            // Removing a file needs write permission on its folder, not on the file, so the folder
            // is what loses it.
            m_done = QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            m_mode = Mode::Permissions;
        } else {
            m_done = setImmutable(true);
            m_mode = Mode::Immutable;
        }
    }
    ~Undeletable()
    {
        if (!m_done)
            return;
        if (m_mode == Mode::Permissions)
            QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        else
            setImmutable(false);
    }
    bool active() const { return m_done; }

private:
    enum class Mode { Permissions, Immutable };
    bool setImmutable(bool on)
    {
        const int fd = ::open(QFile::encodeName(m_file).constData(), O_RDONLY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            // The flags are read first and only one bit is changed, so the file's other attributes
            // survive.
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }
    QString m_folder;
    QString m_file;
    Mode m_mode = Mode::Permissions;
    bool m_done = false;
};
