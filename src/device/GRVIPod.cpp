#include "GRVIPod.h"

#include "AMDevice.h"
#include "GRVAMFileSystem.h"
#include "GRVDeviceBaseInfo.h"
#include "GRVSession.h"

GRVIPod::GRVIPod(std::shared_ptr<AMDevice> deviceHandle, std::unique_ptr<GRVDeviceBaseInfo> deviceInfo,
                 std::unique_ptr<GRVSession> session, std::unique_ptr<GRVFileSystem> fileSystem)
    : deviceHandle_(std::move(deviceHandle)), deviceInfo_(std::move(deviceInfo)), session_(std::move(session)),
      fileSystem_(std::move(fileSystem))
{
}

GRVIPod::~GRVIPod()
{
    // The file system (and its connections) goes before the device handle.
    fileSystem_.reset();
}

std::shared_ptr<GRVIPod> GRVIPod::initWithDevice(const std::shared_ptr<AMDevice> &device,
                                                 const QString &appSupportPath)
{
    std::unique_ptr<GRVDeviceBaseInfo> info;
    std::unique_ptr<GRVFileSystem> fileSystem;
    // One connection and session for the values and the three service starts.
    const auto build = [&] {
        info = std::make_unique<GRVDeviceBaseInfo>(device);
        auto files = std::make_unique<GRVAMFileSystem>(device->newAFCMediaDirectory(), device->newAMNotificationProxy(),
                                                       device->newAFCCrashLogDirectory());
        // A busy phone may have left the media area's start unanswered: the next file operation
        // opens it.
        files->opensMissingMediaWith(
            [weak = std::weak_ptr<AMDevice>(device)]() -> std::unique_ptr<AFCMediaDirectory> {
                const std::shared_ptr<AMDevice> d = weak.lock();
                return d ? d->newAFCMediaDirectory() : nullptr;
            },
            device->udid());
        fileSystem = std::move(files);
    };
    device->inOneSessionOrWithout(build);
    auto session = std::make_unique<GRVSession>(info->serialNumber(), appSupportPath);
    return std::make_shared<GRVIPod>(device, std::move(info), std::move(session), std::move(fileSystem));
}

QString GRVIPod::uniqueKey() const
{
    std::lock_guard lock(keyMutex_);
    return uniqueKey_;
}

void GRVIPod::setUniqueKey(const QString &key)
{
    std::lock_guard lock(keyMutex_);
    uniqueKey_ = key;
}

DeviceFileResult GRVIPod::startSync(const std::atomic<bool> *stop)
{
    // A media area missing since the load is opened first: the lock lives on it.
    (void)fileSystem_->afcMediaDirectory();
    return fileSystem_->startSync(true, stop);
}

void GRVIPod::endSync()
{
    fileSystem_->endSync();
}
