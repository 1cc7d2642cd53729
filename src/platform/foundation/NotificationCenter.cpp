/*
 * Keeps a list of observers and calls the matching ones on the posting thread. Two levels of lock
 * are used: the centre's mutex guards the list, while each entry's mutex guards its alive flag and
 * its deliveries under way. Handlers run with neither held, so they may post, add or remove.
 * Posting and removal both copy shared entries out of the list first, then work on those copies.
 */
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
    // An owner may outlive the centre; its destroyed signal must not call into a centre that is
    // gone.
    for (const Observer &observer : m_observers)
        QObject::disconnect(observer.ownerConnection);
}

NotificationCenter::Token NotificationCenter::addObserver(const QString &name, Handler handler, QObject *owner)
{
    std::lock_guard lock(m_mutex);
    const Token token = m_nextToken++;
    Observer observer{token, name, std::make_shared<Entry>(std::move(handler)), owner, {}};
    if (owner) {
        // The lambda holds the token, not the observer, whose place in the vector can change. It
        // runs on the thread that destroys the owner.
        observer.ownerConnection = QObject::connect(owner, &QObject::destroyed, [this, token] { removeObserver(token); });
    }
    m_observers.push_back(std::move(observer));
    return token;
}

void NotificationCenter::Entry::deliver(const Notification &notification)
{
    const std::thread::id self = std::this_thread::get_id();
    {
        std::lock_guard lock(m_mutex);
        if (!m_alive)
            return;
        // Recorded under the same lock as the alive check, so a removal either stops this delivery
        // or sees it and waits.
        m_delivering.push_back(self);
    }
    // A destructor does the signing off, so that a throwing handler cannot leave a removal waiting
    // forever.
    struct Leave
    {
        Entry &entry;
        std::thread::id self;
        ~Leave()
        {
            {
                std::lock_guard lock(entry.m_mutex);
                // Erases one occurrence, because a handler that posts again can put the same
                // thread in the list twice.
                entry.m_delivering.erase(std::find(entry.m_delivering.begin(), entry.m_delivering.end(), self));
            }
            entry.m_idle.notify_all();
        }
    } leave{*this, self};
    m_handler(notification);
}

void NotificationCenter::Entry::retire()
{
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock lock(m_mutex);
    m_alive = false;
    // A delivery on this thread is the one the removal is made from: waiting for it would never end.
    m_idle.wait(lock, [&] {
        // With deliveries {A, A, B} and a removal on thread A, the wait ends once B has left.
        return std::all_of(m_delivering.begin(), m_delivering.end(), [&](std::thread::id id) { return id == self; });
    });
}

void NotificationCenter::removeObserver(Token token)
{
    std::shared_ptr<Entry> removed;
    {
        std::lock_guard lock(m_mutex);
        const auto it = std::find_if(m_observers.begin(), m_observers.end(),
                                     [token](const Observer &o) { return o.token == token; });
        // An unknown or already removed token is ignored, so removing twice does no harm.
        if (it == m_observers.end())
            return;
        QObject::disconnect(it->ownerConnection);
        // This reference keeps the entry, with its mutex and handler, alive after the erase.
        removed = it->entry;
        m_observers.erase(it);
    }
    // Waited for without the centre's lock: the handler being waited for may use the centre.
    removed->retire();
}

void NotificationCenter::removeObservers(QObject *owner)
{
    if (!owner)
        return;
    std::vector<std::shared_ptr<Entry>> removed;
    {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_observers, [owner, &removed](Observer &o) {
            if (o.owner != owner)
                return false;
            QObject::disconnect(o.ownerConnection);
            removed.push_back(o.entry);
            return true;
        });
    }
    // By now all of the owner's observers are off the list, so new posts miss them while these
    // waits go on.
    for (const auto &entry : removed)
        entry->retire();
}

void NotificationCenter::postNotification(const QString &name, const QVariant &object, const QVariantMap &userInfo)
{
    // A snapshot: observers added by a handler during this post are not called for it, and those
    // removed meanwhile are skipped by deliver.
    std::vector<std::shared_ptr<Entry>> targets;
    {
        std::lock_guard lock(m_mutex);
        for (const Observer &observer : m_observers) {
            if (observer.name.isEmpty() || observer.name == name)
                targets.push_back(observer.entry);
        }
    }
    const Notification notification{name, object, userInfo};
    for (const auto &entry : targets)
        entry->deliver(notification);
}

int NotificationCenter::observerCount() const
{
    std::lock_guard lock(m_mutex);
    return int(m_observers.size());
}
