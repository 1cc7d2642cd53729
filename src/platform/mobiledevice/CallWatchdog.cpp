#include "CallWatchdog.h"

#include "MobileDeviceLog.h"

#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include <sys/socket.h>

namespace {

class Watchdog
{
public:
    // Lives until the process ends; its thread is never joined.
    static Watchdog &instance()
    {
        static Watchdog *const watchdog = new Watchdog;
        return *watchdog;
    }

    std::uint64_t arm(int socket, std::chrono::steady_clock::time_point deadline)
    {
        const std::lock_guard lock(m_mutex);
        const std::uint64_t ticket = ++m_lastTicket;
        m_watches.emplace(ticket, Watch{socket, deadline, false});
        // Woken only for a deadline before the one it sleeps toward: calls share one limit, so
        // while calls run that is rare, and a call costs no other thread's wake-up.
        if (deadline < m_sleepsUntil) {
            m_sleepsUntil = deadline;
            m_changed.notify_one();
        }
        return ticket;
    }

    CallWatchdog::Outcome disarm(std::uint64_t ticket, bool answered)
    {
        const std::lock_guard lock(m_mutex);
        const auto it = m_watches.find(ticket);
        if (it == m_watches.end())
            return {};
        const bool fired = it->second.fired;
        m_watches.erase(it);
        // A call that brought its answer back finished first, whenever the shutdown came.
        return {fired && !answered, fired};
    }

    void fireNow(std::uint64_t ticket)
    {
        std::unique_lock lock(m_mutex);
        const auto it = m_watches.find(ticket);
        if (it == m_watches.end())
            return;
        it->second.deadline = std::chrono::steady_clock::time_point::min();
        m_sleepsUntil = it->second.deadline;
        m_changed.notify_one();
        m_fired.wait(lock, [&] {
            const auto w = m_watches.find(ticket);
            return w == m_watches.end() || w->second.fired;
        });
    }

private:
    struct Watch {
        int socket;
        std::chrono::steady_clock::time_point deadline;
        bool fired;
    };

    Watchdog()
    {
        std::thread([this] { watch(); }).detach();
    }

    void watch()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            Watch *next = nullptr;
            for (auto &[ticket, w] : m_watches) {
                if (!w.fired && (!next || w.deadline < next->deadline))
                    next = &w;
            }
            if (!next) {
                m_sleepsUntil = std::chrono::steady_clock::time_point::max();
                m_changed.wait(lock);
                continue;
            }
            if (const auto deadline = next->deadline; std::chrono::steady_clock::now() < deadline) {
                // A copy: the watch may be disarmed, and its node freed, while this waits.
                m_sleepsUntil = deadline;
                m_changed.wait_until(lock, deadline);
                continue;
            }
            // Both directions: a call blocked in a send ends as well as one waiting for an answer.
            if (::shutdown(next->socket, SHUT_RDWR) != 0)
                qCWarning(lcMobileDevice) << "shutdown of an unanswered connection failed:" << errno;
            else
                qCWarning(lcMobileDevice) << "no answer in time: connection" << next->socket << "closed";
            next->fired = true;
            m_fired.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::condition_variable m_fired;   // a watch fired
    std::map<std::uint64_t, Watch> m_watches;
    std::uint64_t m_lastTicket = 0;
    // The deadline the watching thread sleeps toward; max() while it waits for a first watch.
    std::chrono::steady_clock::time_point m_sleepsUntil = std::chrono::steady_clock::time_point::max();
};

} // namespace

std::uint64_t CallWatchdog::arm(int socket, std::chrono::steady_clock::time_point deadline)
{
    return Watchdog::instance().arm(socket, deadline);
}

CallWatchdog::Outcome CallWatchdog::disarm(std::uint64_t ticket, bool answered)
{
    return Watchdog::instance().disarm(ticket, answered);
}

void CallWatchdog::fireNow(std::uint64_t ticket)
{
    Watchdog::instance().fireNow(ticket);
}
