#include "DeviceReach.h"

#include "AMDeviceRef.h"
#include "MobileDevice.h"

namespace DeviceReachRule {

DeviceReach decide(const QString &udid, bool countedSilent)
{
    if (!udid.isEmpty() && !AMDeviceIsAttached(AMDeviceRef(udid)))
        return DeviceReach::Gone;
    return countedSilent ? DeviceReach::Silent : DeviceReach::Answering;
}

bool isSilent(const QString &udid, bool countedSilent)
{
    return countedSilent && decide(udid, true) == DeviceReach::Silent;
}

QString whyId(DeviceReach reach)
{
    switch (reach) {
    case DeviceReach::Gone:
        return QStringLiteral("Junk_Why_Unplugged");
    case DeviceReach::Silent:
        return QStringLiteral("Junk_Why_Silent");
    case DeviceReach::Answering:
        break;
    }
    return {};
}

QString why(DeviceReach reach)
{
    switch (reach) {
    case DeviceReach::Gone:
        return QStringLiteral("the device was disconnected");
    case DeviceReach::Silent:
        return QStringLiteral("the device stopped answering");
    case DeviceReach::Answering:
        break;
    }
    return {};
}

}   // namespace DeviceReachRule
