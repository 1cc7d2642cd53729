#pragma once
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

class GRVDeviceFileAccess;

// Disk figures of a device in bytes (lockdown "com.apple.disk_usage").
struct GRVDiskUsage
{
    qint64 totalDiskCapacity = 0;
    qint64 totalDataAvailable = 0;
    bool read = false;   // the device gave both figures
};

// What the photo model needs of one connected device.
struct GRVPhotoSource
{
    QString uniqueKey;          // serial number: names the device everywhere
    QString productVersion;     // system version string, e.g. "9.3.2"
    QString sessionFolderPath;  // host folder where the device's database copy lives
    std::shared_ptr<GRVDeviceFileAccess> files;
    std::function<GRVDiskUsage()> diskUsage;   // read on demand; may be empty
    // Diagnostics: called with every statement the reader runs, its parameters filled in.
    std::function<void(const QString &sql)> statementTrace;

    // A database built to hurt must not hang or flood a load: set, the flag stops it (between
    // and inside statements); a statement that runs longer than the limit, or a load that reads
    // more records than the cap (far above any real library), ends it as damaged.
    std::shared_ptr<const std::atomic<bool>> stop;
    std::chrono::milliseconds statementTimeLimit{30000};
    qint64 maxRecords = 5'000'000;
};
