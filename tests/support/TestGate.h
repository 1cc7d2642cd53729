#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// A gate a worker waits at until the test opens it, at most 30 seconds so that a fault cannot
// hang the test: it holds a device's answer while the test looks at what the rest does meanwhile.
class TestGate
{
public:
    // Waits until the gate is open; false when the 30 seconds ran out first.
    bool pass()
    {
        std::unique_lock lock(m_mutex);
        ++m_waiting;
        m_entered = true;
        m_changed.notify_all();
        const bool opened = m_changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_open; });
        --m_waiting;
        m_timedOut = m_timedOut || !opened;
        return opened;
    }
    bool waitUntilEntered()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_entered; });
    }
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    bool isWaiting()
    {
        std::lock_guard lock(m_mutex);
        return m_waiting > 0;
    }
    bool timedOut()
    {
        std::lock_guard lock(m_mutex);
        return m_timedOut;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_waiting = 0;
    bool m_entered = false, m_open = false, m_timedOut = false;
};
