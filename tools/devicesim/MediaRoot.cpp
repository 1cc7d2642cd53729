#include "MediaRoot.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <libimobiledevice/afc.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace devicesim {

namespace {

std::string realPath(const std::string &path, int *error)
{
    char buffer[PATH_MAX];
    if (!::realpath(path.c_str(), buffer)) {
        *error = errno;
        return {};
    }
    *error = 0;
    return buffer;
}

quint64 notFoundOr(int error)
{
    return (error == ENOENT || error == ENOTDIR) ? AFC_E_OBJECT_NOT_FOUND
           : (error == EACCES || error == ELOOP) ? AFC_E_PERM_DENIED
                                                 : AFC_E_IO_ERROR;
}

} // namespace

MediaRoot::MediaRoot(const QString &hostFolder)
{
    int error = 0;
    root_ = realPath(QFile::encodeName(hostFolder).toStdString(), &error);
    if (root_.empty())
        root_ = QFile::encodeName(QDir(hostFolder).absolutePath()).toStdString();
}

bool MediaRoot::splitPath(const QString &afcPath, QStringList &parts)
{
    parts.clear();
    for (const QString &part : afcPath.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (parts.isEmpty())
                return false;
            parts.removeLast();
            continue;
        }
        parts << part;
    }
    return true;
}

bool MediaRoot::inside(const std::string &canonical) const
{
    return canonical == root_
           || (canonical.size() > root_.size() && canonical.compare(0, root_.size(), root_) == 0
               && canonical[root_.size()] == '/');
}

MediaRoot::Resolved MediaRoot::resolve(const QString &afcPath, bool followFinal) const
{
    Resolved r;
    QStringList parts;
    if (afcPath.size() > PATH_MAX / 2) {
        r.error = AFC_E_INVALID_ARG;
        return r;
    }
    if (!splitPath(afcPath, parts)) {
        r.error = AFC_E_PERM_DENIED;
        return r;
    }
    r.devicePath = QLatin1Char('/') + parts.join(QLatin1Char('/'));
    if (parts.isEmpty()) {
        r.isRoot = true;
        r.hostPath = root_;
        return r;
    }
    const QString last = parts.takeLast();
    std::string parent = root_;
    if (!parts.isEmpty()) {
        int error = 0;
        parent = realPath(root_ + '/' + QFile::encodeName(parts.join(QLatin1Char('/'))).toStdString(), &error);
        if (parent.empty()) {
            r.error = notFoundOr(error);
            return r;
        }
        if (!inside(parent)) {
            r.error = AFC_E_PERM_DENIED;
            return r;
        }
    }
    r.hostPath = parent + '/' + QFile::encodeName(last).toStdString();
    if (followFinal) {
        struct stat st{};
        if (::lstat(r.hostPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            int error = 0;
            const std::string target = realPath(r.hostPath, &error);
            if (target.empty()) {
                r.error = notFoundOr(error);
                return r;
            }
            if (!inside(target)) {
                r.error = AFC_E_PERM_DENIED;
                return r;
            }
            r.hostPath = target;
        }
    }
    return r;
}

MediaRoot::Resolved MediaRoot::linkTarget(const QString &linkDevicePath, const QString &target) const
{
    Resolved r;
    QStringList linkParts;
    QStringList targetParts;
    if (target.isEmpty() || !splitPath(linkDevicePath, linkParts) || linkParts.isEmpty()) {
        r.error = AFC_E_INVALID_ARG;
        return r;
    }
    linkParts.removeLast();
    const bool absolute = target.startsWith(QLatin1Char('/'));
    const QString combined = absolute ? target : linkParts.join(QLatin1Char('/')) + QLatin1Char('/') + target;
    if (!splitPath(combined, targetParts)) {
        r.error = AFC_E_PERM_DENIED;
        return r;
    }
    r.devicePath = QLatin1Char('/') + targetParts.join(QLatin1Char('/'));
    // Relative targets stay relative; absolute ones point into the root on the host.
    r.hostPath = absolute ? root_ + QFile::encodeName(r.devicePath).toStdString()
                          : QFile::encodeName(target).toStdString();
    return r;
}

QString MediaRoot::deviceLinkTarget(const std::string &storedTarget) const
{
    if (storedTarget.size() > root_.size() && storedTarget.compare(0, root_.size(), root_) == 0
        && storedTarget[root_.size()] == '/')
        return QFile::decodeName(QByteArray::fromStdString(storedTarget.substr(root_.size())));
    return QFile::decodeName(QByteArray::fromStdString(storedTarget));
}

} // namespace devicesim
