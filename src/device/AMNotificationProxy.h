#pragma once

#include "NotificationProxyConnection.h"

class AMDevice;

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

// Client of the device's notification proxy: posts device notifications and
// delivers the ones the device sends to registered observers, on the main
// thread, in registration order.
class AMNotificationProxy {
public:
    using Handler = std::function<void(const QString &notificationName)>;

    // Takes a connected proxy and starts listening on it.
    static inline const QString kServiceName = QStringLiteral("com.apple.mobile.notification_proxy");

    explicit AMNotificationProxy(std::unique_ptr<NotificationProxyConnection> connection);
    // Starts the device's notification proxy; null when the device refused.
    static std::unique_ptr<AMNotificationProxy> initWithAMDevice(AMDevice &device);
    ~AMNotificationProxy();   // shuts the proxy down
    AMNotificationProxy(const AMNotificationProxy &) = delete;
    AMNotificationProxy &operator=(const AMNotificationProxy &) = delete;

    [[nodiscard]] bool postNotification(const QString &name);
    // The observer names the registration (and ends it when destroyed); an
    // observer already registered for the name is not added again.
    void addObserver(QObject *observer, Handler handler, const QString &name);
    void removeObserver(QObject *observer, const QString &name);
    void removeObserver(QObject *observer);

private:
    struct Registration {
        QPointer<QObject> observer;
        Handler handler;
    };
    void deliver(const QString &name);

    std::unique_ptr<NotificationProxyConnection> connection_;
    std::mutex mutex_;
    QHash<QString, QList<Registration>> messages_;
};
