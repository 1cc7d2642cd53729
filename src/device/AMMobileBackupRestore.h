#pragma once

#include "AMService.h"
#include "BackupFolder.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class AFCDirectoryAccess;
class AMDevice;

// What the backup engine knows of the device whose data it keeps: its identity (it names
// the device's folder and must match an existing "Info.plist") and the values written
// into a new "Info.plist".
struct BackupDeviceIdentity {
    QString udid;
    QString serialNumber;
    QString productVersion;
    // Lockdown values of the global domain, by key ("BuildVersion", "DeviceName", ...).
    QVariantMap values;
    // The lockdown domain "com.apple.iTunes".
    QVariantMap iTunesSettings;
    // Bundle identifiers of the installed applications.
    QStringList installedApplications;

    // Reads the values from a connected device (blocks on it).
    static BackupDeviceIdentity fromDevice(AMDevice &device);
};

// The device's backup service: the version handshake, device-link messages, the
// first-generation backup and restore, and the operations of the second generation that
// serve the device's file requests. Everything it writes, reads, lists or deletes on the
// Mac lies inside the chosen backup folder: device-given names and paths that would lead
// out of it are refused and the device is told so.
//
// Work runs on the caller's thread and blocks it; setQuitFlag() and setPaused() may be
// called from any thread. Every wait on the device is bounded (setWaitLimits).
class AMMobileBackupRestore : public AMService
{
public:
    static constexpr quint32 kBackupCommand = 0x65746275;
    static constexpr quint32 kRestoreCommand = 0x65747274;
    static constexpr qint64 kFirstGenerationVersion = 100;
    static constexpr qint64 kSecondGenerationVersion = 300;
    static constexpr qint64 kPieceSize = 8192;     // first-generation restore pieces
    static constexpr qint64 kBlockSize = 32768;    // second-generation raw blocks

    // Starts "com.apple.mobilebackup" (below iOS 4.0) or "com.apple.mobilebackup2" over
    // the secure channel and does the handshake; null when the service cannot be opened.
    static std::unique_ptr<AMMobileBackupRestore> initWithAMDevice(AMDevice &device);

    // On an open service stream; reads the device's version announcement and answers it.
    AMMobileBackupRestore(std::unique_ptr<ServiceByteStream> stream, BackupDeviceIdentity identity,
                          bool isMobileBackup);
    ~AMMobileBackupRestore() override;

    bool backupServiceStatus() const { return serviceIsOpen(); }
    bool handShakeStatus() const { return handShakeStatus_; }
    bool isMobileBackup() const { return isMobileBackup_; }
    const QString &targetUUID() const { return identity_.udid; }

    // Stops a running transfer between messages (and ends a pause).
    bool quitFlag() const { return quitFlag_.load(); }
    void setQuitFlag(bool quit);
    // The engine's own pause: the second generation's file transfer waits while it is set.
    bool isPaused() const;
    void setPaused(bool paused);

    // retryInterval: the pause between reads while the device is preparing; maxSilence:
    // how long the device may send nothing before the transfer fails.
    void setWaitLimits(std::chrono::milliseconds retryInterval, std::chrono::milliseconds maxSilence);

    qint32 restoreFlags() const { return restoreFlags_; }
    bool restoreReboot() const { return restoreReboot_; }
    void setRestoreReboot(bool reboot);
    bool removeNotRestoredItems() const { return removeNotRestoredItems_; }
    void setRemoveNotRestoredItems(bool remove);
    std::optional<QString> backupPassword() const { return backupPassword_; }
    void setBackupPassword(const std::optional<QString> &password) { backupPassword_ = password; }
    // This program's version, written into a new "Info.plist" (initWithAMDevice sets it).
    void setProductVersion(const QString &version) { productVersion_ = version; }

    // Backup (kBackupCommand) or restore (kRestoreCommand) of this device under backupPath.
    // afc reads the device files of a new "Info.plist" (may be null).
    [[nodiscard]] bool requestWithExcute(quint32 command, const QString &backupPath, const QString &sourceUUID,
                                         bool isFullBackup, AFCDirectoryAccess *afc);
    [[nodiscard]] bool mobileBackup(quint32 command, const QString &backupPath, bool isFullBackup,
                                    AFCDirectoryAccess *afc);

    // --- device-link messages
    [[nodiscard]] bool send_dlmsg_to_device(const QVariant &payload);
    static std::optional<QString> getMessage(const QVariant &message);
    [[nodiscard]] std::optional<QVariant> receive_process_message();

    // --- first-generation messages
    [[nodiscard]] bool mobilebackup_send(const QVariantList &message);
    [[nodiscard]] std::optional<QVariant> mobilebackup_receive();
    [[nodiscard]] bool mobilebackup_send_message(const QString &type, const std::optional<QVariant> &options);
    [[nodiscard]] bool mobilebackup_receive_message(const QString &type);
    [[nodiscard]] bool mobilebackup_request_backup(const std::optional<QVariant> &manifest, const QString &basePath,
                                                   const QString &protoVersion);
    [[nodiscard]] bool mobilebackup_request_restore(const QVariant &manifest, int flags, const QString &protoVersion);
    [[nodiscard]] bool mobilebackup_send_backup_file_received();
    [[nodiscard]] bool mobilebackup_receive_restore_file_received();
    [[nodiscard]] bool mobilebackup_receive_restore_application_received();
    [[nodiscard]] bool mobilebackup_send_restore_complete();
    [[nodiscard]] bool mobilebackup_send_error(const QString &reason);

    // --- files of the backup folder
    [[nodiscard]] bool info_plist_new(const QString &path, AFCDirectoryAccess *afc);
    [[nodiscard]] bool info_is_current_device(const QVariantMap &info) const;
    [[nodiscard]] static bool status_plist_write(const QString &folder, bool success);
    [[nodiscard]] static bool status_plist_read(const QString &folder);
    [[nodiscard]] static bool mobilebackup_delete_backup_file_by_hash(const QString &hash, const BackupFolder &folder);
    [[nodiscard]] static bool mobilebackup_check_file_integrity(const BackupFolder &folder, const QString &hash,
                                                                const QVariant &entry);
    // SHA-1 over the data file, then the device path, greylist, domain, application
    // identifier and version, ";"-separated (an empty text as "(null)"); nothing when the
    // file cannot be read.
    static std::optional<QByteArray> compute_datahash(const QString &dataPath, const QString &destPath, bool greylist,
                                                      const QString &domain, const QString &appId,
                                                      const QString &version);

    // --- second generation
    [[nodiscard]] bool mobilebackup2_send_message(const QString &name, const std::optional<QVariantMap> &options);
    [[nodiscard]] std::optional<QVariantMap> internal_mobilebackup2_receive_message(const QString &expectedName);
    // The raw message and, when it has one, its device-link name; empty when nothing came.
    [[nodiscard]] QVariantList mobilebackup2_receive_message();
    [[nodiscard]] bool mobilebackup2_version_exchange(const QList<double> &localVersions, double *remoteVersion);
    [[nodiscard]] bool mobilebackup2_send_request(const QString &request, const QString &targetUDID,
                                                  const QString &sourceUDID, const std::optional<QVariantMap> &options);
    [[nodiscard]] bool mobilebackup2_send_status_response(int code, const QString &status1,
                                                          const std::optional<QVariantMap> &status2);
    [[nodiscard]] static bool mb2_status_check_snapshot_state(const QString &backupDir, const QString &udid,
                                                              const QString &matches);
    void mb2_handle_send_files(const QVariantList &message, const QString &backupDir);
    [[nodiscard]] bool mb2_handle_send_file(const BackupFolder &folder, const QString &path, QVariantMap *errors);
    quint32 mb2_handle_receive_files(const QVariantList &message, const QString &backupDir);
    // The length of the name read, 0 on failure, at the end of the list, on quit or for a
    // name longer than BackupFolder::kMaxNameBytes.
    quint32 mb2_receive_filename(QString *name);
    void mb2_handle_list_directory(const QVariantList &message, const QString &backupDir);
    void mb2_handle_make_directory(const QVariantList &message, const QString &backupDir);
    static void mb2_multi_status_add_file_error(QVariantMap &errors, const QString &path, int code,
                                                const QString &message);
    // The device's error code for a host error number: ENOENT -6, EEXIST -7, others the
    // negated number the device's system uses for the same error.
    static int errno_to_device_error(int hostErrno);
    [[nodiscard]] static bool status_plist_new(const QString &path, bool isFullBackup);

private:
    bool backup(const BackupFolder &folder, bool isFullBackup, AFCDirectoryAccess *afc);
    bool restore(const BackupFolder &folder);
    bool restoreFiles(const BackupFolder &folder, const QVariantMap &files, const QStringList &hashes);
    bool restoreApplications(const QVariantMap &applications);
    // Waits the retry interval; false when quit was set meanwhile.
    bool waitBeforeRetry();
    // Blocks while paused; false when quit is set.
    bool waitWhilePaused();
    bool silenceExceeded(std::chrono::steady_clock::time_point since) const;
    // Raw second-generation stream pieces.
    bool sendBlockHeader(quint32 length, quint8 code);
    bool receiveBigEndian32(quint32 *value);
    bool discard(qint64 length);
    bool sendFileError(const QString &path, int hostErrno, QVariantMap *errors);

    BackupDeviceIdentity identity_;
    bool isMobileBackup_ = true;
    bool handShakeStatus_ = false;
    qint32 restoreFlags_ = 2;
    bool restoreReboot_ = false;
    bool removeNotRestoredItems_ = false;
    std::optional<QString> backupPassword_;
    QString productVersion_;

    std::atomic<bool> quitFlag_{false};
    mutable std::mutex pauseMutex_;
    std::condition_variable pauseChanged_;
    bool paused_ = false;
    std::chrono::milliseconds retryInterval_{2000};
    std::chrono::milliseconds maxSilence_{120000};
};
