#include "GRVPhotoLibraryRepair.h"

#include "AFCDirectoryAccess.h"
#include "DeviceLog.h"
#include "GRVFileSystem.h"
#include "MyHelper.h"
#include "SqliteLogFrames.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <mutex>

namespace {

using Kind = GRVLibraryFileIdentity::Kind;
using Repair = GRVPhotoLibraryRepair;

constexpr qint64 kReadChunk = qint64(4) << 20;
const QString kStagedSuffix = Repair::stagedName(QString());
const QString kNewSuffix = Repair::newName(QString());

// The path's components when each is one safe name; none otherwise.
std::optional<QStringList> componentsOf(const QString &path)
{
    const QStringList parts = path.split(u'/');
    for (const QString &part : parts)
        if (!MyHelper::safePathComponent(part))
            return std::nullopt;
    return parts;
}

// Unanswered: the device did not say (it refused to describe a path on the way, or could not be
// asked), which is never "not there".
enum class Found { Present, Missing, Refused, Unanswered };

// What the device holds at path, checked from the media root down just now: each folder on the
// way must be a folder (a link would be followed) and the path itself of the expected type.
Found lookAt(const Repair::Files &files, const QString &path, uint32_t expectedType)
{
    const std::optional<QStringList> parts = componentsOf(path);
    if (!parts)
        return Found::Refused;
    for (qsizetype n = 1; n <= parts->size(); ++n) {
        const Repair::Lookup found = Repair::lookUp(files, parts->mid(0, n).join(u'/'));
        if (found.answer == Repair::Lookup::Answer::NotThere)
            return Found::Missing;
        if (found.answer == Repair::Lookup::Answer::NoAnswer)
            return Found::Unanswered;
        if (found.state.type != (n < parts->size() ? uint32_t(AMFileEntity::Folder) : expectedType))
            return Found::Refused;
    }
    return Found::Present;
}

std::optional<QByteArray> readHead(const Repair::Files &files, const QString &path, qint64 length)
{
    return length > 0 ? files.read(path, 0, length) : std::optional<QByteArray>(QByteArray());
}

// Names of ours are logged once per device and set of names, however often the device connects.
void logOnce(const QString &serialNumber, const QStringList &names, const QString &text)
{
    static std::mutex mutex;
    static QSet<QString> told;
    const QString key = serialNumber + u'\n' + names.join(u'\n');
    {
        std::lock_guard lock(mutex);
        if (told.contains(key))
            return;
        told.insert(key);
    }
    qCWarning(lcDevice).noquote() << text;
}

// One repair: the record, what the device holds now, and what was done.
class RepairRun {
public:
    RepairRun(const Repair::Files &files, const Repair::Context &context, GRVPhotoLibraryRecord record)
        : files_(files)
        , context_(context)
        , record_(std::move(record))
    {
    }

    Repair::Result run();

private:
    enum class Database { Before, Changed, Other, Missing, Unanswered };

    Database database();
    // The rename into place commits a clean: whether it was reached; none when the device did not
    // say whether the upload is still there.
    std::optional<bool> committed();
    // Before an upload the record names is removed, the record stops naming it.
    bool withdrawUpload();
    // The file work of the committed change (see Repair::FileWork); false when the device went.
    // What could not be done now is left in pending_.
    bool finishFileWork();
    // The record names only the file work still pending (the next connect does it).
    bool keepPendingWork();
    // Whether the file at path is the recorded one, by its whole content.
    bool isRecorded(const QString &path, const std::optional<GRVLibraryFileIdentity> &recorded, Kind kind);
    bool exists(const QString &path, uint32_t type = AMFileEntity::File);
    // The change's files now on the device: the upload, the aside files, staged renderings and
    // thumbnails' temporary names, each a regular file on a way without links.
    QStringList leftovers();

    Repair::Result finish(const QString &why);
    // phoneWrote: the log beside the database holds a write of the phone's, which stays.
    Repair::Result undo(bool phoneWrote);
    Repair::Result phoneKept(const QString &why);
    Repair::Result undecided(const QString &why);

    bool remove(const QString &path);
    bool removeAll(const QStringList &paths);
    // Removes the change's own files; one the device refuses to give up (while it answers) stays,
    // named in the result. False when the device went, or did not answer about one still there.
    bool removeLeftovers(const QStringList &paths);
    // Writes the list of the files the change's work kept on this computer; where, or empty.
    QString writeKeptList();
    bool dropRecord() { return remove(GRVPhotoLibraryRecord::kPath); }
    // Copies every path to a host folder beside the change's backup; false when one copy failed.
    bool copyToHost(const QStringList &paths);
    // The change's own backup folder on this computer, when it has it.
    std::optional<QString> backupFolder() const;
    Repair::Result failed(const QString &what);
    // text: the user's sentence; detail: what the log adds.
    Repair::Result done(Repair::Outcome outcome, const QString &text, const QString &detail);

    const Repair::Files &files_;
    const Repair::Context &context_;
    GRVPhotoLibraryRecord record_;
    Repair::Result result_;
    QString failure_;
    QList<GRVPhotoLibraryRecord::FileWork> pending_;
    // A path of the change's the device did not answer about: what it holds is not known.
    bool unanswered_ = false;
    // The last removal that failed went without an answer (no refusal): the device may still
    // make it, or may have made it.
    bool removalUnanswered_ = false;
};

bool RepairRun::exists(const QString &path, uint32_t type)
{
    return lookAt(files_, path, type) == Found::Present;
}

bool RepairRun::isRecorded(const QString &path, const std::optional<GRVLibraryFileIdentity> &recorded, Kind kind)
{
    if (!recorded)
        return false;
    const std::optional<Repair::FileState> info = files_.info(path);
    if (!info || !info->isFile() || info->size != recorded->size)
        return false;
    const std::optional<QByteArray> head = readHead(files_, path, GRVLibraryFileIdentity::headLength(kind));
    if (!head || GRVLibraryFileIdentity::markersOf(kind, *head) != recorded->markers)
        return false;
    const std::optional<GRVLibraryFileIdentity> now = Repair::identityOnDevice(files_, path, kind);
    return now && now->digest == recorded->digest;
}

RepairRun::Database RepairRun::database()
{
    const Found found = lookAt(files_, Repair::kDatabase, AMFileEntity::File);
    if (found == Found::Unanswered)
        return Database::Unanswered;
    if (found != Found::Present)
        return Database::Missing;
    // The time is part of the proof for the file the change read; the upload's time is the
    // device's own, so its content alone tells it.
    const std::optional<Repair::FileState> info = files_.info(Repair::kDatabase);
    if (info && info->modifiedNs == record_.database->modifiedNs
        && isRecorded(Repair::kDatabase, record_.database, Kind::Database))
        return Database::Before;
    if (isRecorded(Repair::kDatabase, record_.upload, Kind::Database))
        return Database::Changed;
    return Database::Other;
}

std::optional<bool> RepairRun::committed()
{
    // Only a record written once the upload was on the device, with the upload's name gone since,
    // says the rename into place was reached (a clean cut before its upload leaves no upload
    // either). Rows the phone writes since neither prove nor unprove it: what they say decides
    // only which files the clean may still remove (the file work).
    if (!record_.uploaded || !record_.upload)
        return false;
    switch (Repair::lookUp(files_, Repair::newName(Repair::kDatabase)).answer) {
    case Repair::Lookup::Answer::There: return false;
    case Repair::Lookup::Answer::NotThere: return true;
    case Repair::Lookup::Answer::NoAnswer: break;
    }
    return std::nullopt;
}

bool RepairRun::withdrawUpload()
{
    if (!record_.uploaded || !files_.info(Repair::newName(Repair::kDatabase)))
        return true;
    GRVPhotoLibraryRecord withdrawn = record_;
    withdrawn.uploaded = false;
    if (const DeviceFileResult r = Repair::replaceFile(files_, withdrawn.toBytes(), GRVPhotoLibraryRecord::kPath); !r) {
        failure_ = QStringLiteral("%1: %2").arg(GRVPhotoLibraryRecord::kPath, r.error);
        return false;
    }
    record_ = withdrawn;
    return true;
}

QStringList RepairRun::leftovers()
{
    QStringList paths;
    const auto there = [this](const QString &path, uint32_t type) {
        const Found found = lookAt(files_, path, type);
        unanswered_ = unanswered_ || found == Found::Unanswered;
        return found == Found::Present;
    };
    for (const QString &path : {Repair::newName(Repair::kDatabase), Repair::asideName(Repair::kLog),
                                Repair::asideName(Repair::kIndex), Repair::newName(GRVPhotoLibraryRecord::kPath)})
        if (there(path, AMFileEntity::File))
            paths << path;
    for (const QString &staged : record_.staged)
        if (staged.endsWith(kStagedSuffix) && there(staged, AMFileEntity::File))
            paths << staged;
    for (const QString &folder : record_.thumbnailFolders) {
        if (!there(folder, AMFileEntity::Folder))
            continue;
        for (const AMFileEntity &e : files_.items(folder).value_or(QList<AMFileEntity>()))
            if (e.FileType == AMFileEntity::File && e.Name.endsWith(kNewSuffix) && MyHelper::safePathComponent(e.Name))
                paths << folder + u'/' + e.Name;
    }
    return paths;
}

bool RepairRun::remove(const QString &path)
{
    // Checked again just before: a folder on the way may have become a link since the listing.
    const Found found = lookAt(files_, path, AMFileEntity::File);
    if (found == Found::Unanswered) {
        failure_ = QStringLiteral("the device did not answer about %1").arg(path);
        removalUnanswered_ = true;
        return false;
    }
    if (found != Found::Present)
        return true;
    if (const DeviceFileResult r = files_.unlink(path); !r) {
        failure_ = QStringLiteral("%1: %2").arg(path, r.error);
        removalUnanswered_ = r.status == AFCStatus::TimedOut;
        return false;
    }
    return true;
}

bool RepairRun::removeAll(const QStringList &paths)
{
    for (const QString &path : paths)
        if (!remove(path))
            return false;
    return true;
}

bool RepairRun::removeLeftovers(const QStringList &paths)
{
    for (const QString &path : paths) {
        if (remove(path))
            continue;
        // A refusal of a device that answers stays a refusal the next time: told once, never
        // a reason to hold every later clean.
        if (Repair::lookUp(files_, Repair::kFolder).answer != Repair::Lookup::Answer::There)
            return false;
        // No answer is no refusal: gone now, the removal was made; else the next connect asks again.
        if (removalUnanswered_) {
            if (Repair::lookUp(files_, path).answer == Repair::Lookup::Answer::NotThere)
                continue;
            return false;
        }
        qCWarning(lcDevice).noquote() << "repair: the device keeps" << failure_;
        result_.kept << QStringLiteral("%1 (%2)").arg(path, failure_.section(QStringLiteral(": "), 1));
    }
    return true;
}

QString RepairRun::writeKeptList()
{
    const std::optional<QString> device = MyHelper::safeChildPath(context_.backupRoot, context_.serialNumber);
    if (context_.backupRoot.isEmpty() || !device)
        return {};
    const std::optional<QString> backup = backupFolder();
    const QString folder = backup ? *backup
                                  : QDir(*device).filePath(QDateTime::currentDateTimeUtc().toString(
                                                               QStringLiteral("yyyyMMdd-HHmmss-zzz"))
                                                           + QStringLiteral("-kept-on-device"));
    QFile list(QDir(folder).filePath(QStringLiteral("kept-on-device.txt")));
    if (!QDir().mkpath(folder) || !list.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || list.write((result_.kept.join(u'\n') + u'\n').toUtf8()) < 0) {
        qCWarning(lcDevice).noquote() << "repair: cannot write the list of the files kept to" << folder;
        return {};
    }
    return folder;
}

std::optional<QString> RepairRun::backupFolder() const
{
    const std::optional<QString> device = MyHelper::safeChildPath(context_.backupRoot, context_.serialNumber);
    const std::optional<QString> backup =
        context_.backupRoot.isEmpty() || !device ? std::nullopt : MyHelper::safeChildPath(*device, record_.backupName);
    if (!backup || !QFileInfo(*backup).isDir())
        return std::nullopt;
    return backup;
}

bool RepairRun::copyToHost(const QStringList &paths)
{
    if (paths.isEmpty())
        return true;
    const std::optional<QString> device = MyHelper::safeChildPath(context_.backupRoot, context_.serialNumber);
    if (context_.backupRoot.isEmpty() || !device) {
        failure_ = QStringLiteral("no host folder to copy the clean's files to");
        return false;
    }
    // Beside the change's own backup when this computer has it; in a folder of its own otherwise.
    QString folder;
    if (const std::optional<QString> backup = backupFolder())
        folder = QDir(*backup).filePath(QStringLiteral("left-on-device"));
    else
        folder = QDir(*device).filePath(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"))
                                        + QStringLiteral("-left-on-device"));
    if (!QDir().mkpath(folder)) {
        failure_ = QStringLiteral("cannot create %1").arg(folder);
        return false;
    }
    for (const QString &path : paths) {
        QString flat = path;
        flat.replace(u'/', u'_');
        const QString local = QDir(folder).filePath(flat);
        QFile::remove(local);
        const std::optional<Repair::FileState> info = files_.info(path);
        const DeviceFileResult r = files_.download(path, local);
        if (!r || !info || QFileInfo(local).size() != info->size) {
            QFile::remove(local);
            failure_ = QStringLiteral("cannot copy %1 to %2: %3").arg(path, folder, r ? QStringLiteral("short copy") : r.error);
            return false;
        }
    }
    result_.hostCopy = folder;
    return true;
}

Repair::Result RepairRun::failed(const QString &what)
{
    result_.outcome = Repair::Outcome::Unfinished;
    result_.kept = leftovers();
    result_.message = qtTrId("Repair_Unfinished");
    qCWarning(lcDevice).noquote()
        << QStringLiteral("repair: the interrupted clean could not be %1 (%2); it is tried again on the next connect")
               .arg(what, failure_);
    return result_;
}

Repair::Result RepairRun::done(Repair::Outcome outcome, const QString &text, const QString &detail)
{
    result_.outcome = outcome;
    result_.message = text;
    // Undecided keeps every file of the change and says so in its own words.
    if (!result_.kept.isEmpty() && outcome != Repair::Outcome::Undecided) {
        // A large clean may leave thousands: the user hears how many and where their list is,
        // the log has each with why.
        for (const QString &kept : std::as_const(result_.kept))
            qCWarning(lcDevice).noquote() << "repair: kept on the device:" << kept;
        const QString folder = writeKeptList();
        if (result_.hostCopy.isEmpty())
            result_.hostCopy = folder;
        result_.message += u' '
                           + (folder.isEmpty() ? qtTrId("Repair_FilesKeptLogged").arg(result_.kept.size())
                                               : qtTrId("Repair_FilesKept").arg(result_.kept.size()).arg(
                                                     QDir::toNativeSeparators(folder)));
    }
    qCInfo(lcDevice).noquote() << "repair:" << detail << "-" << result_.message;
    // Nothing of the change is pending any more: its backup is bounded with the others, unless
    // it holds what the library lost.
    const bool settled = outcome == Repair::Outcome::Finished || outcome == Repair::Outcome::Undone
                         || (outcome == Repair::Outcome::PhoneKept && !result_.logLost);
    if (const std::optional<QString> backup = backupFolder(); settled && backup) {
        QFile mark(QDir(*backup).filePath(Repair::kFinishedMark));
        if (!mark.open(QIODevice::WriteOnly))
            qCWarning(lcDevice).noquote() << "repair: cannot mark the backup" << *backup << "as finished";
    }
    return result_;
}

Repair::Result RepairRun::finish(const QString &why)
{
    // The changed database is in place: its file work (the staged renderings renamed over their
    // originals included) follows the library as it is now, then the change's other files go,
    // the record last, so a second cut is recognised the same way.
    if (!finishFileWork())
        return failed(QStringLiteral("finished"));
    if (!pending_.isEmpty()) {
        // The library could not be read now (the phone checkpointing it): the record keeps the
        // work that waits, and the next connect does it.
        (void)keepPendingWork();
        return failed(QStringLiteral("finished"));
    }
    const QStringList ours = leftovers();
    if (unanswered_) {
        failure_ = QStringLiteral("the device did not answer about the clean's own files");
        return failed(QStringLiteral("finished"));
    }
    if (!removeLeftovers(ours) || !dropRecord())
        return failed(QStringLiteral("finished"));
    return done(Repair::Outcome::Finished, qtTrId("Repair_Finished"), QStringLiteral("finished (%1)").arg(why));
}

bool RepairRun::finishFileWork()
{
    if (record_.fileWork.isEmpty())
        return true;
    const Repair::FileWork &work = context_.fileWork;
    if (!work) {
        // A program that cannot do the work leaves it to one that can.
        pending_ = record_.fileWork;
        failure_ = QStringLiteral("this program does not do a clean's file work");
        return true;
    }
    const Repair::FileWorkDone worked = work(files_, record_);
    if (worked.deviceGone) {
        failure_ = QStringLiteral("the device stopped answering during the file work");
        return false;
    }
    result_.kept << worked.kept;
    pending_ = worked.pending;
    if (!pending_.isEmpty())
        failure_ = QStringLiteral("the file work of %1 photos waits: %2").arg(pending_.size()).arg(worked.pendingWhy);
    return true;
}

bool RepairRun::keepPendingWork()
{
    GRVPhotoLibraryRecord left = record_;
    // The staged renderings stay named: the waiting work renames them, or they go with the rest.
    left.fileWork = pending_;
    if (const DeviceFileResult r = Repair::replaceFile(files_, left.toBytes(), GRVPhotoLibraryRecord::kPath); !r) {
        failure_ += QStringLiteral("; %1: %2").arg(GRVPhotoLibraryRecord::kPath, r.error);
        return false;
    }
    record_ = left;
    return true;
}

Repair::Result RepairRun::undo(bool phoneWrote)
{
    // The database is the one the clean read. Unless the phone wrote a log of its own, the moved
    // log goes back in place of what a reader of the phone's left (an empty log), and the moved
    // index as putBackIndex has it; else they go with the rest.
    if (!withdrawUpload())
        return failed(QStringLiteral("undone"));
    const QString asideLog = Repair::asideName(Repair::kLog);
    const bool logBack = !phoneWrote && exists(asideLog);
    if (logBack && !remove(Repair::kLog))
        return failed(QStringLiteral("undone"));
    if (logBack) {
        if (const DeviceFileResult r = files_.rename(asideLog, Repair::kLog); !r) {
            failure_ = QStringLiteral("%1: %2").arg(asideLog, r.error);
            return failed(QStringLiteral("undone"));
        }
    }
    if (!phoneWrote) {
        if (const DeviceFileResult r = Repair::putBackIndex(files_); !r) {
            failure_ = r.error;
            return failed(QStringLiteral("undone"));
        }
    }
    if (!removeAll(leftovers()) || !dropRecord())
        return failed(QStringLiteral("undone"));
    return done(Repair::Outcome::Undone, qtTrId("Repair_Undone"),
                logBack ? QStringLiteral("undone, the old log put back") : QStringLiteral("undone, its files removed"));
}

Repair::Result RepairRun::phoneKept(const QString &why)
{
    if (!withdrawUpload())
        return failed(QStringLiteral("tidied away"));
    const QStringList ours = leftovers();
    // The log the clean moved aside does not go back over the phone's library: the writes it
    // held (the phone's last changes before the clean) may be missing from it now, unless the
    // phone's own checkpoint brought them in.
    const QString asideLog = Repair::asideName(Repair::kLog);
    const bool logLost = ours.contains(asideLog) && Repair::logHoldsAWrite(files_, asideLog);
    if (!copyToHost(ours))
        return failed(QStringLiteral("tidied away"));
    if (!removeLeftovers(ours) || !dropRecord())
        return failed(QStringLiteral("tidied away"));
    result_.logLost = logLost;
    QString text = qtTrId("Repair_PhoneKept");
    if (logLost)
        text += u' ' + qtTrId("Repair_LogLost").arg(QDir::toNativeSeparators(result_.hostCopy));
    else if (!ours.isEmpty())
        text += u' ' + qtTrId("Repair_FilesCopied").arg(QDir::toNativeSeparators(result_.hostCopy));
    return done(Repair::Outcome::PhoneKept, text,
                QStringLiteral("the device's library kept (%1); the clean's files %2 copied to %3 and removed")
                    .arg(why, ours.join(QStringLiteral(", ")), result_.hostCopy));
}

Repair::Result RepairRun::undecided(const QString &why)
{
    const QStringList ours = leftovers();
    if (!copyToHost(ours))
        return failed(QStringLiteral("looked after"));
    if (!dropRecord())
        return failed(QStringLiteral("looked after"));
    result_.kept = ours;
    QString text = qtTrId("Repair_Undecided");
    if (!result_.hostCopy.isEmpty())
        text += u' ' + qtTrId("Repair_FilesLeft").arg(QDir::toNativeSeparators(result_.hostCopy));
    return done(Repair::Outcome::Undecided, text,
                QStringLiteral("every file left as found (%1): %2").arg(why, ours.join(QStringLiteral(", "))));
}

Repair::Result RepairRun::run()
{
    const Database db = database();
    if (db == Database::Unanswered) {
        failure_ = QStringLiteral("the device did not answer about its photo database");
        return failed(QStringLiteral("looked at"));
    }
    if (db == Database::Changed)
        return finish(QStringLiteral("the database is the one the clean uploaded"));
    if (db == Database::Missing)
        return undecided(QStringLiteral("the device has no photo database"));
    if (db == Database::Other) {
        const std::optional<bool> renamed = committed();
        if (!renamed) {
            failure_ = QStringLiteral("the device did not say whether the clean's upload is still there");
            return failed(QStringLiteral("looked at"));
        }
        if (*renamed)
            return finish(QStringLiteral("the rename into place was reached; the device wrote to the database since"));
        return phoneKept(QStringLiteral("its database is neither the one the clean read nor the one it wrote"));
    }
    // The database is the one the clean read.
    const QString asideLog = Repair::asideName(Repair::kLog);
    const bool logAside = exists(asideLog);
    // The log the clean read (never moved, or already put back) is no new write of the phone's.
    const bool phoneWrote = exists(Repair::kLog) && Repair::logHoldsAWrite(files_, Repair::kLog)
                            && !(record_.log && Repair::looksUnchanged(files_, Repair::kLog, *record_.log, Kind::Log));
    if (logAside) {
        if (!isRecorded(asideLog, record_.log, Kind::Log))
            return undecided(QStringLiteral("%1 is not the log the clean moved aside").arg(asideLog));
        if (phoneWrote)
            return phoneKept(QStringLiteral("it wrote a new log while the clean had the old one moved aside"));
    }
    return undo(phoneWrote);
}

} // namespace

GRVPhotoLibraryRepair::Lookup GRVPhotoLibraryRepair::lookUp(const Files &files, const QString &path)
{
    if (files.lookup)
        return files.lookup(path);
    Lookup found;
    const std::optional<FileState> info = files.info(path);
    found.answer = info ? Lookup::Answer::There : Lookup::Answer::NotThere;
    found.state = info.value_or(FileState{});
    return found;
}

DeviceFileResult GRVPhotoLibraryRepair::putBackIndex(const Files &files)
{
    const QString aside = asideName(kIndex);
    // Never through a link where the photo folder belongs.
    const std::optional<FileState> folder = files.info(kFolder);
    if (!folder)
        return DeviceFileResult::failure(AFCStatus::ConnectionLost, QStringLiteral("the device did not describe %1").arg(kFolder));
    if (folder->type != uint32_t(AMFileEntity::Folder))
        return DeviceFileResult::failure(AFCStatus::PermissionDenied, QStringLiteral("%1 is not a folder").arg(kFolder));
    // A question without an answer is never "not there": an index put over a reader's would
    // hide the two connections' locks from each other.
    const auto unanswered = [](const QString &path) {
        return DeviceFileResult::failure(AFCStatus::ConnectionLost,
                                         QStringLiteral("the device did not answer about %1").arg(path));
    };
    const Lookup moved = lookUp(files, aside);
    if (moved.answer == Lookup::Answer::NoAnswer)
        return unanswered(aside);
    if (moved.answer == Lookup::Answer::NotThere || !moved.state.isFile())
        return DeviceFileResult::success();
    const Lookup::Answer index = lookUp(files, kIndex).answer;
    if (index == Lookup::Answer::NoAnswer)
        return unanswered(kIndex);
    if (index == Lookup::Answer::There) {
        if (const DeviceFileResult r = files.unlink(aside); !r)
            return DeviceFileResult::failure(r.status, QStringLiteral("%1: %2").arg(aside, r.error));
        return DeviceFileResult::success();
    }
    if (const DeviceFileResult r = files.rename(aside, kIndex); !r)
        return DeviceFileResult::failure(r.status, QStringLiteral("%1: %2").arg(aside, r.error));
    return DeviceFileResult::success();
}

GRVPhotoLibraryRepair::Files GRVPhotoLibraryRepair::onFileSystem(GRVFileSystem &fileSystem, AFCLanes::Opener moreConnections)
{
    Files f;
    f.items = [&fileSystem](const QString &folder) { return fileSystem.getItemInDirWithoutRootDir(folder); };
    f.info = [&fileSystem](const QString &path) { return fileSystem.fileState(path); };
    f.read = [&fileSystem](const QString &path, qint64 offset, qint64 length) {
        return fileSystem.readRange(path, offset, length);
    };
    f.download = [&fileSystem](const QString &from, const QString &to) { return fileSystem.copyRemoteFile(from, to); };
    f.write = [&fileSystem](const QByteArray &bytes, const QString &to) { return fileSystem.copyDataToFile(bytes, to); };
    f.rename = [&fileSystem](const QString &from, const QString &to) { return fileSystem.rename(from, to); };
    f.unlink = [&fileSystem](const QString &path) { return fileSystem.unlink(path); };
    f.unlinkFolder = [&fileSystem](const QString &path) { return fileSystem.unlinkFolder(path); };
    f.lookup = [&fileSystem](const QString &path) {
        Lookup found;
        AFCDirectoryAccess *media = fileSystem.afcMediaDirectory();
        const std::optional<QVariantMap> info = media && !path.isEmpty() ? media->getFileInfo(path) : std::nullopt;
        if (info) {
            found.answer = Lookup::Answer::There;
            found.state = DeviceFileState::fromInfo(*info);
        } else if (media && media->lastStatus() == AFCStatus::NotFound) {
            found.answer = Lookup::Answer::NotThere;
        }
        return found;
    };
    if (moreConnections)
        f.lanes = [&fileSystem, moreConnections]() -> std::unique_ptr<AFCLanes> {
            AFCDirectoryAccess *media = fileSystem.afcMediaDirectory();
            return media ? media->lanes(moreConnections) : nullptr;
        };
    return f;
}

std::optional<GRVLibraryFileIdentity> GRVPhotoLibraryRepair::identityOnDevice(const Files &files, const QString &path,
                                                                              GRVLibraryFileIdentity::Kind kind)
{
    const std::optional<FileState> info = files.info(path);
    if (!info || !info->isFile())
        return std::nullopt;
    GRVLibraryFileIdentity id;
    id.size = info->size;
    id.modifiedNs = info->modifiedNs;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (qint64 at = 0; at < info->size; at += kReadChunk) {
        const qint64 length = std::min(kReadChunk, info->size - at);
        const std::optional<QByteArray> bytes = files.read(path, at, length);
        if (!bytes || bytes->size() != length)
            return std::nullopt;
        if (at == 0)
            id.markers = GRVLibraryFileIdentity::markersOf(kind, bytes->left(GRVLibraryFileIdentity::headLength(kind)));
        hash.addData(*bytes);
    }
    if (info->size == 0)
        id.markers = GRVLibraryFileIdentity::markersOf(kind, {});
    id.digest = hash.result().toHex();
    return id;
}

bool GRVPhotoLibraryRepair::looksUnchanged(const Files &files, const QString &path, const GRVLibraryFileIdentity &recorded,
                                           GRVLibraryFileIdentity::Kind kind)
{
    const std::optional<FileState> info = files.info(path);
    if (!info || !info->isFile() || info->size != recorded.size || info->modifiedNs != recorded.modifiedNs)
        return false;
    const std::optional<QByteArray> head = readHead(files, path, GRVLibraryFileIdentity::headLength(kind));
    return head && GRVLibraryFileIdentity::markersOf(kind, *head) == recorded.markers;
}

bool GRVPhotoLibraryRepair::logHoldsAWrite(const Files &files, const QString &path)
{
    const std::optional<FileState> info = files.info(path);
    if (!info)
        return false;
    if (!info->isFile())
        return true;
    const std::optional<QByteArray> header = readHead(files, path, std::min<qint64>(info->size, 32));
    if (!header)
        return true;
    const qint64 end = logFirstFrameEnd(*header);
    if (end > info->size)
        return false;
    const std::optional<QByteArray> head = files.read(path, 0, end);
    return !head || logHoldsAFrame(*head);
}

DeviceFileResult GRVPhotoLibraryRepair::replaceFile(const Files &files, const QByteArray &bytes, const QString &path)
{
    const QString temporary = newName(path);
    if (files.info(temporary))
        (void)files.unlink(temporary);
    if (const DeviceFileResult written = files.write(bytes, temporary); !written) {
        (void)files.unlink(temporary);
        return written;
    }
    const std::optional<FileState> check = files.info(temporary);
    if (!check || check->size != bytes.size()) {
        (void)files.unlink(temporary);
        return DeviceFileResult::failure(AFCStatus::WriteFailed, QStringLiteral("%1 was not written whole").arg(temporary));
    }
    if (const DeviceFileResult renamed = files.rename(temporary, path); !renamed) {
        (void)files.unlink(temporary);
        return renamed;
    }
    return DeviceFileResult::success();
}

QString GRVPhotoLibraryRepair::backupRootIn(const QString &appSupportPath)
{
    return QDir(appSupportPath.isEmpty() ? MyHelper::getAppSupportPath() : appSupportPath)
        .filePath(QStringLiteral("CleanBackup"));
}

GRVPhotoLibraryRepair::Result GRVPhotoLibraryRepair::repair(const Files &files, const Context &context)
{
    Result result;
    const std::optional<QList<AMFileEntity>> photoData = files.items(kFolder);
    if (!photoData) {
        result.outcome = Outcome::Unknown;
        result.message = qtTrId("Repair_Unfinished");
        qCWarning(lcDevice).noquote() << "repair: the photo folder" << kFolder << "cannot be listed";
        return result;
    }
    QStringList ours;
    bool recordThere = false;
    for (const AMFileEntity &e : *photoData) {
        if (e.Name == GRVPhotoLibraryRecord::kFileName)
            recordThere = e.FileType == AMFileEntity::File;
        if (e.Name.contains(QLatin1String(".corvo-")))
            ours << kFolder + u'/' + e.Name;
    }
    std::optional<GRVPhotoLibraryRecord> record;
    if (recordThere) {
        const std::optional<FileState> info = files.info(GRVPhotoLibraryRecord::kPath);
        if (info && info->size <= GRVPhotoLibraryRecord::kMaxBytes)
            if (const std::optional<QByteArray> bytes = files.read(GRVPhotoLibraryRecord::kPath, 0, info->size))
                record = GRVPhotoLibraryRecord::fromBytes(*bytes);
    }
    if (!record || record->serialNumber != context.serialNumber) {
        // Nothing here says what these files are: they are never acted on.
        if (!ours.isEmpty())
            logOnce(context.serialNumber, ours,
                    QStringLiteral("The device holds files named like a clean's (%1) but %2; they are left alone.")
                        .arg(ours.join(QStringLiteral(", ")),
                             !recordThere ? QStringLiteral("no record of that clean")
                             : record     ? QStringLiteral("their record is of another device")
                                          : QStringLiteral("their record cannot be read")));
        return result;
    }
    return RepairRun(files, context, std::move(*record)).run();
}

GRVPhotoLibraryRepair::Result GRVPhotoLibraryRepair::repairOnConnect(GRVFileSystem &fileSystem, const Context &context,
                                                                     AFCLanes::Opener moreConnections)
{
    const Files files = onFileSystem(fileSystem, std::move(moreConnections));
    const std::optional<FileState> record = files.info(GRVPhotoLibraryRecord::kPath);
    if (!record) {
        // No clean is pending: names without a record are only logged, without taking the lock.
        // A photo folder that cannot be listed now (a phone not unlocked since it restarted, a
        // service that refused) is nothing to tell.
        const Result names = repair(files, context);
        if (names.outcome == Outcome::Unknown)
            return {};
        return names;
    }
    if (const DeviceFileResult locked = fileSystem.startSync(true); !locked) {
        Result notLocked;
        if (locked.status == AFCStatus::Busy) {
            // Another holds the lock: another program, or a copy of this one whose clean is
            // running and wrote that record. Nothing is known of a cut; the device is in use.
            notLocked.outcome = Outcome::InUse;
            notLocked.message = qtTrId("Repair_InUse");
        } else {
            // The lock was not refused but not given either (no answer, a lost connection, a
            // refused lock file): the record waits, told in the device's own terms.
            notLocked.outcome = Outcome::Unfinished;
            notLocked.message = qtTrId("Repair_LockNotTaken").arg(locked.error);
        }
        qCInfo(lcDevice).noquote() << QStringLiteral("repair: a clean's record is on the device, and its sync lock was "
                                                     "not taken (%1); the record is looked at on the next connect")
                                          .arg(locked.error);
        return notLocked;
    }
    const Result result = repair(whileLocked(files, fileSystem), context);
    fileSystem.endSync();
    return result;
}

GRVPhotoLibraryRepair::Files GRVPhotoLibraryRepair::whileLocked(const Files &files, GRVFileSystem &fileSystem)
{
    // A lock that went with its connection is taken again before the next change; a change
    // without it is not asked for, and stays for the next connect.
    const auto held = [&fileSystem]() -> DeviceFileResult {
        if (!fileSystem.syncLockLost())
            return DeviceFileResult::success();
        qCWarning(lcDevice) << "repair: the sync lock went with its connection; taking it again";
        fileSystem.endSync();
        const DeviceFileResult again = fileSystem.startSync(true);
        if (again)
            return again;
        return DeviceFileResult::failure(
            AFCStatus::ConnectionLost,
            QStringLiteral("the device's sync lock went with its connection and was not taken again: %1").arg(again.error));
    };
    Files f = files;
    f.write = [held, write = files.write](const QByteArray &bytes, const QString &to) {
        const DeviceFileResult lock = held();
        return lock ? write(bytes, to) : lock;
    };
    f.rename = [held, rename = files.rename](const QString &from, const QString &to) {
        const DeviceFileResult lock = held();
        return lock ? rename(from, to) : lock;
    };
    f.unlink = [held, unlink = files.unlink](const QString &path) {
        const DeviceFileResult lock = held();
        return lock ? unlink(path) : lock;
    };
    f.unlinkFolder = [held, unlinkFolder = files.unlinkFolder](const QString &path) {
        const DeviceFileResult lock = held();
        return lock ? unlinkFolder(path) : lock;
    };
    // The lanes remove too: without the lock there are none, and the changes go one at a time
    // through the checks above.
    if (files.lanes)
        f.lanes = [held, lanes = files.lanes]() -> std::unique_ptr<AFCLanes> { return held() ? lanes() : nullptr; };
    return f;
}
