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
    static constexpr size_t kLog = 1, kIndex = 2;   // indexes into kSuffixes
    // The device's path of a file ("PhotoData/Photos.sqlite" and its companions).
    static QString devicePath(size_t index);

    // Why a copy could not be made, in terms the page words for the user.
    enum class Problem {
        None,
        NoDatabase,   // the device has no photo database
        KeptChanging,   // the phone wrote to its library during every attempt
        Unreadable,   // a file could not be copied, or the working folder not made
        Unanswered,   // the device did not answer about its database
    };
    // The id of the text that tells the user the problem in plain words (empty for None).
    static QString problemTextId(Problem problem);

    // Copies the files the device has; every copy must be whole (its size the device's). The
    // database and its log must be the same on the device before and after their copy (a copy
    // the phone wrote to meanwhile is made again); the index changes under every reader of the
    // library and is copied as found, never compared. None, with error (for the log) and
    // problem set, when the device has no database or no steady copy could be made.
    static std::unique_ptr<GRVDatabaseCopy> make(GRVJunkDeviceFiles &files, const QString &sessionFolder, const QString &purpose,
                                                 QString *error, Problem *problem = nullptr);

    QString folder() const { return dir_.path(); }
    QString databasePath() const { return dir_.filePath(QStringLiteral("Photos.sqlite")); }
    // The device's file information of each file at copy time ("" / "-wal" / "-shm"); none when absent.
    const std::array<std::optional<GRVJunkFileInfo>, 3> &deviceState() const { return state_; }
    // What each file was at copy time (its device size and time, the copy's markers and digest).
    const std::array<std::optional<GRVLibraryFileIdentity>, 3> &identities() const { return identities_; }
    static GRVLibraryFileIdentity::Kind kindOf(size_t index);

    // How the device's database differs from the copied one (size, time, header markers), in
    // words for the log; none when it does not.
    [[nodiscard]] std::optional<QString> databaseChange(GRVJunkDeviceFiles &files) const;
    // What changed in the device's library since copy time, in words for the log; none when
    // nothing did. The database and its log decide: the same size, time and header markers, a
    // log that was empty or absent may be absent, empty or hold no write. Those in movedAside
    // (indexes into kSuffixes) were moved away by the caller: their moved-aside file must be the
    // very one copied (its digest too, for a phone that kept it open goes on writing to it), and
    // the name left behind may only hold a log without a write. The index is never evidence.
    [[nodiscard]] std::optional<QString> deviceChange(GRVJunkDeviceFiles &files,
                                                      const std::array<bool, 3> &movedAside = {}) const;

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
    QString localPath(size_t index) const;
    // A device file's state, for the log.
    static QString describe(const std::optional<GRVJunkFileInfo> &info);
    // Whether two states of one file tell the same content.
    static bool sameState(size_t index, const std::optional<GRVJunkFileInfo> &a, const std::optional<GRVJunkFileInfo> &b);

    QTemporaryDir dir_;
    std::array<std::optional<GRVJunkFileInfo>, 3> state_;
    std::array<std::optional<GRVLibraryFileIdentity>, 3> identities_;
};
