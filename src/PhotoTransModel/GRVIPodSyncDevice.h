#pragma once

#include "GRVSyncDevice.h"

#include <atomic>
#include <memory>
#include <mutex>

class AMDevice;
class GRVDeviceBaseInfo;
class GRVFileSystem;
class GRVIPod;

// The photo sync's view of a connected device: its identity values, its file system (with
// the sync lock) and its "com.apple.atc" service.
class GRVIPodSyncDevice final : public GRVSyncDevice {
public:
    GRVIPodSyncDevice(std::shared_ptr<AMDevice> device, std::shared_ptr<GRVDeviceBaseInfo> deviceInfo,
                      std::shared_ptr<GRVFileSystem> fileSystem, const QString &sessionFolder);

    // The sync device of a loaded device of the pool; none when no device has that key.
    static std::shared_ptr<GRVSyncDevice> fromIPodKey(const QString &key);
    // The sync device over a device object (kept alive by it); none without one.
    static std::shared_ptr<GRVSyncDevice> fromIPod(const std::shared_ptr<GRVIPod> &ipod);

    QString uniqueKey() const override;
    QString productVersion() const override;
    int familyCode() const override;
    QString serialNumberForHashing() const override;
    qint32 timeZoneOffsetFromUTC() const override;
    QString sessionFolder() const override { return sessionFolder_; }

    bool fileExists(const QString &devicePath) override;
    DeviceFileAnswer fileAnswer(const QString &devicePath) override;
    DevicePathAnswer pathAnswer(const QString &devicePath) override;
    bool hasStoppedAnswering() override;
    bool hasLeft() override;
    bool copyFileToHost(const QString &devicePath, const QString &hostPath, QString *error) override;
    bool makeDirectory(const QString &devicePath) override;
    bool removeFile(const QString &devicePath) override;
    bool copyFileToDevice(const QString &hostPath, const QString &devicePath, QString *error) override;
    bool writeDataToDevice(const QByteArray &data, const QString &devicePath, QString *error) override;
    bool lastWriteUnanswered() const override { return lastWriteUnanswered_; }
    int removeCutUploads() override;
    std::unique_ptr<AthTransport> openSyncService(QString *error) override;
    bool answers() override;
    bool startSync() override;
    QString syncLockError() const override;
    bool syncLockLost() override;
    void endSync() override;
    GRVPhotoSource photoSource(const QString &sessionFolderPath) override;
    void cancelLockWait() override { stopLockWait_ = true; }
    void allowLockWait() override { stopLockWait_ = false; }

private:
    std::shared_ptr<AMDevice> device_;
    std::shared_ptr<GRVDeviceBaseInfo> info_;
    std::shared_ptr<GRVFileSystem> fileSystem_;
    QString sessionFolder_;
    std::atomic<bool> stopLockWait_{false};
    std::atomic<bool> lastWriteUnanswered_{false};
    mutable std::mutex lockErrorMutex_;
    QString lockError_;
};
