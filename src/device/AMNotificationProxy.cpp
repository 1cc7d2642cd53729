/*
 * Hands notifications from the device to the observers registered for their names. The constructor
 * starts listening, addObserver asks the device for a name when it is first used, and deliver
 * calls the matching handlers. The table of registrations is shared between these calls and
 * guarded by a mutex, which is released before the device or a handler is called.
 */
#include "AMNotificationProxy.h"

#include "AMDevice.h"
#include "DeviceLog.h"

std::unique_ptr<AMNotificationProxy> AMNotificationProxy::initWithAMDevice(AMDevice &device)
{
    AMServiceRef service = device.startService(kServiceName);
    if (!service) {
        qCWarning(lcDevice).noquote() << "starting the notification proxy on" << device.udid()
                                      << "failed:" << service.result().errorText();
        return nullptr;
    }
    auto r = NotificationProxyConnection::open(std::move(service));
    if (!r)
        return nullptr;
    return std::make_unique<AMNotificationProxy>(std::move(r.value));
}

AMNotificationProxy::AMNotificationProxy(std::unique_ptr<NotificationProxyConnection> connection)
    : connection_(std::move(connection))
{
    if (!connection_)
        return;
    const AFCResult<void> r = connection_->AMDListenForNotifications([this](const QString &name) { deliver(name); });
    if (!r)
        qCWarning(lcDevice) << "AMDListenForNotifications returned" << r.code;
}

AMNotificationProxy::~AMNotificationProxy()
{
    qCDebug(lcDevice) << "deallocating notification proxy";
    // The listening callback holds a plain pointer to this object, so the connection has to end
    // while the table and its mutex still exist.
    connection_.reset();   // shuts the proxy down; no delivery after this line
}

bool AMNotificationProxy::postNotification(const QString &name)
{
    if (!connection_)
        return false;
    return connection_->AMDPostNotification(name).ok();
}

void AMNotificationProxy::addObserver(QObject *observer, Handler handler, const QString &name)
{
    if (!observer || !handler || name.isEmpty())
        return;
    bool first = false;
    {
        std::lock_guard lock(mutex_);
        auto it = messages_.find(name);
        if (it == messages_.end()) {
            first = true;
            it = messages_.insert(name, {});
        }
        // An observer has one registration per name; a second call keeps the first handler and
        // drops the new one.
        for (const Registration &r : *it)
            if (r.observer == observer)
                return;
        it->append({observer, std::move(handler)});
    }
    if (first && connection_) {
        const AFCResult<void> r = connection_->AMDObserveNotification(name);
        if (!r)
            qCWarning(lcDevice) << "AMDObserveNotification returned" << r.code;
    }
}

void AMNotificationProxy::removeObserver(QObject *observer, const QString &name)
{
    std::lock_guard lock(mutex_);
    auto it = messages_.find(name);
    if (it == messages_.end())
        return;
    // Also clears entries whose observer has been destroyed. The name stays in the table even with
    // an empty list, so a later addObserver does not ask the device for it again.
    it->removeIf([observer](const Registration &r) { return r.observer == observer || r.observer.isNull(); });
}

void AMNotificationProxy::removeObserver(QObject *observer)
{
    std::lock_guard lock(mutex_);
    for (auto it = messages_.begin(); it != messages_.end(); ++it)
        it->removeIf([observer](const Registration &r) { return r.observer == observer || r.observer.isNull(); });
}

void AMNotificationProxy::deliver(const QString &name)
{
    // On the main thread (the connection moves every delivery there).
    QList<Registration> targets;
    {
        std::lock_guard lock(mutex_);
        // Handlers run from a copy without the lock, so they may add or remove observers
        // themselves. An observer removed during this round is still called if it is alive.
        targets = messages_.value(name);
    }
    for (const Registration &r : targets)
        if (r.observer)
            r.handler(name);
}
