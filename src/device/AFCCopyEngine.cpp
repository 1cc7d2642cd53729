/*
 * Copies files and folders between the computer and a device, or from one device folder to
 * another. Each single copy pairs a source with a target and hands both to runCopy(), which moves
 * the bytes in chunks, checks the size, posts the notifications and then commits or discards the
 * target. Both kinds of target write to a temporary name beside the final one and rename it at
 * commit, so open() has to succeed before runCopy() starts. Temporary files a device could not
 * remove are recorded under its key, and removeCutUploads() works through that record on a later
 * connection. The folder copies recurse over the single copies.
 */
#include "AFCCopyEngine.h"

#include "AFCDirectoryAccess.h"
#include "AFCFileVerbs.h"
#include "DeviceLog.h"
#include "DevicePathName.h"
#include "DevicePathRecord.h"
#include "MyHelper.h"
#include "NotificationCenter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>

using namespace afcaccess;

namespace {

// A name beside the target for the bytes in transit; renamed into place at the end.
QString temporaryNameFor(const QString &devicePath)
{
    // The temporary name shares the target's folder, so the final step is a rename within it. For
    // a bare name parentOf() is empty, and the temporary name is then used without a folder too.
    const QString name = DevicePathName::transferTemporaryName(lastComponent(devicePath));
    const QString folder = parentOf(devicePath);
    return folder.isEmpty() ? name : joined(folder, name);
}

// Uploads cut before their temporary file could be removed (the device went away), per device:
// removed the next time the device is connected, also after a restart of the program. A path
// whose making got no answer carries how many more connects look for it when it is not there
// (its count): a busy device makes the file a while after the call was cut.
DevicePathRecord cutUploads(const QString &deviceKey)
{
    // The record is kept under the device's key, so the callers here test that the key is not
    // empty before they ask for it.
    return DevicePathRecord(QStringLiteral("CutUploads"), deviceKey);
}

// Connects on which a temporary file whose opening got no answer is looked for while it is
// not there.
constexpr int kLooksForUnansweredOpen = 3;

} // namespace

// ---------------------------------------------------------------- copy ends

class AFCCopySource {
public:
    virtual ~AFCCopySource() = default;
    // -1 on failure (error() says why), 0 at the end.
    virtual qint64 read(char *data, qint64 max) = 0;
    virtual QString error() const = 0;
    virtual AFCStatus status() const { return AFCStatus::ReadFailed; }
    // runCopy() uses a known size twice: as the ceiling for what is read and as the exact total
    // that must have arrived. With -1 both checks are off and the source's own end decides.
    qint64 size = -1;   // expected bytes, -1 when not known
};

class AFCCopyTarget {
public:
    virtual ~AFCCopyTarget() = default;
    virtual bool write(const char *data, qint64 size) = 0;
    // Makes the written bytes the target; false when that failed.
    virtual bool commit(qint64 total) = 0;
    // Removes whatever was written.
    virtual void discard() = 0;
    virtual QString error() const = 0;
    virtual AFCStatus status() const { return AFCStatus::WriteFailed; }
};

namespace {

// Owns the open device file for the length of the copy. It does not find out the size itself:
// whoever creates it sets size from the file's info, or the size checks in runCopy() do not apply.
class DeviceFileSource final : public AFCCopySource {
public:
    explicit DeviceFileSource(AFCFileReference file) : file_(std::move(file)) {}
    qint64 read(char *data, qint64 max) override { return file_.readN(max, data); }
    QString error() const override { return file_.lasterror(); }
    AFCStatus status() const override { return file_.lastStatus(); }

private:
    AFCFileReference file_;
};

class LocalFileSource final : public AFCCopySource {
public:
    explicit LocalFileSource(const QString &path) : file_(path) {}
    bool open()
    {
        if (!file_.open(QIODevice::ReadOnly))
            return false;
        // The size is fixed when the file is opened. A file that grows or shrinks during the copy
        // therefore fails the size checks in runCopy() instead of being stored in a mixed state.
        size = file_.size();
        return true;
    }
    qint64 read(char *data, qint64 max) override { return file_.read(data, max); }
    QString error() const override { return QStringLiteral("Can't read input file: %1").arg(file_.errorString()); }

private:
    QFile file_;
};

class BufferSource final : public AFCCopySource {
public:
    explicit BufferSource(const QByteArray &data) : data_(data) { size = data.size(); }
    qint64 read(char *data, qint64 max) override
    {
        // At the end of the data n is 0, which runCopy() takes as the end of the source. Ten bytes
        // read with a max of 4 come as 4, 4, 2 and then 0.
        const qint64 n = std::min<qint64>(max, data_.size() - pos_);
        std::copy_n(data_.constData() + pos_, n, data);
        pos_ += n;
        return n;
    }
    QString error() const override { return QString(); }

private:
    QByteArray data_;
    qint64 pos_ = 0;
};

// Writes to a hidden temporary file beside the target and renames it into place once every
// byte is in, so nobody ever sees half a file under the target's name. Unlike QSaveFile it does
// not flush each file to disk: copies from a device leave the device's original untouched, and a
// flush per photo halves the throughput of a large export.
class LocalFileTarget final : public AFCCopyTarget {
public:
    explicit LocalFileTarget(const QString &path) : path_(path) {}
    // Covers the ways out on which nobody called discard(). After a successful commit() it does
    // nothing, because committed_ is set.
    ~LocalFileTarget() override { discard(); }
    bool open()
    {
        const QFileInfo target(path_);
        // QTemporaryFile replaces the XXXXXX with characters that make the name unique, so two
        // exports of the same name do not share a temporary file. The leading dot hides it on Unix
        // systems.
        temp_.setFileTemplate(target.dir().filePath(QLatin1Char('.') + target.fileName() + QStringLiteral(".XXXXXX.partial")));
        if (temp_.open())
            return true;
        error_ = QStringLiteral("Can't write output file: %1").arg(temp_.errorString());
        return false;
    }
    bool write(const char *data, qint64 size) override
    {
        // A partly accepted chunk counts as a failure as well: runCopy() does not send the rest
        // again.
        if (temp_.write(data, size) == size)
            return true;
        error_ = QStringLiteral("Can't write output file: %1").arg(temp_.errorString());
        return false;
    }
    bool commit(qint64) override
    {
        // Closing writes out what is still buffered, so a full disk may show up only here. The
        // error is therefore looked at after close() and before the file gets its final name.
        temp_.close();
        if (temp_.error() != QFileDevice::NoError) {
            error_ = QStringLiteral("Can't write output file: %1").arg(temp_.errorString());
            return false;
        }
        // The temporary file is private to us; the export is an ordinary file.
        temp_.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        // Never over a file that appeared meanwhile (another run exporting into the same folder).
        QString why;
        bool exists = false;
        // The existence check the caller made at the start can be out of date by now, so a target
        // that turned up in between is reported as Exists, apart from other failures of the move.
        if (!MyHelper::moveIntoPlace(temp_.fileName(), path_, &why, &exists)) {
            status_ = exists ? AFCStatus::Exists : AFCStatus::WriteFailed;
            error_ = exists ? kWontOverwrite : QStringLiteral("Can't write output file: %1").arg(why);
            return false;
        }
        // From here on the temporary object removes nothing: its own removal at destruction is
        // switched off, and committed_ turns discard() into a no-op.
        temp_.setAutoRemove(false);
        committed_ = true;
        return true;
    }
    void discard() override
    {
        if (committed_)
            return;
        temp_.close();
        temp_.remove();
    }
    QString error() const override { return error_; }
    AFCStatus status() const override { return status_; }

private:
    QString path_;
    QTemporaryFile temp_;
    QString error_;
    AFCStatus status_ = AFCStatus::WriteFailed;
    bool committed_ = false;
};

} // namespace

// Writes to a temporary name beside the target; on commit checks the size the
// device reports and renames into place.
class DeviceFileTarget final : public AFCCopyTarget {
public:
    // temp_ is computed from target_, not from the parameter, which has been moved from by then.
    // This relies on target_ being declared before temp_, since members are initialized in the
    // order of their declaration.
    DeviceFileTarget(std::shared_ptr<AFCConnection> connection, QString target, bool replace, QString deviceKey)
        : connection_(std::move(connection)), target_(std::move(target)),
          temp_(temporaryNameFor(target_)), replace_(replace), deviceKey_(std::move(deviceKey))
    {
    }
    ~DeviceFileTarget() override
    {
        if (!committed_)
            discard();
    }
    bool open()
    {
        AFCResult<AFCFileRef> r = connection_->AFCFileRefOpen(temp_, AFCFileMode::WriteTruncate);
        if (!r) {
            // An open that got no answer may still be carried out by the device: the file it
            // makes is removed when the device is connected again.
            if ((r.status == AFCStatus::ConnectionLost || r.status == AFCStatus::TimedOut) && !deviceKey_.isEmpty())
                cutUploads(deviceKey_).note(temp_, kLooksForUnansweredOpen);
            status_ = r.status;
            error_ = QStringLiteral("AFCFileRefOpen failed: Return code = 0x%1 (%2)")
                         .arg(QString::number(r.code, 16).toUpper().rightJustified(4, QLatin1Char('0')), target_);
            return false;
        }
        file_ = AFCFileReference(std::move(r.value));
        // Marks that there is a file on the device to remove. After a failed open it stays false,
        // so discard() makes no call to the device and an unanswered open is left to the record.
        opened_ = true;
        return true;
    }
    bool write(const char *data, qint64 size) override
    {
        if (file_.writeN(size, data))
            return true;
        status_ = file_.lastStatus();
        error_ = file_.lasterror();
        return false;
    }
    bool commit(qint64 total) override
    {
        // The file is closed before its size is asked for, so that the check below looks at the
        // finished file. A failed close ends the commit with the target untouched.
        if (!file_.closeFile()) {
            status_ = file_.lastStatus();
            error_ = file_.lasterror();
            return false;
        }
        // The device must hold exactly what was sent before it replaces anything.
        const AFCResult<AFCKeyValues> info = connection_->AFCFileInfoOpen(temp_);
        // Stays -1 when the info call fails or carries no st_size. As total is never negative, a
        // missing answer can't pass for a match. If 5000 bytes were sent and the device reports
        // 4096, the commit fails and the target stays as it was.
        qint64 onDevice = -1;
        if (info)
            for (const auto &kv : info.value)
                if (kv.first == QLatin1String("st_size"))
                    onDevice = kv.second.toLongLong();
        if (onDevice != total) {
            status_ = info ? AFCStatus::WriteFailed : info.status;
            error_ = QStringLiteral("Verification failed: %1 holds %2 of %3 bytes").arg(temp_).arg(onDevice).arg(total);
            return false;
        }
        // A copy that must not replace looks for the target once more, since the file may have
        // appeared on the device while the bytes were on their way.
        if (!replace_ && connection_->AFCFileInfoOpen(target_).ok()) {
            status_ = AFCStatus::Exists;
            error_ = kWontOverwrite;
            return false;
        }
        AFCResult<void> r = connection_->AFCRenamePath(temp_, target_);
        if (!r && replace_ && r.status != AFCStatus::ConnectionLost) {
            // A service that does not rename over an existing file: remove it first.
            (void)connection_->AFCRemovePath(target_);
            r = connection_->AFCRenamePath(temp_, target_);
        }
        if (!r) {
            status_ = r.status;
            error_ = QStringLiteral("AFCRenamePath failed: Return code = 0x%1 (%2)")
                         .arg(QString::number(r.code, 16).toUpper().rightJustified(4, QLatin1Char('0')), target_);
            return false;
        }
        committed_ = true;
        return true;
    }
    void discard() override
    {
        if (!opened_ || committed_)
            return;
        // Cleared first, so that the destructor's call after runCopy() has already discarded does
        // not remove the file a second time. The file may be closed by now if commit() got that
        // far, hence the isOpen() test.
        opened_ = false;
        if (file_.isOpen())
            (void)file_.closeFile();
        const AFCResult<void> r = connection_->AFCRemovePath(temp_);
        // NotFound is as good as removed. After other failures the temporary file may still be on
        // the device, so its path is noted for removeCutUploads(), provided the device's key is
        // known.
        if (!r && r.status != AFCStatus::NotFound) {
            qCWarning(lcDevice) << "could not remove the partial file" << temp_ << "code" << r.code
                                << "(the target" << target_ << "was not touched)";
            if (!deviceKey_.isEmpty())
                cutUploads(deviceKey_).note(temp_);
        }
    }
    QString error() const override { return error_; }
    AFCStatus status() const override { return status_; }

private:
    std::shared_ptr<AFCConnection> connection_;
    QString target_;
    QString temp_;
    bool replace_ = false;
    QString deviceKey_;
    bool opened_ = false;
    bool committed_ = false;
    AFCFileReference file_;
    AFCStatus status_ = AFCStatus::WriteFailed;
    QString error_;
};

// ---------------------------------------------------------------- cut uploads

int AFCCopyEngine::removeCutUploads()
{
    // Key and connection are both checked before the record is taken, so without either of them
    // the noted paths stay where they are for a later connect.
    const QString key = session_.deviceKey();
    const auto c = session_.usableConnection();
    if (key.isEmpty() || !c)
        return 0;
    DevicePathRecord record = cutUploads(key);
    const QList<DevicePathRecord::Entry> entries = record.take();
    int removed = 0;
    for (const DevicePathRecord::Entry &entry : entries) {
        // Only names in the form this program gives its files in transit are deleted. Another path
        // found in the record is passed over and not noted again.
        if (!DevicePathName::isTransferTemporary(lastComponent(entry.path)))
            continue;
        const AFCResult<void> r = c->AFCRemovePath(entry.path);
        // The result counts the paths that are settled, not just the files deleted here. A path
        // that is not there is noted again with its count lowered: from 3 it goes to 2, 1 and 0,
        // and the next look that finds nothing counts it as removed.
        if (r) {
            ++removed;
        } else if (r.status == AFCStatus::NotFound) {
            // Not there: gone, or not made yet by a device that has still to carry out its opening.
            if (entry.count > 0)
                record.note(entry.path, entry.count - 1);
            else
                ++removed;
        } else {
            qCWarning(lcDevice) << "could not remove the leftover" << entry.path << "code" << r.code;
            record.note(entry.path, entry.count);   // tried again next time
        }
    }
    return removed;
}

// ---------------------------------------------------------------- copies


DeviceFileResult AFCCopyEngine::runCopy(AFCCopySource &source, AFCCopyTarget &target, Notify notify,
                                             const QVariant &object)
{
    // Both ends must be open already. A failure discards the target and comes back as the result,
    // without a notification of its own: listeners get the begin, a progress for each chunk
    // written, and the done notification only after commit() has succeeded.
    NotificationCenter &nc = session_.center();
    QVariantMap info = object.toMap();   // "Source" and "Target" when given
    const QVariant sender = session_.sender();
    // Listeners get 0 for a size that is not known; the -1 stays internal.
    info.insert(DeviceNotification::FileSize, source.size < 0 ? 0LL : source.size);
    info.insert(DeviceNotification::CurCopiedSize, 0);
    info.insert(DeviceNotification::TotalCopiedSize, 0LL);
    info.insert(DeviceNotification::CurState, kCopyBegin);
    if (notify == Notify::Yes)
        nc.postNotification(kCopyBegin, sender, info);

    // The buffer need not be filled beforehand, because only the n bytes a read has just delivered
    // are passed on to the target.
    QByteArray buffer(static_cast<qsizetype>(AFCDirectoryAccess::kCopyChunkSize), Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const qint64 n = source.read(buffer.data(), buffer.size());
        if (n < 0) {
            target.discard();
            // A source can report a failed read while its last status still says Success.
            // ReadFailed takes its place, so that the failure does not carry a success status.
            return failure(source.status() == AFCStatus::Success ? AFCStatus::ReadFailed : source.status(),
                        QStringLiteral("Read failed after %1 bytes: %2").arg(total).arg(source.error()));
        }
        if (n == 0)
            break;
        // A device file that goes on past the size it announced is not copied on: whatever
        // it sends would go to the computer's disk without limit.
        if (source.size >= 0 && n > source.size - total) {
            // With 10 bytes announced and 8 copied, a read of 4 ends here, since 4 is more than
            // the remaining 2. None of that chunk is written. A file announced with 0 bytes fails
            // at its first byte.
            target.discard();
            return failure(AFCStatus::ReadFailed, QStringLiteral("Read failed: the file sent more than its %1 bytes")
                                                   .arg(source.size));
        }
        if (!target.write(buffer.constData(), n)) {
            target.discard();
            return failure(target.status(),
                        QStringLiteral("Write failed after %1 bytes: %2").arg(total).arg(target.error()));
        }
        total += n;
        if (notify == Notify::Yes) {
            // CurCopiedSize is the size of this chunk alone, while TotalCopiedSize is the running
            // sum.
            info.insert(DeviceNotification::CurCopiedSize, static_cast<int>(n));
            info.insert(DeviceNotification::TotalCopiedSize, total);
            info.insert(DeviceNotification::CurState, kCopyProgress);
            nc.postNotification(kCopyProgress, sender, info);
        }
    }
    // The source ended early. Together with the check inside the loop this means that a source of
    // known size is committed only when exactly that many bytes came.
    if (source.size >= 0 && total != source.size) {
        target.discard();
        return failure(AFCStatus::ReadFailed,
                    QStringLiteral("Short read: %1 of %2 bytes").arg(total).arg(source.size));
    }
    // The target is given the count of bytes really written, not the announced size, so a device
    // target can verify its file even when the source's size was unknown.
    if (!target.commit(total)) {
        target.discard();
        return failure(target.status(), target.error());
    }
    if (notify == Notify::Yes) {
        info.insert(DeviceNotification::CurCopiedSize, 0);
        info.insert(DeviceNotification::TotalCopiedSize, total);
        info.insert(DeviceNotification::CurState, kCopyDone);
        nc.postNotification(kCopyDone, sender, info);
    }
    return DeviceFileResult::success();
}

namespace {
// Builds the map runCopy() starts from, so both paths are part of every notification of the copy.
QVariantMap ends(const QString &source, const QString &target)
{
    return {{DeviceNotification::Source, source}, {DeviceNotification::Target, target}};
}
} // namespace

// The checks go from cheap to costly, and the local target is opened last: a device file that
// can't be queried or opened leaves no temporary file on the computer. LocalFileTarget::commit()
// repeats the existence check, as the copy may take long.
DeviceFileResult AFCCopyEngine::copyRemoteFile(const QString &devicePath, const QString &localPath)
{
    if (devicePath.isEmpty() || localPath.isEmpty())
        return pathIsNil();
    if (!verbs_.isOpen())
        return notOpen();
    if (QFileInfo::exists(localPath))
        return failure(AFCStatus::Exists, kWontOverwrite);
    // The size the device announces bounds what is read: no size, no copy.
    const DeviceFileValue<QVariantMap> info = verbs_.getFileInfo(devicePath);
    // The status is NotFound whatever stopped the query; the text keeps the actual reason. The
    // same goes for the open below.
    if (!info)
        return failure(AFCStatus::NotFound, info.result.error);
    DeviceFileValue<AFCFileReference> file = verbs_.open(devicePath, AFCFileMode::Read);
    if (!file)
        return failure(AFCStatus::NotFound, file.result.error);
    DeviceFileSource source(std::move(*file));
    source.size = sizeOf(info.value);
    LocalFileTarget target(localPath);
    if (!target.open())
        return failure(AFCStatus::WriteFailed, kCantOpenOutput);
    return runCopy(source, target, Notify::Yes, ends(devicePath, localPath));
}

DeviceFileResult AFCCopyEngine::copyToDevice(AFCCopySource &source, const QString &devicePath, bool replace,
                                                  Notify notify)
{
    // The target holds on to this connection for the whole copy, so writing, size check and rename
    // use the same one even if the session swaps its own meanwhile. The caller has opened the
    // source and, where nothing may be replaced, checked the target.
    const auto c = session_.usableConnection();
    if (!c)
        return notOpen();
    DeviceFileTarget target(c, devicePath, replace, session_.deviceKey());
    if (!target.open())
        return failure(target.status(), target.error());
    return runCopy(source, target, notify, notify == Notify::Yes ? QVariant(ends(QString(), devicePath)) : QVariant());
}

// Never replaces a file: the target is looked up here and, because replace is false, again at
// commit. The local file is opened before the device target, so an unreadable one leaves nothing
// on the device.
DeviceFileResult AFCCopyEngine::copyLocalFile(const QString &localPath, const QString &devicePath)
{
    if (localPath.isEmpty() || devicePath.isEmpty())
        return pathIsNil();
    if (!verbs_.isOpen())
        return notOpen();
    if (exists(devicePath))
        return failure(AFCStatus::Exists, kWontOverwrite);
    LocalFileSource source(localPath);
    if (!source.open())
        return failure(AFCStatus::NotFound, kCantOpenInput);
    const auto c = session_.usableConnection();
    DeviceFileTarget target(c, devicePath, false, session_.deviceKey());
    if (!target.open())
        return failure(target.status(), target.error());
    return runCopy(source, target, Notify::Yes, ends(localPath, devicePath));
}

DeviceFileResult AFCCopyEngine::copyDataToFile(const QByteArray &data, const QString &devicePath)
{
    if (devicePath.isEmpty())
        return pathIsNil();
    // Only a null array is refused. An array that is empty but not null goes through and makes an
    // empty file on the device.
    if (data.isNull())
        return failure(AFCStatus::InvalidArgument, QStringLiteral("NSData is empty"));
    if (!verbs_.isOpen())
        return notOpen();
    if (exists(devicePath))
        return failure(AFCStatus::Exists, kWontOverwrite);
    BufferSource source(data);
    return copyToDevice(source, devicePath, false, Notify::No);
}

// Replaces an existing target without asking whether there is one, and posts no notifications. The
// old file is not touched before the new bytes are complete on the device and their size is
// confirmed.
DeviceFileResult AFCCopyEngine::copyLocalFileWithCoverWrite(const QString &localPath, const QString &devicePath)
{
    if (localPath.isEmpty() || devicePath.isEmpty())
        return pathIsNil();
    if (!verbs_.isOpen())
        return notOpen();
    LocalFileSource source(localPath);
    if (!source.open())
        return failure(AFCStatus::NotFound, kCantOpenInput);
    return copyToDevice(source, devicePath, true, Notify::No);
}

// Reads through `from` and writes through this engine's session, so the bytes pass through the
// program chunk by chunk and the two ends may use different connections. Both must be open.
DeviceFileResult AFCCopyEngine::copyDeviceToDevice(AFCFileVerbs &from, const QString &sourcePath,
                                                        const QString &targetPath, bool replace, Notify notify)
{
    if (sourcePath.isEmpty() || targetPath.isEmpty())
        return pathIsNil();
    if (!verbs_.isOpen() || !from.isOpen())
        return notOpen();
    if (!replace && exists(targetPath))
        return failure(AFCStatus::Exists, kWontOverwrite);
    const DeviceFileValue<QVariantMap> info = from.getFileInfo(sourcePath);
    // A replacing copy reports a fixed text for a source it can't read, a plain one passes on the
    // text of the failed call. The status is NotFound in both cases.
    if (!info)
        return failure(AFCStatus::NotFound, replace ? kCantOpenInput : info.result.error);
    DeviceFileValue<AFCFileReference> file = from.open(sourcePath, AFCFileMode::Read);
    if (!file)
        return failure(AFCStatus::NotFound, replace ? kCantOpenInput : file.result.error);
    DeviceFileSource source(std::move(*file));
    source.size = sizeOf(info.value);
    const auto c = session_.usableConnection();
    DeviceFileTarget target(c, targetPath, replace, session_.deviceKey());
    if (!target.open())
        return failure(target.status(), target.error());
    return runCopy(source, target, notify, ends(sourcePath, targetPath));
}

// ---------------------------------------------------------------- folder copies

DeviceFileResult AFCCopyEngine::recursiveCopyRemoteFile(const QString &deviceFolder, const QString &localFolder)
{
    if (deviceFolder.isEmpty() || localFolder.isEmpty())
        return pathIsNil();
    if (!QDir().mkpath(localFolder))
        return failure(AFCStatus::WriteFailed, kCantOpenOutput);
    const auto entries = verbs_.oneLevelEntities(deviceFolder, deviceFolder).value;
    // Holds the first failure. Later entries are still copied, so one bad file does not stop the
    // rest, and the caller learns of the first problem only.
    DeviceFileResult result = DeviceFileResult::success();
    for (const AMFileEntity &e : entries.value_or(QList<AMFileEntity>())) {
        // A device-given name becomes part of a computer path only as one safe component.
        const std::optional<QString> safe = MyHelper::safeChildPath(localFolder, e.Name);
        if (!safe) {
            qCWarning(lcDevice) << "refusing device entry name" << e.Name << "in" << deviceFolder;
            if (result)
                result = failure(AFCStatus::InvalidArgument, QStringLiteral("Refused entry name in %1").arg(deviceFolder));
            continue;
        }
        const QString local = *safe;
        // An entry that is neither a file nor a folder keeps this success: it is skipped without
        // counting as a failure.
        DeviceFileResult r = DeviceFileResult::success();
        if (e.FileType == AMFileEntity::File)
            r = copyRemoteFile(e.FilePath, local);
        else if (e.FileType == AMFileEntity::Folder)
            r = recursiveCopyRemoteFile(e.FilePath, local);
        if (!r && result)
            result = r;
    }
    return result;
}

DeviceFileResult AFCCopyEngine::copyFolderOnDevice(AFCFileVerbs &from, const QString &sourceFolder,
                                                        const QString &targetFolder, bool replace)
{
    if (sourceFolder.isEmpty() || targetFolder.isEmpty())
        return pathIsNil();
    if (!verbs_.isOpen() || !from.isOpen())
        return notOpen();
    // The folder is made before its entries are copied, as they need it. One that exists already
    // is used as it is, so the copy merges into it.
    if (!exists(targetFolder)) {
        const DeviceFileResult made = verbs_.mkdir(targetFolder);
        if (!made)
            return made;
    }
    const auto entries = from.oneLevelEntities(sourceFolder, sourceFolder).value;
    DeviceFileResult result = DeviceFileResult::success();
    for (const AMFileEntity &e : entries.value_or(QList<AMFileEntity>())) {
        const QString target = joined(targetFolder, e.Name);
        // A file is copied as a replacement only if its target exists at this moment. For a new
        // one replace is passed as false, so a file that appears during the copy is refused at
        // commit instead of overwritten.
        DeviceFileResult r = DeviceFileResult::success();
        if (e.FileType == AMFileEntity::Folder)
            r = copyFolderOnDevice(from, e.FilePath, target, replace);
        else if (e.FileType == AMFileEntity::File)
            r = copyDeviceToDevice(from, e.FilePath, target, replace && exists(target),
                                   replace ? Notify::No : Notify::Yes);
        if (!r && result)
            result = r;
    }
    return result;
}

// Copies what is inside localFolder, not the folder itself. Only the folders below are created, so
// deviceFolder has to exist. Existing files there are replaced, and the first failure is returned
// after all entries were tried.
DeviceFileResult AFCCopyEngine::recursiveCopyLocalFile(const QString &localFolder, const QString &deviceFolder)
{
    if (localFolder.isEmpty() || deviceFolder.isEmpty())
        return pathIsNil();
    DeviceFileResult result = DeviceFileResult::success();
    const QFileInfoList entries =
        QDir(localFolder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QFileInfo &fi : entries) {
        const QString target = joined(deviceFolder, fi.fileName());
        DeviceFileResult r = DeviceFileResult::success();
        // isDir() and isFile() follow links. A link to a folder fits neither branch and is
        // skipped, which also keeps a link to a parent folder from recursing without end. A link
        // to a file is copied as the file it points to.
        if (fi.isDir() && !fi.isSymLink()) {
            if (!exists(target))
                r = verbs_.mkdir(target);
            if (r)
                r = recursiveCopyLocalFile(fi.filePath(), target);
        } else if (fi.isFile()) {
            r = copyLocalFileWithCoverWrite(fi.filePath(), target);
        }
        if (!r && result)
            result = r;
    }
    return result;
}

// Puts the file, link or folder under its own name into deviceFolder. Unlike the other folder
// copies it stops at the first failure. transLength may be null; otherwise file sizes are added to
// it, so the caller sets its starting value.
DeviceFileResult AFCCopyEngine::copyLocalFile(const QString &localPath, const QString &deviceFolder,
                                                   qint64 *transLength)
{
    if (localPath.isEmpty() || deviceFolder.isEmpty())
        return pathIsNil();
    const QFileInfo fi(localPath);
    const QString target = joined(deviceFolder, fi.fileName());
    // Tested before isDir(), which would follow the link: a link is made anew as a link on the
    // device, and what it points to is not copied.
    if (fi.isSymLink()) {
        return verbs_.linkPath(AFCLinkType::Symbolic, target, fi.symLinkTarget());
    }
    if (fi.isDir()) {
        const DeviceFileResult made = verbs_.mkdir(target);
        if (!made)
            return made;
        const QFileInfoList entries =
            QDir(localPath).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
        for (const QFileInfo &child : entries) {
            // The same counter goes down the whole tree, so after a failure it still holds the
            // bytes of the files copied before it.
            const DeviceFileResult r = copyLocalFile(child.filePath(), target, transLength);
            if (!r) {
                qCWarning(lcDevice).noquote()
                    << QStringLiteral("failed on %1/%2: %3").arg(localPath, child.fileName(), r.error);
                return r;
            }
        }
        return DeviceFileResult::success();
    }
    // The two-argument overload does the copy, so an existing file on the device is a failure here
    // and ends a folder copy.
    const DeviceFileResult r = copyLocalFile(localPath, target);
    if (r && transLength)
        *transLength += fi.size();
    return r;
}


// A query that brings no value counts as "not there".
bool AFCCopyEngine::exists(const QString &devicePath)
{
    return verbs_.fileExistsAtPath(devicePath).value.value_or(false);
}
