#pragma once
// What the pages' device tests share: the device object over a simulated device and a view of
// its files.
#include "../PhotoTransModel/TreeSnapshot.h"

#include <AFCMediaDirectory.h>
#include <AMDevice.h>
#include <AMNotificationProxy.h>
#include <GRVAMFileSystem.h>
#include <GRVDeviceBaseInfo.h>
#include <GRVIPod.h>
#include <GRVSession.h>

#include <QMap>
#include <QString>

#include <memory>

namespace pagestest {

// The device's files with their bytes, leaving out what a read changes: the sync lock and the
// database's own files (its content is compared as records).
inline QMap<QString, QByteArray> deviceFilesBelow(const QString &root)
{
    QMap<QString, QByteArray> files = treeSnapshot(root);
    files.remove(QStringLiteral("com.apple.itunes.lock_sync"));
    for (const char *part : {"", "-wal", "-shm"})
        files.remove(QStringLiteral("PhotoData/Photos.sqlite") + QLatin1String(part));
    return files;
}

// The device object of a simulated iPhone on 9.3.5 (keyed by its serial number), with its file
// service and a sync lock that gives up after a few short tries; its session folder is below
// folder. Null (error set) when the device does not answer.
inline std::shared_ptr<GRVIPod> simulatedIPod(const QString &udid, const QString &serial, const QString &folder,
                                              std::shared_ptr<AMDevice> *amDevice, QString *error)
{
    *amDevice = AMDevice::deviceFrom(AMDeviceRef(udid), error);
    if (!*amDevice)
        return nullptr;
    auto fileSystem = std::make_unique<GRVAMFileSystem>(AFCMediaDirectory::initWithAMDevice(**amDevice),
                                                        AMNotificationProxy::initWithAMDevice(**amDevice), nullptr);
    fileSystem->setSyncLockWait(3, std::chrono::milliseconds(100));
    auto ipod = std::make_shared<GRVIPod>(
        *amDevice, std::make_unique<GRVDeviceBaseInfo>(QVariantMap{{"ProductVersion", "9.3.5"}, {"SerialNumber", serial}}),
        std::make_unique<GRVSession>(serial, folder), std::move(fileSystem));
    ipod->setUniqueKey(serial);
    return ipod;
}

} // namespace pagestest
