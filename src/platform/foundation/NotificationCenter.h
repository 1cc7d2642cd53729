#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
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
//
// A delivery and a removal are exclusive: once removeObserver() or removeObservers() returns,
// the observer's handler is not running on any other thread and is never called again (a
// delivery that had not started yet skips it). A removal made from inside the observer's own
// handler (the handler removes itself, or destroys its owner) does not wait for that delivery,
// only for the ones on other threads. So an owner whose handler uses its members calls
// removeObservers(this) first thing in its destructor (the owner's destroyed() comes after
// those members are gone), and a handler never waits for a thread that may be removing it.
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
    // One observer's handler and the deliveries to it under way.
    class Entry
    {
    public:
        explicit Entry(Handler h)
            : m_handler(std::move(h))
        { }
        // Calls the handler unless the observer was removed.
        void deliver(const Notification &notification);
        // From now on nothing is delivered; returns when no other thread is in the handler.
        void retire();

    private:
        const Handler m_handler;
        std::mutex m_mutex;
        std::condition_variable m_idle;
        bool m_alive = true;
        std::vector<std::thread::id> m_delivering;   // one per delivery under way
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
