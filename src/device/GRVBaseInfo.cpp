/*
 * Copies a device's identity and capacity into a new shared list entry; fields not set here keep
 * their defaults.
 */
#include "GRVBaseInfo.h"

#include "AMDevice.h"

std::shared_ptr<GRVBaseInfo> GRVBaseInfo::fromDevice(const AMDevice &device)
{
    auto info = std::make_shared<GRVBaseInfo>();
    info->uniqueKey = device.serialNumber();
    info->deviceName = device.deviceName();
    info->allDiskCapacity = device.totalDiskCapacity();
    info->connectType = QString();
    info->isLoaded = true;
    return info;
}
