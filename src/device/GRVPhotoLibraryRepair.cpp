#include "GRVPhotoLibraryRepair.h"

#include "DeviceLog.h"
#include "GRVFileSystem.h"

namespace {

const QString kWal = QStringLiteral("-wal");
const QString kShm = QStringLiteral("-shm");
const QString kStagedSuffix = GRVPhotoLibraryRepair::stagedName(QString());

QString nameOf(const QString &path)
{
    return path.section(u'/', -1);
}

// The files of one folder by name; a link or folder under one of the change's names is kept
// apart so the repair never renames or deletes it.
struct Listing {
    QStringList files;
    QStringList others;
};

std::optional<Listing> listFolder(const GRVPhotoLibraryRepair::Files &files, const QString &folder)
{
    const std::optional<QList<AMFileEntity>> entries = files.items(folder);
    if (!entries)
        return std::nullopt;
    Listing out;
    for (const AMFileEntity &e : *entries)
        (e.FileType == AMFileEntity::File ? out.files : out.others) << e.Name;
    return out;
}

// The renderings staged beside their originals, in every DCIM folder.
QStringList stagedFiles(const GRVPhotoLibraryRepair::Files &files)
{
    QStringList staged;
    for (const AMFileEntity &folder : files.items(QStringLiteral("DCIM")).value_or(QList<AMFileEntity>())) {
        if (folder.FileType != AMFileEntity::Folder)
            continue;
        const QString path = QStringLiteral("DCIM/") + folder.Name;
        const std::optional<Listing> inside = listFolder(files, path);
        for (const QString &name : inside ? inside->files : QStringList())
            if (name.endsWith(kStagedSuffix) && name.size() > kStagedSuffix.size())
                staged << path + u'/' + name;
    }
    return staged;
}

} // namespace

GRVPhotoLibraryRepair::Files GRVPhotoLibraryRepair::onFileSystem(GRVFileSystem &fileSystem)
{
    Files f;
    f.items = [&fileSystem](const QString &folder) { return fileSystem.getItemInDirWithoutRootDir(folder); };
    f.rename = [&fileSystem](const QString &from, const QString &to) { return fileSystem.rename(from, to); };
    f.unlink = [&fileSystem](const QString &path) { return fileSystem.unlink(path); };
    return f;
}

bool GRVPhotoLibraryRepair::isPending(const QStringList &photoDataNames)
{
    const QString main = nameOf(kDatabase);
    for (const QString &name : {newName(main), asideName(main + kWal), asideName(main + kShm)})
        if (photoDataNames.contains(name))
            return true;
    return false;
}

GRVPhotoLibraryRepair::Result GRVPhotoLibraryRepair::repair(const Files &files)
{
    Result result;
    const std::optional<Listing> photoData = listFolder(files, kFolder);
    if (!photoData) {
        result.outcome = Outcome::Unknown;
        result.message = QStringLiteral("The photo folder of the device cannot be listed.");
        return result;
    }
    const QString main = kDatabase;
    const QString fresh = newName(main);
    const QStringList companions{main + kWal, main + kShm};
    const auto has = [&](const QString &path) { return photoData->files.contains(nameOf(path)); };
    for (const QString &path : QStringList{fresh, asideName(companions[0]), asideName(companions[1])}) {
        if (photoData->others.contains(nameOf(path))) {
            result.outcome = Outcome::Kept;
            result.kept << path;
            result.message = QStringLiteral("%1 on the device is not a file; nothing was changed.").arg(path);
            return result;
        }
    }
    QStringList aside;
    for (const QString &companion : companions)
        if (has(asideName(companion)))
            aside << companion;

    const QStringList staged = stagedFiles(files);

    const auto unfinished = [&](const QString &what, const DeviceFileResult &r) {
        result.outcome = Outcome::Unfinished;
        result.message = QStringLiteral("The interrupted clean could not be %1 (%2); it is tried again on the next connect.")
                             .arg(what, r.error);
        for (const QString &path : QStringList{fresh, asideName(companions[0]), asideName(companions[1])})
            if (has(path))
                result.kept << path;
        result.kept << staged;
        qCWarning(lcDevice).noquote() << result.message;
        return result;
    };

    if (has(fresh)) {
        // The rename into place had not happened: the old library comes back.
        QStringList written;
        for (const QString &companion : aside)
            if (has(companion))
                written << companion;
        if (!written.isEmpty()) {
            result.outcome = Outcome::Kept;
            result.kept << fresh;
            for (const QString &companion : aside)
                result.kept << asideName(companion) << companion;
            result.kept << staged;
            result.message = QStringLiteral("The device wrote %1 while the earlier clean had the old one moved aside; "
                                            "every file is kept as found: %2.")
                                 .arg(written.join(QStringLiteral(", ")), result.kept.join(QStringLiteral(", ")));
            qCCritical(lcDevice).noquote() << result.message;
            return result;
        }
        for (const QString &companion : aside)
            if (const DeviceFileResult r = files.rename(asideName(companion), companion); !r)
                return unfinished(QStringLiteral("undone"), r);
        if (const DeviceFileResult r = files.unlink(fresh); !r)
            return unfinished(QStringLiteral("undone"), r);
        for (const QString &path : staged)
            if (const DeviceFileResult r = files.unlink(path); !r)
                return unfinished(QStringLiteral("undone"), r);
        result.outcome = Outcome::Undone;
        result.message = QStringLiteral("An interrupted clean was undone: the photo library is as it was before it.");
        qCInfo(lcDevice).noquote() << result.message;
        return result;
    }
    if (!aside.isEmpty()) {
        // The cleaned database is in place: its renderings go where it expects them, then the
        // old companions go. The aside files stay until the renderings are in place, so a second
        // cut is recognised the same way.
        for (const QString &path : staged)
            if (const DeviceFileResult r = files.rename(path, path.chopped(kStagedSuffix.size())); !r)
                return unfinished(QStringLiteral("finished"), r);
        for (const QString &companion : aside)
            if (const DeviceFileResult r = files.unlink(asideName(companion)); !r)
                return unfinished(QStringLiteral("finished"), r);
        result.outcome = Outcome::Finished;
        result.message = QStringLiteral("An interrupted clean was finished: the cleaned photo library is in place.");
        qCInfo(lcDevice).noquote() << result.message;
        return result;
    }
    if (!staged.isEmpty()) {
        // Cut before the new database was uploaded: the library was never changed.
        for (const QString &path : staged)
            if (const DeviceFileResult r = files.unlink(path); !r)
                return unfinished(QStringLiteral("undone"), r);
        result.outcome = Outcome::Undone;
        result.message = QStringLiteral("The files of an interrupted clean were removed; the photo library was not changed.");
        qCInfo(lcDevice).noquote() << result.message;
    }
    return result;
}

GRVPhotoLibraryRepair::Result GRVPhotoLibraryRepair::repairOnConnect(GRVFileSystem &fileSystem)
{
    const Files files = onFileSystem(fileSystem);
    const std::optional<Listing> photoData = listFolder(files, kFolder);
    if (!photoData)
        return {};   // no photo library to look after
    if (!isPending(photoData->files + photoData->others) && stagedFiles(files).isEmpty())
        return {};
    if (const DeviceFileResult locked = fileSystem.startSync(true); !locked) {
        Result busy;
        busy.outcome = Outcome::Unfinished;
        busy.message = QStringLiteral("An interrupted clean is left on the device, but its photo library is in use (%1); "
                                      "it is repaired on the next connect.")
                           .arg(locked.error);
        qCWarning(lcDevice).noquote() << busy.message;
        return busy;
    }
    const Result result = repair(files);
    fileSystem.endSync();
    return result;
}
