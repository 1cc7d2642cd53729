#include "GRVShellSeams.h"

#include "GRVDeviceBaseInfo.h"
#include "GRVIPod.h"
#include "GRVInformation.h"
#include "GRVInformationManager.h"
#include "GRVIpodPool.h"
#include "StringTable.h"

void GRVShellPoolDevices::startListen()
{
    GRVIpodPool::singleton().startListen();
}

std::shared_ptr<GRVIPod> GRVShellPoolDevices::getIPodByKey(const QString &key) const
{
    return GRVIpodPool::singleton().getIPodByKey(key);
}

bool GRVShellPoolDevices::isConnected(const QString &key) const
{
    return GRVIpodPool::singleton().checkIPodExsit(key);
}

QString GRVShellPoolDevices::deviceClass(const QString &key) const
{
    const std::shared_ptr<GRVIPod> ipod = getIPodByKey(key);
    return ipod ? ipod->deviceInfo().deviceClass() : QString();
}

void GRVShellPoolDevices::resConnectDevice(const QString &udid)
{
    GRVIpodPool::singleton().resConnectDevice(udid);
}

std::shared_ptr<GRVInformation> GRVShellPoolDevices::informationFor(const std::shared_ptr<GRVIPod> &ipod) const
{
    auto &store = GRVInformationManager::shareInstance();
    auto information = store.informationFor(ipod);
    // The pool lets a device go before the window drops its model: when the device left while
    // this ran, its key may have been emptied before the model above went in. Take it back, so
    // the store never keeps a model for a device that is gone.
    if (getIPodByKey(ipod->uniqueKey()) != ipod)
        store.removeInformation(ipod->uniqueKey(), information);
    return information;
}

GRVPhotoLoadResult GRVShellPoolDevices::loadImage(const QString &key)
{
    const std::shared_ptr<GRVIPod> ipod = getIPodByKey(key);
    if (!ipod)
        return {GRVPhotoLoadResult::Status::CopyFailed,
                StringTable::localizedString(QStringLiteral("Device_Gone_Text"))};
    return informationFor(ipod)->loadphotoData();
}

std::optional<GRVSpaceFigures> GRVShellPoolDevices::loadFreeSize(const QString &key)
{
    const std::shared_ptr<GRVIPod> ipod = getIPodByKey(key);
    if (!ipod)
        return std::nullopt;
    const auto information = informationFor(ipod);
    // A figure the device did not give is never shown: the ring keeps what it showed.
    if (!information->loadFreeSize())
        return std::nullopt;
    return GRVSpaceFigures{information->freeSize(), information->totalSize(), information->occupySize()};
}

std::shared_ptr<GRVInformation> GRVShellPoolDevices::information(const QString &key) const
{
    return GRVInformationManager::shareInstance().information(key);
}

void GRVShellPoolDevices::removeInformation(const QString &key)
{
    GRVInformationManager::shareInstance().removeInformation(key);
}
