/*
 * Gives the photo sync one object for everything it asks of a connected device: identity values,
 * file transfers, the sync lock and the sync service. The calls are forwarded to the device, its
 * properties and its file system, and a part that is absent gives a neutral value or a failure. A
 * sync can be waiting for the lock while another thread cancels it or asks for the last lock
 * error, so those members are atomic or guarded by a mutex.
 */
#include "GRVIPodSyncDevice.h"

#include "AFCDirectoryAccess.h"
#include "AMDevice.h"
#include "AthServiceTransport.h"
#include "GRVDeviceBaseInfo.h"
#include "GRVFileSystem.h"
#include "GRVFileSystemAccess.h"
#include "GRVIPod.h"
#include "GRVIpodPool.h"
#include "GRVSession.h"
#include "PhotoTransModelLog.h"

#include <QFile>

GRVIPodSyncDevice::GRVIPodSyncDevice(std::shared_ptr<AMDevice> device, std::shared_ptr<GRVDeviceBaseInfo> deviceInfo,
                                     std::shared_ptr<GRVFileSystem> fileSystem, const QString &sessionFolder)
    : device_(std::move(device)), info_(std::move(deviceInfo)), fileSystem_(std::move(fileSystem)),
      sessionFolder_(sessionFolder)
{
}

// An empty key is answered here, without asking the pool.
std::shared_ptr<GRVSyncDevice> GRVIPodSyncDevice::fromIPodKey(const QString &key)
{
    if (key.isEmpty())
        return nullptr;
    return fromIPod(GRVIpodPool::singleton().getIPodByKey(key));
}

std::shared_ptr<GRVSyncDevice> GRVIPodSyncDevice::fromIPod(const std::shared_ptr<GRVIPod> &ipod)
{
    if (!ipod)
        return nullptr;
    // The properties and the file system live as long as the device object; the sync
    // device keeps it.
    std::shared_ptr<GRVDeviceBaseInfo> info(ipod, &ipod->deviceInfo());
    std::shared_ptr<GRVFileSystem> fileSystem(ipod, &ipod->fileSystem());
    // A session without a folder gives an empty path, so sessionFolder() can be empty on a working
    // device.
    return std::make_shared<GRVIPodSyncDevice>(ipod->deviceHandle(), std::move(info), std::move(fileSystem),
                                               ipod->session().sessionFolderPath().value_or(QString()));
}

QString GRVIPodSyncDevice::uniqueKey() const
{
    return info_ ? info_->serialNumber() : QString();
}

QString GRVIPodSyncDevice::productVersion() const
{
    return info_ ? info_->productVersion() : QString();
}

int GRVIPodSyncDevice::familyCode() const
{
    return info_ ? info_->family() : 0;
}

QString GRVIPodSyncDevice::serialNumberForHashing() const
{
    return info_ ? info_->serialNumberForHashing() : QString();
}

qint32 GRVIPodSyncDevice::timeZoneOffsetFromUTC() const
{
    return info_ ? info_->timeZoneOffsetFromUTC() : 0;
}

// Without a file system this says false: nothing is known to have been unplugged. Use answers() to
// learn whether the device can be worked with, as that is false in this case too.
bool GRVIPodSyncDevice::hasLeft()
{
    return fileSystem_ && fileSystem_->hasLeft();
}

bool GRVIPodSyncDevice::fileExists(const QString &devicePath)
{
    return fileSystem_ && fileSystem_->fileExistsAtPath(devicePath);
}

DeviceFileAnswer GRVIPodSyncDevice::fileAnswer(const QString &devicePath)
{
    return fileSystem_ ? fileSystem_->fileAnswer(devicePath) : DeviceFileAnswer::NoAnswer;
}

DevicePathAnswer GRVIPodSyncDevice::pathAnswer(const QString &devicePath)
{
    return fileSystem_ ? fileSystem_->pathAnswer(devicePath) : DevicePathAnswer{};
}

bool GRVIPodSyncDevice::hasStoppedAnswering()
{
    return fileSystem_ && fileSystem_->hasStoppedAnswering();
}

// The error pointer must not be null here, since a failure writes through it directly. The same
// holds for the other calls of this class that take one.
bool GRVIPodSyncDevice::copyFileToHost(const QString &devicePath, const QString &hostPath, QString *error)
{
    if (!fileSystem_) {
        *error = QStringLiteral("no device file system");
        return false;
    }
    const DeviceFileResult r = fileSystem_->copyRemoteFile(devicePath, hostPath);
    // A failed copy leaves nothing of its own; whatever is at hostPath is not ours to remove.
    if (!r.ok())
        *error = r.error;
    return r.ok();
}

// Only success or failure is passed on; the error text of the file system is dropped. removeFile
// does the same.
bool GRVIPodSyncDevice::makeDirectory(const QString &devicePath)
{
    return fileSystem_ && fileSystem_->mkDir(devicePath).ok();
}

bool GRVIPodSyncDevice::removeFile(const QString &devicePath)
{
    return fileSystem_ && fileSystem_->unlink(devicePath).ok();
}

int GRVIPodSyncDevice::removeCutUploads()
{
    AFCDirectoryAccess *media = fileSystem_ ? fileSystem_->afcMediaDirectory() : nullptr;
    // Zero means that nothing was removed, which includes the case where there is no media
    // directory to look in.
    return media ? media->removeCutUploads() : 0;
}

bool GRVIPodSyncDevice::copyFileToDevice(const QString &hostPath, const QString &devicePath, QString *error)
{
    if (!fileSystem_) {
        *error = QStringLiteral("no device file system");
        return false;
    }
    const DeviceFileResult r = fileSystem_->copyLocalFile(hostPath, devicePath);
    if (!r.ok())
        *error = r.error;
    return r.ok();
}

bool GRVIPodSyncDevice::writeDataToDevice(const QByteArray &data, const QString &devicePath, QString *error)
{
    if (!fileSystem_) {
        *error = QStringLiteral("no device file system");
        return false;
    }
    const DeviceFileResult r = fileSystem_->copyDataToFile(data, devicePath);
    // Separates a write the device refused from one it never answered, where the data may or may
    // not have arrived. An answered write sets the flag back to false. Only this method changes
    // it, so copyFileToDevice leaves the value of the last data write standing.
    lastWriteUnanswered_ = r.status == AFCStatus::TimedOut || r.status == AFCStatus::ConnectionLost;
    if (!r.ok())
        *error = r.error;
    return r.ok();
}

std::unique_ptr<AthTransport> GRVIPodSyncDevice::openSyncService(QString *error)
{
    if (!device_) {
        *error = QStringLiteral("no device");
        return nullptr;
    }
    // Started on the device object, so that the sync learns when any call finds the device silent.
    AMServiceRef service = device_->startService(QLatin1String(AthServiceTransport::ServiceName));
    // An invalid service is reported here only when the device has an error text to give. Without
    // one it goes on to open, which gets the same error pointer.
    if (!service.isValid() && !device_->lasterror().isEmpty()) {
        *error = device_->lasterror();
        return nullptr;
    }
    return AthServiceTransport::open(std::move(service), error);
}

bool GRVIPodSyncDevice::answers()
{
    // A quick question on the file service: a device that stopped answering is counted silent
    // after a few seconds, and from then on at once.
    if (!fileSystem_ || fileSystem_->hasLeft())
        return false;
    (void)fileSystem_->fileExistsAtPath(QStringLiteral("/"));
    // The answer about "/" itself does not matter. The question is asked so that the file system
    // notices silence or an unplug, and these two flags are read afterwards.
    return !fileSystem_->hasStoppedAnswering() && !fileSystem_->hasLeft();
}

bool GRVIPodSyncDevice::startSync()
{
    // The wait gets the address of stopLockWait_, so cancelLockWait can end it from another
    // thread. Nothing here resets the flag: after a cancel, allowLockWait must be called before
    // the next startSync, or that wait is stopped as well.
    const DeviceFileResult r = fileSystem_
        ? fileSystem_->startSync(true, &stopLockWait_)
        : DeviceFileResult::failure(AFCStatus::NotSupported, QStringLiteral("no device file system"));
    if (!r.ok())
        qCWarning(lcPhotoModel).noquote() << "the device sync lock was not taken:" << r.error;
    // Locked only after the wait is over, so syncLockError never has to sit through it. A lock
    // that was taken clears the error of an earlier attempt.
    std::lock_guard lock(lockErrorMutex_);
    lockError_ = r.ok() ? QString() : r.error;
    return r.ok();
}

QString GRVIPodSyncDevice::syncLockError() const
{
    std::lock_guard lock(lockErrorMutex_);
    return lockError_;
}

bool GRVIPodSyncDevice::syncLockLost()
{
    return fileSystem_ && fileSystem_->syncLockLost();
}

void GRVIPodSyncDevice::endSync()
{
    if (fileSystem_)
        fileSystem_->endSync();
}

GRVPhotoSource GRVIPodSyncDevice::photoSource(const QString &sessionFolderPath)
{
    // The base fills in the source and only its file access is replaced. The new one holds the
    // file system weakly, so a photo source does not keep the device alive.
    GRVPhotoSource source = GRVSyncDevice::photoSource(sessionFolderPath);
    // The device's own file system answers lengths and listings as well.
    source.files = std::make_shared<GRVFileSystemAccess>(fileSystem_);
    return source;
}
