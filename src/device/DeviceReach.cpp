#include "DeviceReach.h"

#include "AMDeviceRef.h"
#include "MobileDevice.h"

#include <QHash>
#include <QThread>

#include <mutex>
#include <optional>

namespace DeviceReachRule {

namespace {
// The attachments the watcher's events told, with the thread that handles them.
struct AttachEvents
{
    std::mutex mutex;
    QThread *thread = nullptr;
    QHash<QString, bool> attached;
};

AttachEvents &attachEvents()
{
    static AttachEvents events;
    return events;
}

// What the events told of the device, when asked on their thread.
std::optional<bool> attachedByEvents(const QString &udid)
{
    AttachEvents &events = attachEvents();
    const std::lock_guard lock(events.mutex);
    if (events.thread != QThread::currentThread())
        return std::nullopt;
    const auto it = events.attached.constFind(udid);
    if (it == events.attached.constEnd())
        return std::nullopt;
    return *it;
}
}   // namespace

void noteAttachEvent(const QString &udid, bool attached)
{
    AttachEvents &events = attachEvents();
    const std::lock_guard lock(events.mutex);
    events.thread = QThread::currentThread();
    events.attached.insert(udid, attached);
}

void forgetEvents()
{
    AttachEvents &events = attachEvents();
    const std::lock_guard lock(events.mutex);
    events.attached.clear();
}

DeviceReach decide(const QString &udid, bool countedSilent)
{
    if (const std::optional<bool> attached = udid.isEmpty() ? std::nullopt : attachedByEvents(udid))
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
