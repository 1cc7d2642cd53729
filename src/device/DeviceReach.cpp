#include "DeviceReach.h"

#include "AMDeviceRef.h"
#include "MobileDevice.h"

namespace {
// The events of the watcher that handles them on this thread. A plain pointer, per thread: no
// map is shared between threads, and nothing of it is left for the exit handlers.
thread_local const DeviceAttachEvents *t_events = nullptr;
}   // namespace

DeviceAttachEvents::~DeviceAttachEvents()
{
    if (t_events == this)
        t_events = nullptr;
}

void DeviceAttachEvents::note(const QString &udid, bool attached)
{
    t_events = this;
    m_attached.insert(udid, attached);
}

void DeviceAttachEvents::forget()
{
    m_attached.clear();
    if (t_events == this)
        t_events = nullptr;
}

std::optional<bool> DeviceAttachEvents::attachedOnThisThread(const QString &udid)
{
    if (!t_events)
        return std::nullopt;
    const auto it = t_events->m_attached.constFind(udid);
    if (it == t_events->m_attached.constEnd())
        return std::nullopt;
    return *it;
}

namespace DeviceReachRule {

DeviceReach decide(const QString &udid, bool countedSilent)
{
    if (const std::optional<bool> attached = udid.isEmpty() ? std::nullopt : DeviceAttachEvents::attachedOnThisThread(udid))
        return !*attached ? DeviceReach::Gone : countedSilent ? DeviceReach::Silent : DeviceReach::Answering;
    // Gone only on usbmuxd's word: one that could not be asked says nothing of the device.
    if (!udid.isEmpty() && !AMDeviceMayBeAttached(AMDeviceRef(udid)))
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
