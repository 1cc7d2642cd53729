/*
 * Gives the photo model its view of a sync device: photoSource fills a GRVPhotoSource and wraps
 * the device in an adapter that forwards file checks and copies to it.
 */
#include "GRVSyncDevice.h"

#include "GRVDeviceFileAccess.h"

namespace {

// The sync device's files as the photo model reads them: existence and copies only.
class SyncDeviceFiles final : public GRVDeviceFileAccess
{
public:
    explicit SyncDeviceFiles(GRVSyncDevice &device) : device_(device) {}
    bool fileExists(const QString &devicePath) override { return device_.fileExists(devicePath); }
    DeviceFileAnswer fileAnswer(const QString &devicePath) override { return device_.fileAnswer(devicePath); }
    bool hasStoppedAnswering() override { return device_.hasStoppedAnswering(); }
    bool hasLeft() override { return device_.hasLeft(); }
    bool copyFileToHost(const QString &devicePath, const QString &hostPath, QString *error) override
    {
        return device_.copyFileToHost(devicePath, hostPath, error);
    }
    std::optional<qint64> fileLength(const QString &) override { return std::nullopt; }
    // An empty list here means that no listing is offered, not that the folder is empty.
    QStringList itemsInFolder(const QString &) override { return {}; }

private:
    // Not owned: the device must outlive every source that shares this object.
    GRVSyncDevice &device_;
};

} // namespace

// diskUsage, statementTrace and stop stay empty here, so users must test them first.
GRVPhotoSource GRVSyncDevice::photoSource(const QString &sessionFolderPath)
{
    GRVPhotoSource source;
    source.uniqueKey = uniqueKey();
    source.productVersion = productVersion();
    source.sessionFolderPath = sessionFolderPath;
    source.files = std::make_shared<SyncDeviceFiles>(*this);
    return source;
}
