#include "GRVDatabaseCopy.h"

#include "CleanerLog.h"
#include "GRVPhotoLibraryRepair.h"
#include "MyHelper.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

const QString &kFinished = GRVPhotoLibraryRepair::kFinishedMark;
const QString kLeftOnDevice = QStringLiteral("left-on-device");

// A backup's folder is named by its time alone; others (files kept from the device) are none.
bool isBackupName(const QString &name)
{
    static const QRegularExpression stamp(QStringLiteral("^[0-9]{8}-[0-9]{6}-[0-9]{3}$"));
    return stamp.match(name).hasMatch();
}
constexpr int kCopyAttempts = 3;

} // namespace

bool GRVDatabaseCopy::settleBackup(const QString &backupFolder, bool libraryChanged)
{
    if (backupFolder.isEmpty())
        return false;
    // A clean that changed nothing keeps no backup: it is the library as the device still has
    // it. Files kept from the device stay with theirs.
    if (!libraryChanged && !QDir(backupFolder).exists(kLeftOnDevice)) {
        qCInfo(lcCleaner).noquote() << "the clean changed nothing: removing its backup" << backupFolder;
        QDir(backupFolder).removeRecursively();
        return false;
    }
    QFile mark(QDir(backupFolder).filePath(kFinished));
    if (!mark.open(QIODevice::WriteOnly))
        qCWarning(lcCleaner).noquote() << "cannot mark the clean backup" << backupFolder << "as finished";
    if (libraryChanged)
        boundBackups(QFileInfo(backupFolder).path());
    return true;
}

void GRVDatabaseCopy::boundBackups(const QString &deviceFolder)
{
    QFileInfoList backups;
    for (const QFileInfo &e :
         QDir(deviceFolder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name | QDir::Reversed))
        if (isBackupName(e.fileName()))
            backups << e;
    for (qsizetype i = kBackupsKept; i < backups.size(); ++i) {
        const QDir old(backups[i].filePath());
        const bool done = old.exists(kFinished) || !old.exists(GRVPhotoLibraryRecord::kFileName);
        if (done && !old.exists(kLeftOnDevice)) {
            qCInfo(lcCleaner).noquote() << "removing the old clean backup" << old.path();
            QDir(old.path()).removeRecursively();
        }
    }
}

GRVDatabaseCopy::GRVDatabaseCopy(const QString &templatePath)
    : dir_(templatePath)
{
}

std::unique_ptr<GRVDatabaseCopy> GRVDatabaseCopy::make(GRVJunkDeviceFiles &files, const QString &sessionFolder,
                                                       const QString &purpose, QString *error, Problem *problem)
{
    const auto failed = [&](Problem why, const QString &text) -> std::unique_ptr<GRVDatabaseCopy> {
        qCWarning(lcCleaner).noquote() << text;
        if (error)
            *error = text;
        if (problem)
            *problem = why;
        return nullptr;
    };
    const QString parent = sessionFolder.isEmpty() ? MyHelper::getAppTempPath() : sessionFolder;
    if (!QDir().mkpath(parent))
        return failed(Problem::Unreadable, QStringLiteral("cannot create the working folder in %1").arg(parent));
    std::unique_ptr<GRVDatabaseCopy> copy(
        new GRVDatabaseCopy(QDir(parent).filePath(purpose + QStringLiteral("-XXXXXX"))));
    if (!copy->dir_.isValid())
        return failed(Problem::Unreadable, QStringLiteral("cannot create a working folder in %1").arg(parent));

    // The phone may write, checkpoint or close its library while it is copied: a copy counts only
    // when the database and its log are the same on the device before and after it, else it is
    // made again. The phone's photo service opens the library whenever it is read, which
    // rewrites the index: the index is copied as found (SQLite rebuilds it from the log when the
    // copy is opened) and never compared.
    for (int attempt = 1;; ++attempt) {
        std::array<std::optional<GRVJunkFileInfo>, 3> before;
        for (size_t i = 0; i < kSuffixes.size(); ++i) {
            const QString device = devicePath(i);
            QFile::remove(copy->localPath(i));
            before[i] = files.fileInfo(device);
            if (!before[i] && i == 0) {
                // No information is not "no database": only a device that says so has none.
                const std::vector<GRVJunkAnswer> asked = files.questions()->fileInfos({device});
                const GRVJunkAnswer::State state = asked.empty() ? GRVJunkAnswer::State::NoAnswer : asked.front().state;
                if (state == GRVJunkAnswer::State::NoAnswer)
                    return failed(Problem::Unanswered, QStringLiteral("the device did not answer about its photo database"));
                if (state == GRVJunkAnswer::State::Refused)
                    return failed(Problem::Unreadable, QStringLiteral("the device refused to describe its photo database (%1)")
                                                           .arg(asked.front().why));
                if (state == GRVJunkAnswer::State::NotThere)
                    return failed(Problem::NoDatabase, QStringLiteral("the device has no photo database"));
                before[i] = asked.front().info;
            }
            if (before[i] && !before[i]->isFile() && i < kIndex)
                return failed(Problem::Unreadable, QStringLiteral("%1 on the device is not a file").arg(device));
        }
        QString change;
        for (size_t i = 0; i < kIndex && change.isEmpty(); ++i) {
            if (!before[i])
                continue;   // a log the device does not have is simply not there
            const QString device = devicePath(i);
            const DeviceFileResult r = files.download(device, copy->localPath(i));
            if (!r && files.fileInfo(device) == before[i])
                return failed(Problem::Unreadable, QStringLiteral("cannot copy %1: %2").arg(device, r.error));
            if (!r)
                change = QStringLiteral("%1 changed while it was copied (%2)").arg(device, r.error);
            else if (const qint64 got = QFileInfo(copy->localPath(i)).size(); got != before[i]->size)
                change = QStringLiteral("%1 had %2 bytes, its copy %3").arg(device).arg(before[i]->size).arg(got);
        }
        if (before[kIndex]) {
            if (before[kIndex]->isFile() && files.download(devicePath(kIndex), copy->localPath(kIndex)))
                before[kIndex]->size = QFileInfo(copy->localPath(kIndex)).size();
            else
                before[kIndex].reset();
        }
        for (size_t i = 0; i < kIndex && change.isEmpty(); ++i) {
            const std::optional<GRVJunkFileInfo> after = files.fileInfo(devicePath(i));
            if (!sameState(i, before[i], after))
                change = QStringLiteral("%1 was %2 before the copy and %3 after it")
                             .arg(devicePath(i), describe(before[i]), describe(after));
        }
        if (change.isEmpty()) {
            copy->state_ = before;
            for (size_t i = 0; i < kSuffixes.size(); ++i) {
                if (!before[i])
                    continue;
                copy->identities_[i] = GRVLibraryFileIdentity::ofLocalFile(copy->localPath(i), kindOf(i), before[i]->modifiedNs);
                if (!copy->identities_[i] && i < kIndex)
                    return failed(Problem::Unreadable, QStringLiteral("cannot read the copy of %1").arg(devicePath(i)));
                if (!copy->identities_[i])
                    copy->state_[i].reset();
            }
            qCInfo(lcCleaner).noquote() << "copied the photo library:" << describe(before[0]) << "database,"
                                        << describe(before[1]) << "log (the index is not compared)";
            return copy;
        }
        if (attempt == kCopyAttempts)
            return failed(Problem::KeptChanging,
                          QStringLiteral("the photo library kept changing on the device while it was copied: %1").arg(change));
        qCInfo(lcCleaner).noquote() << QStringLiteral("the photo library changed on the device while it was copied (%1); "
                                                      "copying it again")
                                           .arg(change);
    }
}

QString GRVDatabaseCopy::problemTextId(Problem problem)
{
    switch (problem) {
    case Problem::None: break;
    case Problem::NoDatabase: return QStringLiteral("Junk_Why_No_Library");
    case Problem::KeptChanging: return QStringLiteral("Junk_Why_Library_Changing");
    case Problem::Unreadable: return QStringLiteral("Junk_Why_Library_Unreadable");
    case Problem::Unanswered: return QStringLiteral("Junk_Why_No_Answer");
    }
    return {};
}

QString GRVDatabaseCopy::devicePath(size_t index)
{
    return kDevicePath + QLatin1String(kSuffixes[index]);
}

QString GRVDatabaseCopy::localPath(size_t index) const
{
    return databasePath() + QLatin1String(kSuffixes[index]);
}

QString GRVDatabaseCopy::describe(const std::optional<GRVJunkFileInfo> &info)
{
    if (!info)
        return QStringLiteral("absent");
    return QStringLiteral("%1 bytes, modified %2 ns").arg(info->size).arg(info->modifiedNs);
}

bool GRVDatabaseCopy::sameState(size_t index, const std::optional<GRVJunkFileInfo> &a, const std::optional<GRVJunkFileInfo> &b)
{
    // A log that is not there and an empty one both hold no write: a reader of the library
    // leaves an empty log behind, the phone's last connection removes it as it closes.
    if (index == kLog && (!a || a->size == 0) && (!b || b->size == 0))
        return true;
    return a == b;
}

GRVLibraryFileIdentity::Kind GRVDatabaseCopy::kindOf(size_t index)
{
    using Kind = GRVLibraryFileIdentity::Kind;
    return index == 0 ? Kind::Database : index == kLog ? Kind::Log : Kind::Index;
}

std::optional<QString> GRVDatabaseCopy::databaseChange(GRVJunkDeviceFiles &files) const
{
    const QString database = devicePath(0);
    if (!GRVPhotoLibraryRepair::looksUnchanged(files.repairFiles(), database, *identities_[0], kindOf(0)))
        return QStringLiteral("%1 is not the copied one by its size, time or header (%2 at the copy, %3 now)")
            .arg(database, describe(state_[0]), describe(files.fileInfo(database)));
    return std::nullopt;
}

std::optional<QString> GRVDatabaseCopy::deviceChange(GRVJunkDeviceFiles &files, const std::array<bool, 3> &movedAside) const
{
    using Repair = GRVPhotoLibraryRepair;
    const Repair::Files view = files.repairFiles();
    const QString log = devicePath(kLog);
    if (std::optional<QString> change = databaseChange(files))
        return change;
    const std::optional<GRVLibraryFileIdentity> &copied = identities_[kLog];
    if (movedAside[kLog] && copied) {
        // A connection the phone opened before the move goes on writing to the file it holds
        // open, now under its moved-aside name: that file must be the very one copied.
        const QString aside = Repair::asideName(log);
        if (!Repair::looksUnchanged(view, aside, *copied, kindOf(kLog)))
            return QStringLiteral("%1 is not the log the copy read by its size, time or header (%2 at the copy, %3 now)")
                .arg(aside, describe(state_[kLog]), describe(files.fileInfo(aside)));
        const std::optional<GRVLibraryFileIdentity> now = Repair::identityOnDevice(view, aside, kindOf(kLog));
        if (!now || now->digest != copied->digest)
            return QStringLiteral("%1 does not hold what the copy read (its digest differs)").arg(aside);
    } else if (copied && copied->size > 0) {
        if (!Repair::looksUnchanged(view, log, *copied, kindOf(kLog)))
            return QStringLiteral("%1 is not the copied one by its size, time or header (%2 at the copy, %3 now)")
                .arg(log, describe(state_[kLog]), describe(files.fileInfo(log)));
        return std::nullopt;
    }
    // Where the copy found no log, or one without a write, or the log was moved aside: a log
    // that is there now may only be one a reader left (without a write).
    if (Repair::logHoldsAWrite(view, log))
        return QStringLiteral("%1 holds a write the copy did not read (%2 at the copy, %3 now)")
            .arg(log, describe(movedAside[kLog] ? std::nullopt : state_[kLog]), describe(files.fileInfo(log)));
    return std::nullopt;
}

std::optional<QString> GRVDatabaseCopy::keepBackup(const QString &backupRoot, const QString &serialNumber,
                                                   QString *error) const
{
    const auto failed = [&](const QString &text) -> std::optional<QString> {
        qCWarning(lcCleaner).noquote() << text;
        if (error)
            *error = text;
        return std::nullopt;
    };
    // The serial number comes from the device: it names a host folder only as one safe component.
    const std::optional<QString> deviceFolder = MyHelper::safeChildPath(backupRoot, serialNumber);
    if (backupRoot.isEmpty() || !deviceFolder)
        return failed(QStringLiteral("no backup folder for this device"));
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    const QString folder = MyHelper::getFolderPathAlias(QDir(*deviceFolder).filePath(stamp));
    if (!QDir().mkpath(folder))
        return failed(QStringLiteral("cannot create the backup folder %1").arg(folder));
    for (size_t i = 0; i < kSuffixes.size(); ++i) {
        if (!state_[i])
            continue;
        const QString from = databasePath() + QLatin1String(kSuffixes[i]);
        const QString to = QDir(folder).filePath(QStringLiteral("Photos.sqlite") + QLatin1String(kSuffixes[i]));
        if (!QFile::copy(from, to) || QFileInfo(to).size() != QFileInfo(from).size()) {
            QDir(folder).removeRecursively();
            return failed(QStringLiteral("cannot write the backup %1").arg(to));
        }
    }
    return folder;
}
