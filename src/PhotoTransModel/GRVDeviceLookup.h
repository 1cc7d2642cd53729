#pragma once
#include <QString>
#include <memory>
#include <mutex>
#include <optional>

class GRVDeviceFileAccess;

// Shared by the records of one load: answers their lazy device questions, one at a time.
class GRVDeviceLookup
{
public:
    explicit GRVDeviceLookup(std::shared_ptr<GRVDeviceFileAccess> files);

    // Path of the first entry of a device folder, none when the folder is empty or missing.
    QString firstEntryPath(const QString &deviceFolder);
    std::optional<qint64> fileLength(const QString &deviceFile);

    std::mutex &mutex() { return m_mutex; }

private:
    std::shared_ptr<GRVDeviceFileAccess> m_files;
    std::mutex m_mutex;
};
