#pragma once

#include "AFCStatus.h"
#include "AMServiceRef.h"

#include <QString>

#include <functional>
#include <memory>

struct np_client_private;

// One connection to the device's notification proxy. Owns the library client;
// ending it shuts the proxy down. Device notifications reach the listener on the
// main thread, never after the connection has gone.
class NotificationProxyConnection {
public:
    using Listener = std::function<void(const QString &name)>;

    static AFCResult<std::unique_ptr<NotificationProxyConnection>> open(idevice_private *device,
                                                                        lockdownd_service_descriptor *service);
    // On a started service, which the connection keeps while it lives.
    static AFCResult<std::unique_ptr<NotificationProxyConnection>> open(AMServiceRef service);
    ~NotificationProxyConnection();   // AMDShutdownNotificationProxy
    NotificationProxyConnection(const NotificationProxyConnection &) = delete;
    NotificationProxyConnection &operator=(const NotificationProxyConnection &) = delete;

    AFCResult<void> AMDPostNotification(const QString &name);
    AFCResult<void> AMDObserveNotification(const QString &name);
    // Sets the one listener of device notifications (delivered on the main thread).
    AFCResult<void> AMDListenForNotifications(Listener listener);

private:
    struct Delivery;
    NotificationProxyConnection(np_client_private *client, std::shared_ptr<Delivery> delivery);
    static void callback(const char *notification, void *userData);

    std::unique_ptr<AMServiceRef> service_;   // destroyed after the client (see the destructor)
    np_client_private *client_ = nullptr;
    std::shared_ptr<Delivery> delivery_;
    // What the library's callback gets as its context; outlives the callback thread.
    std::unique_ptr<std::weak_ptr<Delivery>> callbackHandle_;
};
