#pragma once
#include "AMDeviceRef.h"

#include <QPointer>
#include <QObject>

#include <functional>
#include <memory>

// The message of a device notification.
enum class AMDeviceNotificationMessage {
    Attached = 1,
    Detached = 2,
    Ended = 3,    // the subscription ended
    Paired = 4,   // the device accepted a pairing (the library reports it after a trust)
};

struct AMDeviceNotificationInfo {
    AMDeviceRef device;
    AMDeviceNotificationMessage message = AMDeviceNotificationMessage::Attached;
};

using AMDeviceNotificationCallback = std::function<void(const AMDeviceNotificationInfo &)>;

// An active subscription to device notifications (made by AMDeviceNotificationSubscribe).
// Destroying it unsubscribes; no callback runs after the destructor returned.
class AMDeviceNotification
{
public:
    struct Private;
    explicit AMDeviceNotification(std::unique_ptr<Private> d);
    ~AMDeviceNotification();
    AMDeviceNotification(const AMDeviceNotification &) = delete;
    AMDeviceNotification &operator=(const AMDeviceNotification &) = delete;

    Private *d() const { return m_d.get(); }

private:
    std::unique_ptr<Private> m_d;
};

using AMDeviceNotificationRef = std::unique_ptr<AMDeviceNotification>;
