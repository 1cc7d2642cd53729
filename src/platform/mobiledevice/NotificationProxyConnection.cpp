/*
 * Runs a notification proxy client and carries its notifications from the library's callback
 * thread to the application object's thread. The library's callback sees just a weak reference to
 * the shared Delivery; it copies the name and queues a call, and that call looks up the listener
 * when it runs. The connection object itself is not touched on this path, so it may be gone by
 * then. To receive anything, a caller both observes the names it wants and sets a listener.
 * Library errors are returned as an AFCStatus together with the raw code.
 */
#include "NotificationProxyConnection.h"

#include "MobileDeviceLog.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <libimobiledevice/notification_proxy.h>

#include <mutex>

// Shared between the connection, the library's callback thread and the queued
// main-thread calls: a queued call that arrives after the connection went finds
// the listener cleared and does nothing.
struct NotificationProxyConnection::Delivery {
    // Guards listener, and is held just long enough to replace, clear or copy it.
    std::mutex mutex;
    Listener listener;
};

// callbackHandle_ is built from delivery_, so delivery_ must stay declared before it in the class.
// The weak_ptr sits on the heap to give the library a fixed address to use as context.
NotificationProxyConnection::NotificationProxyConnection(np_client_private *client, std::shared_ptr<Delivery> delivery)
    : client_(client), delivery_(std::move(delivery)),
      callbackHandle_(std::make_unique<std::weak_ptr<Delivery>>(delivery_))
{
}

AFCResult<std::unique_ptr<NotificationProxyConnection>> NotificationProxyConnection::open(
    idevice_t device, lockdownd_service_descriptor_t service)
{
    np_client_t raw = nullptr;
    const np_error_t err = np_client_new(device, service, &raw);
    const AFCStatus status = afcStatusFromNotificationProxy(err);
    // A successful code without a client also counts as failure and is reported as Internal, so a
    // successful result always holds a usable client.
    if (status != AFCStatus::Success || !raw) {
        if (raw)
            np_client_free(raw);
        qCWarning(lcMobileDevice) << "np_client_new failed:" << err;
        return AFCResult<std::unique_ptr<NotificationProxyConnection>>::failure(
            status == AFCStatus::Success ? AFCStatus::Internal : status, err);
    }
    return AFCResult<std::unique_ptr<NotificationProxyConnection>>::success(
        std::unique_ptr<NotificationProxyConnection>(
            new NotificationProxyConnection(raw, std::make_shared<Delivery>())));
}

AFCResult<std::unique_ptr<NotificationProxyConnection>> NotificationProxyConnection::open(AMServiceRef service)
{
    if (!service.isValid()) {
        qCWarning(lcMobileDevice) << "notification proxy not started:" << service.result().errorText();
        return AFCResult<std::unique_ptr<NotificationProxyConnection>>::failure(
            AFCStatus::ConnectionLost, static_cast<int>(service.result().status));
    }
    // The service is lent to the other overload first and moved into the connection after success.
    // If opening fails, it ends with this function's parameter.
    auto r = open(service.device(), service.descriptor());
    if (r)
        r.value->service_ = std::make_unique<AMServiceRef>(std::move(service));
    return r;
}

NotificationProxyConnection::~NotificationProxyConnection()
{
    {
        // Clearing the listener comes first, so a call already queued finds nothing to run even if
        // it still manages to lock the Delivery.
        std::lock_guard lock(delivery_->mutex);
        delivery_->listener = nullptr;
    }
    // Sends the proxy's shutdown and joins the library's callback thread, so the
    // callback's pointer to callbackHandle_ is never used after this line.
    const np_error_t err = np_client_free(client_);
    if (err != NP_E_SUCCESS)
        qCWarning(lcMobileDevice) << "np_client_free failed:" << err;
}

AFCResult<void> NotificationProxyConnection::AMDPostNotification(const QString &name)
{
    const np_error_t err = np_post_notification(client_, name.toUtf8().constData());
    const AFCStatus status = afcStatusFromNotificationProxy(err);
    if (status != AFCStatus::Success)
        qCWarning(lcMobileDevice) << "np_post_notification failed:" << name << err;
    return status == AFCStatus::Success ? AFCResult<void>::success() : AFCResult<void>::failure(status, err);
}

AFCResult<void> NotificationProxyConnection::AMDObserveNotification(const QString &name)
{
    const np_error_t err = np_observe_notification(client_, name.toUtf8().constData());
    const AFCStatus status = afcStatusFromNotificationProxy(err);
    if (status != AFCStatus::Success)
        qCWarning(lcMobileDevice) << "np_observe_notification failed:" << name << err;
    return status == AFCStatus::Success ? AFCResult<void>::success() : AFCResult<void>::failure(status, err);
}

AFCResult<void> NotificationProxyConnection::AMDListenForNotifications(Listener listener)
{
    {
        // The listener is stored before the callback is registered, so the first notification
        // already finds it. A later call replaces it, also for notifications that are queued but
        // not yet delivered.
        std::lock_guard lock(delivery_->mutex);
        delivery_->listener = std::move(listener);
    }
    const np_error_t err = np_set_notify_callback(client_, &NotificationProxyConnection::callback, callbackHandle_.get());
    const AFCStatus status = afcStatusFromNotificationProxy(err);
    if (status != AFCStatus::Success)
        qCWarning(lcMobileDevice) << "np_set_notify_callback failed:" << err;
    return status == AFCStatus::Success ? AFCResult<void>::success() : AFCResult<void>::failure(status, err);
}

void NotificationProxyConnection::callback(const char *notification, void *userData)
{
    // Runs on the library's own thread: copy the name and hand it to the main thread.
    const std::weak_ptr<Delivery> weak = *static_cast<std::weak_ptr<Delivery> *>(userData);
    // fromUtf8() makes a copy, so the queued call does not depend on the library's buffer after
    // this callback returns. A null name becomes an empty string.
    const QString name = QString::fromUtf8(notification ? notification : "");
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application object there is no thread to deliver on, and the notification is
    // dropped.
    if (!app)
        return;
    // The lambda captures by value and holds the Delivery weakly, so a waiting call does not
    // prolong its life.
    QMetaObject::invokeMethod(
        app,
        [weak, name] {
            const std::shared_ptr<Delivery> delivery = weak.lock();
            if (!delivery)
                return;
            // The listener is copied under the lock but called after it is released. It may
            // therefore set another listener or destroy the connection, both of which take this
            // same non-recursive mutex. The local shared_ptr keeps the Delivery alive meanwhile.
            Listener listener;
            {
                std::lock_guard lock(delivery->mutex);
                listener = delivery->listener;
            }
            if (listener)
                listener(name);
        },
        Qt::QueuedConnection);
}
