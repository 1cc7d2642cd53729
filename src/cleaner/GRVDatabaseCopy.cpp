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
                                                       const QString &purpose, QString *error)
{
    const auto failed = [&](const QString &text) -> std::unique_ptr<GRVDatabaseCopy> {
        qCWarning(lcCleaner).noquote() << text;
        if (error)
            *error = text;
        return nullptr;
    };
    const QString parent = sessionFolder.isEmpty() ? MyHelper::getAppTempPath() : sessionFolder;
    if (!QDir().mkpath(parent))
        return failed(QStringLiteral("cannot create the working folder in %1").arg(parent));
    std::unique_ptr<GRVDatabaseCopy> copy(
        new GRVDatabaseCopy(QDir(parent).filePath(purpose + QStringLiteral("-XXXXXX"))));
    if (!copy->dir_.isValid())
        return failed(QStringLiteral("cannot create a working folder in %1").arg(parent));

    // The phone may write, checkpoint or close its library while it is copied: a copy counts only
    // when each file is the same on the device before and after it, else it is made again.
    for (int attempt = 1;; ++attempt) {
        std::array<std::optional<GRVJunkFileInfo>, 3> before;
        for (size_t i = 0; i < kSuffixes.size(); ++i) {
            const QString device = kDevicePath + QLatin1String(kSuffixes[i]);
            QFile::remove(copy->databasePath() + QLatin1String(kSuffixes[i]));
            before[i] = files.fileInfo(device);
            if (!before[i] && i == 0)
                return failed(QStringLiteral("the device has no photo database"));
            if (before[i] && !before[i]->isFile())
                return failed(QStringLiteral("%1 on the device is not a file").arg(device));
        }
        bool changed = false;
        for (size_t i = 0; i < kSuffixes.size() && !changed; ++i) {
            if (!before[i])
                continue;   // a companion the device does not have is simply not there
            const QString device = kDevicePath + QLatin1String(kSuffixes[i]);
            const QString local = copy->databasePath() + QLatin1String(kSuffixes[i]);
            const DeviceFileResult r = files.download(device, local);
            if (!r && files.fileInfo(device) == before[i])
                return failed(QStringLiteral("cannot copy %1: %2").arg(device, r.error));
            changed = !r || QFileInfo(local).size() != before[i]->size;
        }
        for (size_t i = 0; i < kSuffixes.size() && !changed; ++i)
            changed = files.fileInfo(kDevicePath + QLatin1String(kSuffixes[i])) != before[i];
        if (!changed) {
            copy->state_ = before;
            for (size_t i = 0; i < kSuffixes.size(); ++i) {
                if (!before[i])
                    continue;
                copy->identities_[i] = GRVLibraryFileIdentity::ofLocalFile(copy->databasePath() + QLatin1String(kSuffixes[i]),
                                                                           kindOf(i), before[i]->modifiedNs);
                if (!copy->identities_[i])
                    return failed(QStringLiteral("cannot read the copy of %1").arg(kDevicePath + QLatin1String(kSuffixes[i])));
            }
            return copy;
        }
        if (attempt == kCopyAttempts)
            return failed(QStringLiteral("the photo library kept changing on the device while it was copied"));
        qCInfo(lcCleaner) << "the photo library changed on the device while it was copied; copying it again";
    }
}

GRVLibraryFileIdentity::Kind GRVDatabaseCopy::kindOf(size_t index)
{
    using Kind = GRVLibraryFileIdentity::Kind;
    return index == 0 ? Kind::Database : index == 1 ? Kind::Log : Kind::Index;
}

bool GRVDatabaseCopy::deviceUnchanged(GRVJunkDeviceFiles &files, const std::array<bool, 3> &movedAside) const
{
    const GRVPhotoLibraryRepair::Files repairView = files.repairFiles();
    for (size_t i = 0; i < kSuffixes.size(); ++i) {
        const QString path = kDevicePath + QLatin1String(kSuffixes[i]);
        if (!identities_[i] || movedAside[i]) {
            if (files.fileInfo(path))
                return false;
            continue;
        }
        // The index changes under every reader; its presence, size and time are what tell a write.
        if (!GRVPhotoLibraryRepair::looksUnchanged(repairView, path, *identities_[i], kindOf(i)))
            return false;
    }
    return true;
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
