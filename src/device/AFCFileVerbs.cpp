/*
 * Carries out file operations on device paths over the session's current connection. The
 * operations fetch a usable connection, make the device call and turn a failed status into a
 * returned result, so no error state is kept between calls. Listings are built in two stages:
 * listPaths() gathers path strings, then entitiesFor() queries information for them and builds the
 * entities. Folder sizes use the same path walk, while removal has its own recursion because it
 * must treat links and refused names differently.
 */
#include "AFCFileVerbs.h"

#include "DeviceLog.h"
#include "DevicePathName.h"
#include "MyHelper.h"

#include <algorithm>

using namespace afcaccess;

namespace {

// Empty text passes, which is why the caller handles it separately. A sign does not, so "-5" stays
// text.
bool isAllDigits(const QString &s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

} // namespace

// Unknown text, including the empty string a missing st_ifmt yields, falls through to Other.
uint32_t AFCFileVerbs::fileTypeFromIfmt(const QString &ifmt)
{
    if (ifmt == QLatin1String("S_IFREG"))
        return AMFileEntity::File;
    if (ifmt == QLatin1String("S_IFDIR"))
        return AMFileEntity::Folder;
    if (ifmt == QLatin1String("S_IFCHR"))
        return AMFileEntity::CharDevice;
    if (ifmt == QLatin1String("S_IFBLK"))
        return AMFileEntity::BlockDevice;
    if (ifmt == QLatin1String("S_IFLNK"))
        return AMFileEntity::SymbolicLink;
    return AMFileEntity::Other;
}

QVariantMap AFCFileVerbs::fileInfoFrom(const AFCKeyValues &pairs)
{
    QVariantMap info;
    for (const auto &[key, value] : pairs) {
        if (key == QLatin1String("st_birthtime") || key == QLatin1String("st_mtime")) {
            // The service gives nanoseconds since 1970; the whole figure is kept beside the date
            // ("st_mtime_ns"), for telling two versions of a file apart within one second.
            const qint64 nanoseconds = value.toLongLong();
            // Integer division drops the fraction: 1700000000500000000 gives the date at second
            // 1700000000, while the "_ns" entry keeps the half second.
            info.insert(key, QDateTime::fromSecsSinceEpoch(nanoseconds / 1000000000LL, Qt::UTC));
            info.insert(key + QLatin1String("_ns"), nanoseconds);
        } else if (isAllDigits(value)) {
            // Digit-only values become numbers, so leading zeros are lost: "0644" is stored as
            // 644. Empty text is stored as 0.
            info.insert(key, value.isEmpty() ? 0LL : value.toLongLong());
        } else {
            info.insert(key, value);
        }
    }
    return info;
}

DeviceFileValue<std::shared_ptr<AFCConnection>> AFCFileVerbs::queryConnection(const QString &path)
{
    // The path is checked before the connection, so an empty path is reported as such even when
    // the session is closed.
    if (path.isEmpty())
        return pathIsNil();
    auto c = session_.usableConnection();
    if (!c)
        return notOpen();
    return c;
}

// ---------------------------------------------------------------- information

DeviceFileValue<QVariantMap> AFCFileVerbs::getFileInfo(const QString &path)
{
    const auto c = queryConnection(path);
    if (!c)
        return c.result;
    const AFCResult<AFCKeyValues> r = (*c)->AFCFileInfoOpen(path);
    if (!r) {
        // A path that is not there is an answer (callers ask to learn whether it is), no failure.
        return checkStatus(**c, r, "AFCFileInfoOpen", path, r.status != AFCStatus::NotFound);
    }
    QVariantMap info = fileInfoFrom(r.value);
    // This entry keeps the map from being empty after a successful query, even if the device
    // returned no pairs. Callers that test isEmpty() depend on that.
    info.insert(QStringLiteral("path"), path);
    return info;
}

DeviceFileValue<bool> AFCFileVerbs::fileExistsAtPath(const QString &path)
{
    const auto c = queryConnection(path);
    if (!c)
        return c.result;
    // Whatever the reason for a failed query, the answer is false; use getFileInfo() where the
    // reason matters.
    return (*c)->AFCFileInfoOpen(path).ok();
}

DeviceFileValue<QVariantMap> AFCFileVerbs::deviceInfo()
{
    const auto c = session_.usableConnection();
    if (!c)
        return notOpen();
    const AFCResult<AFCKeyValues> r = c->AFCDeviceInfoOpen();
    if (!r)
        return checkStatus(*c, r, "AFCDeviceInfoOpen", QStringLiteral("/"));
    return fileInfoFrom(r.value);
}

DeviceFileResult AFCFileVerbs::listOneLevel(const QString &path, QStringList *paths)
{
    return listPaths(path, paths, false);
}

DeviceFileResult AFCFileVerbs::walkTree(const QString &path, QStringList *paths)
{
    return listPaths(path, paths, true);
}

// A file lists itself; a folder its entries, or (deep) itself with a closing slash and all below.
DeviceFileResult AFCFileVerbs::listPaths(const QString &path, QStringList *paths, bool deep)
{
    const auto c = session_.usableConnection();
    if (!c)
        return notOpen();
    const AFCResult<QStringList> r = c->AFCDirectoryOpen(path);
    // Files are recognised by this status alone, which saves an information query per path. It has
    // to be tested before the general failure check, or listing a file would count as an error.
    if (r.status == AFCStatus::NotADirectory) {
        paths->append(path);
        return DeviceFileResult::success();
    }
    if (!r)
        return checkStatus(*c, r, "AFCDirectoryOpen", path);
    // The closing slash marks folders for getFolderSize(). With a folder b holding c, a deep
    // listing of /a gives "/a/", "/a/b/" and "/a/b/c".
    if (deep)
        paths->append(path + QLatin1Char('/'));
    for (const QString &name : r.value) {
        // Names that listed() turns down are neither reported nor descended into.
        if (!listed(name, path))
            continue;
        const QString child = QStringLiteral("%1/%2").arg(path, name);
        if (!deep)
            paths->append(child);
        else if (DeviceFileResult below = listPaths(child, paths, true); !below)
            return below;
    }
    return DeviceFileResult::success();
}

DeviceFileValue<QStringList> AFCFileVerbs::directoryContents(const QString &path)
{
    const auto c = queryConnection(path);
    if (!c)
        return c.result;
    const AFCResult<QStringList> r = (*c)->AFCDirectoryOpen(path);
    // Unlike listOneLevel(), this does not treat NotADirectory as an answer: a path to a file goes
    // to checkStatus() like other failures.
    if (!r)
        return checkStatus(**c, r, "AFCDirectoryOpen", path);
    QStringList names;
    for (const QString &name : r.value)
        if (listed(name, path))
            names.append(name);
    return names;
}

QList<AMFileEntity> AFCFileVerbs::entitiesFor(const QStringList &paths, const QString &skipFolder, bool withName,
                                              DeviceFileResult *lastFailure)
{
    // Both sides of the later comparison are standardized, because deep listings write folders
    // with a closing slash and the caller's path may not have one.
    const QString skip = skipFolder.isEmpty() ? QString() : standardized(skipFolder);
    QList<AMFileEntity> entities;
    for (const QString &p : paths) {
        const DeviceFileValue<QVariantMap> info = getFileInfo(p);
        // An entry whose information cannot be read (gone meanwhile, or unreadable)
        // is left out rather than listed as an empty file of unknown kind.
        if (!info || info->isEmpty()) {
            // Information can also be absent without a failure, and that must not overwrite a real
            // reason recorded for an earlier entry.
            if (!info.result)
                *lastFailure = info.result;
            qCDebug(lcDevice) << "no file information for" << p << "- left out of the listing";
            continue;
        }
        AMFileEntity e;
        e.FilePath = p;
        if (withName)
            e.Name = lastComponent(p);
        e.FileSize = info->value(QStringLiteral("st_size")).toLongLong();
        e.FileType = fileTypeFromIfmt(info->value(QStringLiteral("st_ifmt")).toString());
        // Only folders are skipped, so a file whose path equals skipFolder is still listed.
        if (!skip.isEmpty() && e.FileType == AMFileEntity::Folder && standardized(p) == skip)
            continue;
        entities.append(e);
    }
    return entities;
}

DeviceFileValue<QList<AMFileEntity>> AFCFileVerbs::oneLevelEntities(const QString &path, const QString &skipFolder)
{
    if (const auto c = queryConnection(path); !c)
        return c.result;
    QStringList paths;
    const DeviceFileResult listing = listOneLevel(path, &paths);
    // A one-level listing fails before it appends anything, so a non-empty list implies success.
    // An empty one returns the listing result itself: the error, or success without a value for an
    // empty folder.
    if (paths.isEmpty())
        return listing;
    DeviceFileResult unreadable = DeviceFileResult::success();
    QList<AMFileEntity> entities = entitiesFor(paths, skipFolder, true, &unreadable);
    // Nothing was left to show. The result holds the last read failure, or success without a value
    // when the entries were merely skipped.
    if (entities.isEmpty())
        return unreadable;
    return entities;
}

DeviceFileValue<QList<AMFileEntity>> AFCFileVerbs::treeEntities(const QString &path, bool withName)
{
    if (const auto c = queryConnection(path); !c)
        return c.result;
    QStringList paths;
    // A failed walk discards the partial list here, whereas getFolderSize() goes on with what it
    // has.
    if (DeviceFileResult walked = walkTree(path, &paths); !walked)
        return walked;
    std::sort(paths.begin(), paths.end());
    DeviceFileResult unreadable = DeviceFileResult::success();
    // The walked path doubles as the folder to skip, so a folder entry that standardizes to the
    // same path is left out. When path is a file, its own entry stays. Entries that could not be
    // read are dropped without being reported, as the recorded reason is not returned.
    return entitiesFor(paths, path, withName, &unreadable);
}

DeviceFileValue<qint64> AFCFileVerbs::getFolderSize(const QString &path)
{
    if (path.isEmpty())
        return pathIsNil();
    const DeviceFileValue<QVariantMap> info = getFileInfo(path);
    if (!info)
        return info.result;
    if (info->isEmpty())
        return qint64(0);
    // Anything but a folder answers with its own st_size and needs no walk. This also keeps a link
    // from being walked, since the device would list the folder it points to.
    if (fileTypeFromIfmt(info->value(QStringLiteral("st_ifmt")).toString()) != AMFileEntity::Folder)
        return info->value(QStringLiteral("st_size")).toLongLong();
    QStringList paths;
    (void)walkTree(path, &paths);   // a folder that fails to open ends the sum where it is
    qint64 total = 0;
    // Folder entries end in a slash and are left out, so only the sizes of the entries inside
    // count. The sum saturates instead of wrapping round on overflow.
    for (const QString &p : paths)
        if (!p.endsWith(QLatin1Char('/')))
            total = MyHelper::saturatingAdd(total, sizeOf(getFileInfo(p).value));
    return total;
}

// ---------------------------------------------------------------- changes

DeviceFileResult AFCFileVerbs::mkdir(const QString &path)
{
    if (path.isEmpty())
        return pathIsNil();
    const auto c = session_.usableConnection();
    if (!c)
        return notOpen();
    return checkStatus(*c, c->AFCDirectoryCreate(path), "AFCDirectoryCreate", path);
}

DeviceFileResult AFCFileVerbs::unlink(const QString &path)
{
    if (path.isEmpty())
        return pathIsNil();
    const auto c = session_.usableConnection();
    if (!c)
        return notOpen();
    return checkStatus(*c, c->AFCRemovePath(path), "AFCRemovePath", path);
}

DeviceFileResult AFCFileVerbs::removeTree(const QString &path, bool keepTop, bool stopAtFirstFailure)
{
    const auto c = session_.usableConnection();
    if (!c)
        return notOpen();
    // Only a folder is listed: the device lists a link to a folder as that folder, and what
    // lies there is not ours to remove. A link goes as a link.
    const AFCResult<AFCKeyValues> info = c->AFCFileInfoOpen(path);
    // When the information query itself fails, control goes on to the directory call, which then
    // decides. With keepTop set, a path that is not a folder is left in place and reported as
    // success, because there is nothing inside it to remove.
    if (info && fileTypeFromIfmt(fileInfoFrom(info.value).value(QStringLiteral("st_ifmt")).toString()) != AMFileEntity::Folder)
        return keepTop ? DeviceFileResult::success() : unlink(path);
    const AFCResult<QStringList> r = c->AFCDirectoryOpen(path);
    if (r.status == AFCStatus::NotADirectory)
        return keepTop ? DeviceFileResult::success() : unlink(path);
    if (!r)
        return checkStatus(*c, r, "AFCDirectoryOpen", path);
    // Keeps the earliest failure while the loop may carry on; later ones do not replace it.
    DeviceFileResult first = DeviceFileResult::success();
    for (const QString &name : r.value) {
        const DevicePathName::Verdict verdict = DevicePathName::check(name, path);
        if (verdict == DevicePathName::Verdict::Skip)
            continue;
        // A refused name counts as a failure and is not joined to the path, so nothing is removed
        // through it. Skipped names pass without a trace.
        if (verdict == DevicePathName::Verdict::Refuse) {
            if (first)
                first = failure(AFCStatus::InvalidArgument, QStringLiteral("Refused entry name in %1").arg(path));
            if (stopAtFirstFailure)
                return first;
            continue;
        }
        // keepTop applies to the outermost folder alone; subfolders are removed together with
        // their contents, deepest entries first.
        const DeviceFileResult child = removeTree(QStringLiteral("%1/%2").arg(path, name), false, stopAtFirstFailure);
        if (!child) {
            if (first)
                first = child;
            if (stopAtFirstFailure)
                return first;
        }
    }
    // The folder goes last, once its entries have been tried. It is attempted even after a child
    // failed, but the child's error is kept, since that is the likelier cause of a folder that
    // will not go.
    if (!keepTop) {
        const DeviceFileResult top = unlink(path);
        if (!top && first)
            first = top;
    }
    return first;
}

DeviceFileResult AFCFileVerbs::unlinkFolder(const QString &path)
{
    if (path.isEmpty())
        return pathIsNil();
    // Everything that can go goes; the result says whether all of it went.
    return removeTree(path, false, false);
}

DeviceFileResult AFCFileVerbs::unlinkFolder(const QString &path, bool notDelFirstFolder)
{
    if (path.isEmpty())
        return pathIsNil();
    // A failed query is passed on with status NotFound, whatever its own status was, and with its
    // original error text. Nothing has been removed at that point.
    if (const DeviceFileValue<QVariantMap> info = getFileInfo(path); !info)
        return failure(AFCStatus::NotFound, info.result.error);
    return removeTree(path, notDelFirstFolder, true);
}

DeviceFileResult AFCFileVerbs::rename(const QString &oldPath, const QString &newPath)
{
    if (oldPath.isEmpty())
        return failure(AFCStatus::InvalidArgument, QStringLiteral("Old path is nil"));
    if (newPath.isEmpty())
        return failure(AFCStatus::InvalidArgument, QStringLiteral("New path is nil"));
    const auto c = session_.usableConnection();
    if (!c)
        return notOpen();
    return checkStatus(*c, c->AFCRenamePath(oldPath, newPath), "AFCRenamePath", oldPath);
}

DeviceFileResult AFCFileVerbs::linkPath(AFCLinkType type, const QString &path, const QString &target)
{
    if (path.isEmpty())
        return failure(AFCStatus::InvalidArgument, QStringLiteral("Path is nil"));
    if (target.isEmpty())
        return failure(AFCStatus::InvalidArgument, QStringLiteral("Target is nil"));
    const auto c = session_.usableConnection();
    if (!c)
        return notOpen();
    // The device call takes the target before the link's own path, the reverse of this method's
    // parameters.
    return checkStatus(*c, c->AFCLinkPath(type, target, path), "AFCLinkPath", path);
}

DeviceFileResult AFCFileVerbs::setmodtime(const QString &path, const QDateTime &date)
{
    if (path.isEmpty())
        return failure(AFCStatus::InvalidArgument, QStringLiteral("Path is nil"));
    if (!date.isValid())
        return failure(AFCStatus::InvalidArgument, QStringLiteral("timestamp is nil"));
    const auto c = session_.usableConnection();
    if (!c)
        return notOpen();
    // Works in whole seconds, so milliseconds in the date are lost. Dates before 1970 are clamped
    // to 0 before the unsigned cast, which would otherwise turn them into huge values. Two seconds
    // after the epoch becomes 2000000000.
    const auto ns = static_cast<uint64_t>(std::max<qint64>(date.toSecsSinceEpoch(), 0)) * 1000000000ULL;
    const AFCResult<void> r = c->AFCSetModTime(path, ns);
    if (r)
        return DeviceFileResult::success();
    return failure(r.status, QStringLiteral("Error %1 occurred, no message").arg(r.code));
}

// ---------------------------------------------------------------- open files

DeviceFileValue<AFCFileReference> AFCFileVerbs::open(const QString &path, AFCFileMode mode)
{
    const auto c = queryConnection(path);
    if (!c)
        return c.result;
    AFCResult<AFCFileRef> r = (*c)->AFCFileRefOpen(path, mode);
    if (!r)
        return checkStatus(**c, r, "AFCFileRefOpen", path);
    // The open file moves into the reference, which is why r is not const. From here on the caller
    // owns it.
    return AFCFileReference(std::move(r.value));
}
