#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// One named notification: the message (object) and the numbers and records under fixed keys.
struct Notification {
    QString name;
    QVariant object;
    QVariantMap userInfo;
};

// Named notifications between subsystems. Delivery is synchronous, on the thread that posts;
// observers that touch widgets hop to the main thread themselves. Safe to use from any thread,
// and an observer may add or remove observers (itself included) while being called.
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification &)>;
    using Token = quint64;

    static NotificationCenter &defaultCenter();

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter &) = delete;
    NotificationCenter &operator=(const NotificationCenter &) = delete;

    // An empty name observes every notification. With an owner, the observer goes when the owner is destroyed.
    Token addObserver(const QString &name, Handler handler, QObject *owner = nullptr);
    void removeObserver(Token token);
    void removeObservers(QObject *owner);

    void postNotification(const QString &name, const QVariant &object = {}, const QVariantMap &userInfo = {});

    int observerCount() const;

private:
    struct Entry {
        explicit Entry(Handler h) : handler(std::move(h)) {}
        const Handler handler;
        std::atomic<bool> alive{true};
    };
    struct Observer {
        Token token;
        QString name;
        std::shared_ptr<Entry> entry;
        QObject *owner;
        QMetaObject::Connection ownerConnection;
    };

    mutable std::mutex m_mutex;
    std::vector<Observer> m_observers;
    Token m_nextToken = 1;
};
