/*
 * Turns AFC paths into host paths below one root folder, whose path is settled once in the
 * constructor. resolve() first normalises the path as text, then walks it name by name on disk and
 * puts the target of each link it follows in place of that link. linkTarget() works on text alone
 * and decides what a new link stores. Failures come back as AFC codes in the result's error field.
 */
#include "MediaRoot.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <libimobiledevice/afc.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace devicesim {

namespace {

// Returns an empty string on failure, with errno in *error.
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

// Empty parts come from splitting at doubled, leading or trailing slashes.
bool isSkipped(const QString &part)
{
    return part.isEmpty() || part == QLatin1String(".");
}

// Links followed on one way before it counts as a loop.
constexpr int kMaxLinks = 32;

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
    // realpath fails for a folder that does not exist, for one. The absolute path then serves as
    // the root, with its links unresolved.
    if (root_.empty())
        root_ = QFile::encodeName(QDir(hostFolder).absolutePath()).toStdString();
}

// Works on the text only. "/a/../b" gives {"b"}, while "/a/../../b" fails at the second "..", when
// nothing is left to remove.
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
    // The path as asked for, normalised; links followed later change hostPath but not this.
    r.devicePath = QLatin1Char('/') + parts.join(QLatin1Char('/'));
    if (parts.isEmpty()) {
        r.isRoot = true;
        r.hostPath = root_;
        return r;
    }
    // Walked as the device walks it: each link where it is met, ".." from the way as followed.
    QStringList at;
    int links = 0;
    bool throughFinalLink = false;   // what the final name leads to has to be there
    while (!parts.isEmpty()) {
        const QString part = parts.takeFirst();
        if (isSkipped(part))
            continue;
        if (part == QLatin1String("..")) {
            if (at.isEmpty()) {
                r.error = AFC_E_PERM_DENIED;
                return r;
            }
            at.removeLast();
            continue;
        }
        // Nothing but skipped parts may follow. A link target "dir/" splits into "dir" and an
        // empty part, and "dir" still counts as final.
        const bool final = std::all_of(parts.begin(), parts.end(), isSkipped);
        const std::string host = hostPathOf(at + QStringList{part});
        struct stat st{};
        if (::lstat(host.c_str(), &st) != 0) {
            // A missing last name is no error, so that something can be created there. Once a
            // final link has been followed, its target must exist.
            if (final && errno == ENOENT && !throughFinalLink) {
                r.hostPath = host;   // a name still to be made
                return r;
            }
            r.error = notFoundOr(errno);
            return r;
        }
        // A final link that is not to be followed passes on and is taken as an ordinary name.
        if (S_ISLNK(st.st_mode) && (!final || followFinal)) {
            std::optional<QStringList> target;
            // Two links that point at each other end here: the 33rd step gets no target and the
            // path is refused.
            if (++links <= kMaxLinks)
                target = followedTarget(host, at);
            if (!target) {
                r.error = AFC_E_PERM_DENIED;
                return r;
            }
            throughFinalLink = throughFinalLink || final;
            // The target goes in front of what is left: "link/x" with link -> "d/e" goes on as d,
            // e, x. The link's own name was not added to at, so a relative target starts from the
            // link's folder.
            parts = *target + parts;
            continue;
        }
        // A file in the middle of a path, as in "photo.jpg/x", counts as not found.
        if (!final && !S_ISDIR(st.st_mode)) {
            r.error = AFC_E_OBJECT_NOT_FOUND;
            return r;
        }
        at << part;
    }
    // Links and their ".." can lead back to the root even when the path asked for did not name it.
    r.isRoot = at.isEmpty();
    r.hostPath = hostPathOf(at);
    return r;
}

std::string MediaRoot::hostPathOf(const QStringList &parts) const
{
    return parts.isEmpty() ? root_ : root_ + '/' + QFile::encodeName(parts.join(QLatin1Char('/'))).toStdString();
}

std::optional<QStringList> MediaRoot::followedTarget(const std::string &hostLink, QStringList &at) const
{
    char buffer[PATH_MAX];
    // readlink adds no terminator, so the length n is what bounds the text below.
    const ssize_t n = ::readlink(hostLink.c_str(), buffer, sizeof buffer - 1);
    if (n <= 0)
        return std::nullopt;
    const QString target = QFile::decodeName(QByteArray(buffer, n));
    if (!target.startsWith(QLatin1Char('/')))
        return target.split(QLatin1Char('/'));
    // An absolute target is a path of the device's own: only those of the media folder lead into it.
    std::optional<QStringList> below = belowMediaFolder(target);
    // With at = {"DCIM"}, the target "/var/mobile/Media/Books" gives {"Books"} and the walk starts
    // again from the root. For a relative target at stays as it is.
    if (below)
        at.clear();
    return below;
}

std::optional<QStringList> MediaRoot::belowMediaFolder(const QString &absolute)
{
    QStringList parts = absolute.split(QLatin1Char('/'));
    parts.removeIf(isSkipped);
    for (const QString &folder : mediaFolders()) {
        QStringList prefix = folder.split(QLatin1Char('/'));
        prefix.removeIf(isSkipped);
        // Compared by whole names, so "/var/mobile/MediaX" does not match. A ".." after the prefix
        // is kept, and the walk in resolve() refuses it if it climbs too far.
        if (parts.size() >= prefix.size() && parts.mid(0, prefix.size()) == prefix)
            return parts.mid(prefix.size());
    }
    return std::nullopt;
}

const QStringList &MediaRoot::mediaFolders()
{
    static const QStringList folders{QStringLiteral("/private/var/mobile/Media"), QStringLiteral("/var/mobile/Media")};
    return folders;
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
    // The target is stored as given, as a device does; where it leads is worked out when it is
    // followed. A relative one may not climb out of the media folder.
    r.hostPath = QFile::encodeName(target).toStdString();
    if (target.startsWith(QLatin1Char('/'))) {
        const std::optional<QStringList> below = belowMediaFolder(target);
        // A target outside the media folder is accepted here and refused only when resolve()
        // follows the link.
        r.devicePath = below ? QLatin1Char('/') + below->join(QLatin1Char('/')) : target;
        return r;
    }
    // For a link "/DCIM/l" the target "../Books" is read as "DCIM/../Books" and leads to "/Books";
    // "../../x" climbs out and is refused.
    if (!splitPath(linkParts.join(QLatin1Char('/')) + QLatin1Char('/') + target, targetParts)) {
        r.error = AFC_E_PERM_DENIED;
        return r;
    }
    r.devicePath = QLatin1Char('/') + targetParts.join(QLatin1Char('/'));
    return r;
}

} // namespace devicesim
