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

namespace {
struct Why {
    const char *id;        // the user's words, a text id
    const char *english;   // for logs and error texts
};

Why whyOf(DeviceReach reach)
{
    switch (reach) {
    case DeviceReach::Gone: return {"Junk_Why_Unplugged", "the device was disconnected"};
    case DeviceReach::Silent: return {"Junk_Why_Silent", "the device stopped answering"};
    case DeviceReach::Answering: break;
    }
    return {"", ""};
}
}   // namespace

QString whyId(DeviceReach reach)
{
    return QString::fromLatin1(whyOf(reach).id);
}

QString why(DeviceReach reach)
{
    return QString::fromLatin1(whyOf(reach).english);
}

}   // namespace DeviceReachRule
