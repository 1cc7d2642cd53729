#pragma once
#include "GRVTransferFiles.h"

#include <functional>
#include <memory>

class GRVFileSystem;
class GRVIPod;

// The files of a run on a connected device: its device file system (copies over the file
// service, every byte or nothing), plus what the device object adds (free space, sync lock).
class GRVDeviceTransferFiles : public GRVTransferFiles
{
public:
    explicit GRVDeviceTransferFiles(std::shared_ptr<GRVFileSystem> fileSystem,
                                    std::function<void()> refreshFreeSpace = {}, std::function<void()> endSync = {});

    // The files of a loaded device of the pool; nothing when no device has that key.
    static std::shared_ptr<GRVTransferFiles> forIPodKey(const QString &iPodKey);
    static std::shared_ptr<GRVTransferFiles> forIPod(const std::shared_ptr<GRVIPod> &iPod);

    bool fileExists(const QString &devicePath) override;
    DeviceFileAnswer fileAnswer(const QString &devicePath) override;
    DevicePathAnswer pathAnswer(const QString &devicePath) override;
    [[nodiscard]] bool copyFileToHost(const QString &devicePath, const QString &hostPath, QString *error) override;
    bool hasStoppedAnswering() override;
    bool hasLeft() override;
    void refreshFreeSpace() override;
    void endSync() override;

private:
    static QString absolute(const QString &devicePath);

    std::shared_ptr<GRVFileSystem> m_fileSystem;
    std::function<void()> m_refreshFreeSpace;
    std::function<void()> m_endSync;
};
