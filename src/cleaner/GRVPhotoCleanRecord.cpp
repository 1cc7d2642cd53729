#include "GRVPhotoCleanImpl.h"

#include "GRVJunkPaths.h"
#include "MyHelper.h"

#include <QDir>
#include <QFileInfo>

// The record of the change on the device, written before the first change and again once
// the new database is uploaded.

using namespace GRVPhotoCleanParts;

void GRVPhotoClean::Impl::removeStrays()
{
    // Files named like a clean's that no record explains (the repair left them alone): never
    // read as part of the library, and in the way of this clean's own names. The backup keeps them.
    // They lie beside the library, or beside a photo in a camera folder (a staged rendering whose
    // making the device answered late, after its clean had looked).
    QStringList folders{GRVPhotoLibraryRepair::kFolder};
    const QString camera = QStringLiteral("DCIM");
    for (const AMFileEntity &e : files().items(camera).value_or(QList<AMFileEntity>()))
        if (e.FileType == AMFileEntity::Folder && GRVJunkPaths::isSingleComponent(e.Name))
            folders << camera + u'/' + e.Name;
    const std::vector<GRVJunkAnswer> listed = questions()->folderNames(folders);
    QStringList strays;
    for (size_t i = 0; i < listed.size(); ++i)
        for (const QString &name : listed[i].names)
            if (name.contains(QLatin1String(".corvo-")) && GRVJunkPaths::isSingleComponent(name))
                strays << folders[qsizetype(i)] + u'/' + name;
    if (strays.isEmpty())
        return;
    const QString folder = QDir(result->backupFolder).filePath(QStringLiteral("left-on-device"));
    if (!QDir().mkpath(folder))
        throw Failure{QStringLiteral("cannot create %1").arg(folder)};
    for (const QString &path : strays) {
        // The device's name becomes a host file name only as one safe component.
        const std::optional<QString> host = MyHelper::safeChildPath(folder, path.section(u'/', -1));
        if (!host) {
            qCWarning(lcCleaner).noquote() << "photo clean: leaving" << path << "on the device: its name cannot name a file here";
            continue;
        }
        const QString &local = *host;
        const std::optional<GRVJunkFileInfo> info = files().fileInfo(path);
        if (!info || !files().download(path, local) || QFileInfo(local).size() != info->size)
            throw Failure{QStringLiteral("cannot keep a copy of %1 left on the device").arg(path)};
        qCInfo(lcCleaner).noquote() << "photo clean: moving" << path << "left on the device without a record to" << local;
        if (const DeviceFileResult r = files().unlink(path); !r) {
            stopIfGone();
            // One the device will not give up stays (its copy is kept): it holds up no clean.
            qCWarning(lcCleaner).noquote() << "photo clean: the device keeps" << path << "-" << r.error;
        }
    }
}

void GRVPhotoClean::Impl::writeRecord()
{
    GRVPhotoLibraryRecord r;
    r.serialNumber = device.serialNumber;
    r.backupName = QFileInfo(result->backupFolder).fileName();
    r.database = copy->identities()[0];
    r.log = copy->identities()[1];
    r.index = copy->identities()[2];
    r.systemVersion = device.productVersion;
    for (const Work &w : work) {
        if (!pending(w))
            continue;
        if (w.action == Action::KeepEdited)
            r.staged << GRVPhotoClean::stagedName(w.original);
        if (w.action == Action::KeepOriginal && major >= 7)
            r.thumbnailFolders << thumbnailFolder(w.original);
    }
    // The record written once the upload is on the device names the file work too: a clean whose
    // record would be too large is refused now, before it changes anything (the identity of the
    // database it read stands in for its upload's, of the same size).
    if (const GRVPhotoLibraryRecord whole = recordOf(r, *r.database); whole.toBytes().size() > options.maxRecordBytes)
        throw Failure{QStringLiteral("the clean's record would be too large (%1 photos): clean fewer at once")
                          .arg(whole.fileWork.size())};
    removeStrays();
    deviceWritten = true;
    if (const DeviceFileResult written = GRVPhotoLibraryRepair::replaceFile(files().repairFiles(), r.toBytes(),
                                                                            GRVPhotoLibraryRecord::kPath);
        !written)
        throw Failure{QStringLiteral("cannot write the clean's record on the device: %1").arg(written.error)};
    record = r;
    QFile host(QDir(result->backupFolder).filePath(GRVPhotoLibraryRecord::kFileName));
    if (!host.open(QIODevice::WriteOnly) || host.write(r.toBytes()) != r.toBytes().size())
        qCWarning(lcCleaner).noquote() << "photo clean: cannot keep the record beside the backup in" << result->backupFolder;
}

GRVPhotoLibraryRecord::FileWork GRVPhotoClean::Impl::fileWorkOf(const Work &w)
{
    GRVPhotoLibraryRecord::FileWork f;
    f.action = recordAction(w.action);
    f.asset = w.photo->asset();
    f.original = w.original;
    f.rendering = w.rendering;
    if (removesThePhoto(w.action))
        f.thumbnail = w.photo->thumbPath();
    return f;
}

void GRVPhotoClean::Impl::keepWaitingWork()
{
    GRVPhotoLibraryRecord r = *record;
    r.fileWork.clear();
    for (const Work &w : work)
        if (w.waits)
            r.fileWork << fileWorkOf(w);
    result->waitingItems = int(r.fileWork.size());
    qCWarning(lcCleaner).noquote() << "photo clean: the file work of" << r.fileWork.size() << "photos waits for the next connect";
    // Where it cannot be written, the record as it is names that work too (with work the device
    // showed done, which the next connect finds done).
    if (const DeviceFileResult written = GRVPhotoLibraryRepair::replaceFile(files().repairFiles(), r.toBytes(),
                                                                            GRVPhotoLibraryRecord::kPath);
        !written) {
        qCWarning(lcCleaner).noquote() << "photo clean: the record keeps all of the file work:" << written.error;
        return;
    }
    record = r;
}

GRVPhotoLibraryRecord GRVPhotoClean::Impl::recordOf(GRVPhotoLibraryRecord r, const GRVLibraryFileIdentity &upload) const
{
    r.upload = upload;
    r.uploaded = true;
    // What the upload's rows say that the old database's do not, and what the file step does.
    r.removedAssets.clear();
    r.unadjustedAssets.clear();
    r.fileWork.clear();
    for (const Work &w : work) {
        if (result->items[w.index].outcome != Outcome::NotRun)
            continue;
        (removesThePhoto(w.action) ? r.removedAssets : r.unadjustedAssets) << w.photo->asset();
        r.fileWork << fileWorkOf(w);
    }
    return r;
}

void GRVPhotoClean::Impl::recordUpload(const GRVLibraryFileIdentity &upload)
{
    const GRVPhotoLibraryRecord r = recordOf(*record, upload);
    const QByteArray bytes = r.toBytes();
    if (bytes.size() > options.maxRecordBytes)
        throw Failure{QStringLiteral("the clean's record would be too large (%1 photos): clean fewer at once").arg(r.fileWork.size())};
    if (const DeviceFileResult written = GRVPhotoLibraryRepair::replaceFile(files().repairFiles(), bytes, GRVPhotoLibraryRecord::kPath);
        !written)
        throw Failure{QStringLiteral("cannot write the clean's record on the device: %1").arg(written.error)};
    record = r;
}
