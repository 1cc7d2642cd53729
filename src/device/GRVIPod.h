#pragma once

#include "DeviceFileResult.h"

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

class AMDevice;
class GRVDeviceBaseInfo;
class GRVFileSystem;
class GRVSession;

// One connected, loaded device: its connection side, its properties, its session
// folder on the computer and its file system (shared by every caller).
class GRVIPod {
public:
    GRVIPod(std::shared_ptr<AMDevice> deviceHandle, std::unique_ptr<GRVDeviceBaseInfo> deviceInfo,
            std::unique_ptr<GRVSession> session, std::unique_ptr<GRVFileSystem> fileSystem);
    ~GRVIPod();
    GRVIPod(const GRVIPod &) = delete;
    GRVIPod &operator=(const GRVIPod &) = delete;

    // Builds the device object: properties, then the session folder (inside
    // appSupportPath, the application-support folder when empty), then the file
    // system with its connections. Blocks on the device.
    static std::shared_ptr<GRVIPod> initWithDevice(const std::shared_ptr<AMDevice> &device,
                                                   const QString &appSupportPath = QString());

    const std::shared_ptr<AMDevice> &deviceHandle() const { return deviceHandle_; }
    GRVDeviceBaseInfo &deviceInfo() const { return *deviceInfo_; }
    GRVSession &session() const { return *session_; }
    GRVFileSystem &fileSystem() const { return *fileSystem_; }

    QString uniqueKey() const;
    void setUniqueKey(const QString &key);

    // The device sync lock; see GRVAMFileSystem::startSync.
    DeviceFileResult startSync(const std::atomic<bool> *stop = nullptr);
    void endSync();

private:
    std::shared_ptr<AMDevice> deviceHandle_;
    std::unique_ptr<GRVDeviceBaseInfo> deviceInfo_;
    std::unique_ptr<GRVSession> session_;
    std::unique_ptr<GRVFileSystem> fileSystem_;
    mutable std::mutex keyMutex_;
    QString uniqueKey_;
};
