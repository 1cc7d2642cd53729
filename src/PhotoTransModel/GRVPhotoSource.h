#pragma once
#include <QString>

#include <functional>
#include <memory>

class GRVDeviceFileAccess;

// Disk figures of a device in bytes (lockdown "com.apple.disk_usage").
struct GRVDiskUsage
{
    qint64 totalDiskCapacity = 0;
    qint64 totalDataAvailable = 0;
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
};
