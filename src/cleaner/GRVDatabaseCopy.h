#pragma once

#include "GRVJunkDevice.h"

#include <QString>
#include <QTemporaryDir>

#include <array>
#include <memory>
#include <optional>

// A private copy of a device's photo database ("PhotoData/Photos.sqlite" with its "-wal" and
// "-shm") in a folder of its own inside the device's session folder, so a model refresh that
// replaces the session copy never touches it, and no stale companion from an earlier copy is
// ever read beside it. The folder goes with the object.
class GRVDatabaseCopy {
public:
    static inline const QString kDevicePath = QStringLiteral("PhotoData/Photos.sqlite");
    static constexpr std::array<const char *, 3> kSuffixes{"", "-wal", "-shm"};

    // Copies the files the device has; every copy must be whole (its size the device's). None,
    // with error set, when the device has no database or a copy failed.
    static std::unique_ptr<GRVDatabaseCopy> make(GRVJunkDeviceFiles &files, const QString &sessionFolder,
                                                 const QString &purpose, QString *error);

    QString folder() const { return dir_.path(); }
    QString databasePath() const { return dir_.filePath(QStringLiteral("Photos.sqlite")); }
    // The device's file information of each file at copy time ("" / "-wal" / "-shm"); none when absent.
    const std::array<std::optional<GRVJunkFileInfo>, 3> &deviceState() const { return state_; }
    // What each file was at copy time (its device size and time, the copy's markers and digest).
    const std::array<std::optional<GRVLibraryFileIdentity>, 3> &identities() const { return identities_; }
    static GRVLibraryFileIdentity::Kind kindOf(size_t index);

    // Whether the device's database files are as they were at copy time: the same presence
    // (a companion that appeared since is a change), size, time and header markers. Those in
    // movedAside (indexes into kSuffixes) were moved away by the caller: they must be gone.
    [[nodiscard]] bool deviceUnchanged(GRVJunkDeviceFiles &files, const std::array<bool, 3> &movedAside = {}) const;

    // Copies the pristine files to "<backupRoot>/<serial>/<yyyyMMdd-HHmmss-zzz>/"; the folder,
    // or none with error set. Call before the working copy is opened.
    std::optional<QString> keepBackup(const QString &backupRoot, const QString &serialNumber, QString *error) const;
    static constexpr int kBackupsKept = 5;
    // For a backup whose clean left nothing pending on the device. A clean that changed the
    // library marks its backup finished, and of the device's backups the newest kBackupsKept
    // stay (see boundBackups); one that changed nothing keeps none. Whether the backup stays.
    static bool settleBackup(const QString &backupFolder, bool libraryChanged);
    // Of the backups in a device's folder (the folders named by their time alone) the newest
    // kBackupsKept stay. An older one goes when its clean finished (marked), or when it has
    // neither the mark nor a record beside it (a version that kept neither, or a clean that never
    // wrote to the device); never one beside which files left on the device were kept.
    static void boundBackups(const QString &deviceFolder);

private:
    explicit GRVDatabaseCopy(const QString &templatePath);

    QTemporaryDir dir_;
    std::array<std::optional<GRVJunkFileInfo>, 3> state_;
    std::array<std::optional<GRVLibraryFileIdentity>, 3> identities_;
};
