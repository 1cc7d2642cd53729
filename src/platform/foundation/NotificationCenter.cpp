#include "NotificationCenter.h"

#include <algorithm>

NotificationCenter &NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

NotificationCenter::NotificationCenter() = default;

NotificationCenter::~NotificationCenter()
{
    std::lock_guard lock(m_mutex);
    for (const Observer &observer : m_observers)
        QObject::disconnect(observer.ownerConnection);
}

NotificationCenter::Token NotificationCenter::addObserver(const QString &name, Handler handler, QObject *owner)
{
    std::lock_guard lock(m_mutex);
    const Token token = m_nextToken++;
    Observer observer{token, name, std::make_shared<Entry>(std::move(handler)), owner, {}};
    if (owner) {
        observer.ownerConnection = QObject::connect(owner, &QObject::destroyed, [this, token] { removeObserver(token); });
    }
    m_observers.push_back(std::move(observer));
    return token;
}

void NotificationCenter::removeObserver(Token token)
{
    std::lock_guard lock(m_mutex);
    const auto it = std::find_if(m_observers.begin(), m_observers.end(),
                                 [token](const Observer &o) { return o.token == token; });
    if (it == m_observers.end())
        return;
    QObject::disconnect(it->ownerConnection);
    it->entry->alive = false; // a delivery already under way on another thread skips it from now on
    m_observers.erase(it);
}

void NotificationCenter::removeObservers(QObject *owner)
{
    if (!owner)
        return;
    std::lock_guard lock(m_mutex);
    std::erase_if(m_observers, [owner](Observer &o) {
        if (o.owner != owner)
            return false;
        QObject::disconnect(o.ownerConnection);
        o.entry->alive = false;
        return true;
    });
}

void NotificationCenter::postNotification(const QString &name, const QVariant &object, const QVariantMap &userInfo)
{
    std::vector<std::shared_ptr<Entry>> targets;
    {
        std::lock_guard lock(m_mutex);
        for (const Observer &observer : m_observers) {
            if (observer.name.isEmpty() || observer.name == name)
                targets.push_back(observer.entry);
        }
    }
    const Notification notification{name, object, userInfo};
    for (const auto &entry : targets) {
        if (entry->alive)
            entry->handler(notification);
    }
}

int NotificationCenter::observerCount() const
{
    std::lock_guard lock(m_mutex);
    return int(m_observers.size());
}
