/*
 * Works on the entry a path names, and refuses a link there instead of following it; only the
 * reference of the sameness check is resolved. The copy judges the opened descriptor rather than
 * the path, creates its target exclusively and unlinks it when a later step fails. Removal logs
 * its errors, while the other functions answer through their return value.
 */
#include "ShellFiles.h"

#include "ShellLog.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ShellFiles {
namespace {

std::filesystem::path toPath(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// Closes the descriptor on every way out of the copy; -1 means nothing to close.
struct Fd
{
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

void removeTree(const QString &path)
{
    std::error_code ec;
    // remove_all removes links themselves and does not descend through them.
    std::filesystem::remove_all(toPath(path), ec);
    if (ec)
        qCWarning(lcShell).noquote() << "could not remove" << path << "-" << QString::fromStdString(ec.message());
}

Kind kindOf(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return Kind::Missing;
    if (S_ISREG(st.st_mode))
        return Kind::RegularFile;
    if (S_ISDIR(st.st_mode))
        return Kind::Folder;
    return Kind::Other;
}

bool copyRegularFile(const QString &source, const QString &target, QString *error)
{
    auto failed = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    Fd in;
    // O_NOFOLLOW makes the open fail on a link, and O_NONBLOCK keeps a FIFO without a writer from
    // blocking here before the type check.
    in.fd = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (in.fd < 0)
        return failed(QStringLiteral("cannot open %1: %2").arg(source, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat st;
    if (::fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode))
        return failed(QStringLiteral("%1 is not a regular file").arg(source));

    Fd out;
    // O_EXCL fails on an existing target, so an earlier file is neither overwritten nor unlinked
    // by this failure.
    out.fd = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out.fd < 0)
        return failed(QStringLiteral("cannot create %1: %2").arg(target, QString::fromLocal8Bit(std::strerror(errno))));

    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in.fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Built before the unlink, which may overwrite errno.
            const QString why = QStringLiteral("cannot read %1: %2").arg(source, QString::fromLocal8Bit(std::strerror(errno)));
            ::unlink(QFile::encodeName(target).constData());
            return failed(why);
        }
        // A write may take fewer bytes than asked: after 40000 of 65536, the next round sends the
        // other 25536.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out.fd, buffer + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                const QString why = QStringLiteral("cannot write %1: %2").arg(target, QString::fromLocal8Bit(std::strerror(errno)));
                ::unlink(QFile::encodeName(target).constData());
                return failed(why);
            }
            done += w;
        }
    }
    // Closing can still report a write error, so success waits for it; -1 then stops the
    // destructor from closing the same number again.
    if (::close(out.fd) != 0) {
        out.fd = -1;
        ::unlink(QFile::encodeName(target).constData());
        return failed(QStringLiteral("cannot finish %1").arg(target));
    }
    out.fd = -1;
    return true;
}

bool isSameFile(const QString &path, const QString &reference)
{
    struct stat sa, sb;
    // lstat keeps a link at path distinct from its target; if either call fails, the answer is
    // false.
    if (::lstat(QFile::encodeName(path).constData(), &sa) != 0 || ::stat(QFile::encodeName(reference).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace ShellFiles
