/*
 * Subscribes to a notification centre for the recorder's lifetime and appends what arrives to a
 * list, which the readers copy under the same mutex.
 */
#pragma once
#include "NotificationCenter.h"

#include <QStringList>

#include <mutex>
#include <vector>

// Records every notification posted on a centre, from any thread.
class NotificationRecorder
{
public:
    explicit NotificationRecorder(NotificationCenter &center)
        : m_center(center)
    {
        // The callback uses the mutex and the list, both already constructed when this body
        // registers it.
        m_token = center.addObserver(QString(), [this](const Notification &n) {
            std::lock_guard lock(m_mutex);
            m_seen.push_back(n);
        });
    }
    // The centre is held by reference, so it must outlive the recorder.
    ~NotificationRecorder() { m_center.removeObserver(m_token); }

    std::vector<Notification> all() const
    {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }
    QStringList names() const
    {
        QStringList out;
        // Loops over a copy with the lock released; repeated names stay, in arrival order.
        for (const Notification &n : all())
            out << n.name;
        return out;
    }
    std::vector<Notification> named(const QString &name) const
    {
        std::vector<Notification> out;
        for (const Notification &n : all())
            if (n.name == name)
                out.push_back(n);
        return out;
    }

private:
    NotificationCenter &m_center;
    NotificationCenter::Token m_token = 0;
    mutable std::mutex m_mutex;
    std::vector<Notification> m_seen;
};
