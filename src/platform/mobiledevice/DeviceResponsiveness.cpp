/*
 * Decides whether a device may still be called, from the answered and unanswered calls reported to
 * it. An unanswered call goes through noteUnanswered, which may ask the quick question and end in
 * becomeSilent; mayCall then holds calls back until a question is answered. The atomics let the
 * usual path run without the mutex, but they are changed under it, together with the fields they
 * mirror. Callbacks and the question run with the mutex released, so they may call back into this
 * object.
 */
#include "DeviceResponsiveness.h"

#include "MobileDeviceLog.h"

#include <utility>

// A missing question counts as unanswered. The mutex is free during the question, so reset() or a
// new callback can change the state before this returns.
bool DeviceResponsiveness::ask(std::unique_lock<std::mutex> &lock)
{
    m_asked.wait(lock, [this] { return !m_asking; });
    m_asking = true;
    lock.unlock();
    const bool answered = m_question && m_question();
    lock.lock();
    m_asking = false;
    // Taken after the question ended, so a slow question does not eat into the wait before the
    // next one.
    m_lastAsked = m_now();
    m_asked.notify_all();
    return answered;
}

// Returns with the lock released, so callers must not touch guarded fields afterwards.
void DeviceResponsiveness::becomeSilent(std::unique_lock<std::mutex> &lock, const QString &stuck)
{
    m_silent.store(true);
    m_lastAsked = m_now();
    // A device already told silent for a stuck service is not told so again.
    const bool told = m_hasStuck.load();
    // An empty name drops an earlier stuck service: the whole device is silent now, and the next
    // answered question is enough to announce it as back.
    m_stuck = stuck;
    m_hasStuck.store(!stuck.isEmpty());
    const std::function<void()> callback = told ? nullptr : m_whenSilent;
    // Asked again from now on even when no call comes, so that a device that answers again is
    // told so by itself.
    if (!m_askingAgain && !m_wentAway)
        scheduleAskingAgain(m_limits.askAgainAfter);
    lock.unlock();
    if (callback)
        callback();
}

void DeviceResponsiveness::noteUnanswered(std::chrono::steady_clock::time_point started, const QString &channel)
{
    std::unique_lock lock(m_mutex);
    // Calls cut while a question is out wait for its answer: it is theirs as well.
    m_asked.wait(lock, [this] { return !m_asking; });
    // The question waited for above may already have made the device silent.
    if (m_silent.load())
        return;
    if (m_hasStuck.load() && channel == m_stuck) {
        qCWarning(lcMobileDevice) << "the stuck" << channel << "left a call unanswered again: the device counts as silent";
        becomeSilent(lock, channel);
        return;
    }
    // Say a call is cut at 5 s and the question is answered at 5.2 s. A call started at 1 s and
    // cut at 6 s is ignored, as 1 is before 5.2; one started at 6 s and left unanswered makes the
    // device silent.
    if (const auto it = m_suspectSince.find(channel); it != m_suspectSince.end()) {
        // Calls caught in the same slow spell as the one that was answered since.
        if (started < it->second)
            return;
        qCWarning(lcMobileDevice) << "a second call in a row on" << channel
                                  << "went unanswered: the device counts as silent";
        m_suspectSince.erase(it);
        m_suspects.store(int(m_suspectSince.size()));
        becomeSilent(lock, m_question ? channel : QString());
        return;
    } else if (!m_question) {
        qCWarning(lcMobileDevice) << "a call on" << channel << "went unanswered: the device counts as silent";
    } else if (ask(lock)) {
        if (m_silent.load())
            return;
        qCInfo(lcMobileDevice) << "a call on" << channel
                               << "went unanswered, but the device answered a quick question: used on";
        m_suspectSince[channel] = m_now();
        m_suspects.store(int(m_suspectSince.size()));
        return;
    } else {
        if (m_silent.load())
            return;
        qCWarning(lcMobileDevice) << "the device answers nothing: it counts as silent until it answers again";
    }
    becomeSilent(lock, QString());
}

bool DeviceResponsiveness::mayCall()
{
    if (!m_silent.load())
        return true;
    std::unique_lock lock(m_mutex);
    if (!m_silent.load())
        return true;
    // Calls made while a question is out fail at once instead of queueing behind it. With a 3 s
    // wait and a question ended at 10 s, a call at 12 s is refused and one at 13 s asks.
    if (m_asking || !m_question || m_now() - m_lastAsked < m_limits.askAgainAfter)
        return false;
    if (!ask(lock))
        return false;
    // A reset() during the question has already cleared the silence, so there is nothing to
    // announce.
    if (!m_silent.exchange(false))
        return true;
    if (m_hasStuck.load()) {
        qCInfo(lcMobileDevice) << "a device counted silent for its stuck" << m_stuck
                               << "answered a quick question: that service is tried again";
        // No callback here: clearSuspect gives that news once the stuck service itself answers.
        return true;
    }
    qCInfo(lcMobileDevice) << "a device counted silent answered a quick question: used again";
    const std::function<void()> callback = m_whenAnswersAgain;
    lock.unlock();
    if (callback)
        callback();
    return true;
}

void DeviceResponsiveness::clearSuspect(const QString &channel)
{
    std::unique_lock lock(m_mutex);
    if (m_suspectSince.erase(channel) > 0)
        m_suspects.store(int(m_suspectSince.size()));
    // A late answer that arrives while the device is still silent ends the suspicion, but leaves
    // the stuck service in place.
    if (!m_hasStuck.load() || channel != m_stuck || m_silent.load())
        return;
    m_stuck.clear();
    m_hasStuck.store(false);
    qCInfo(lcMobileDevice) << "the stuck" << channel << "answered again: the device is used again";
    const std::function<void()> callback = m_whenAnswersAgain;
    lock.unlock();
    if (callback)
        callback();
}

// Calls neither callback. A task still out finds the device no longer silent and ends by itself.
void DeviceResponsiveness::reset()
{
    const std::lock_guard lock(m_mutex);
    m_silent.store(false);
    m_suspectSince.clear();
    m_suspects.store(0);
    m_stuck.clear();
    m_hasStuck.store(false);
}

void DeviceResponsiveness::whenSilent(std::function<void()> callback)
{
    std::unique_lock lock(m_mutex);
    m_whenSilent = callback;
    // A device whose stuck service is being tried again still counts here, since its silence was
    // never taken back.
    if (!m_silent.load() && !m_hasStuck.load())
        return;
    lock.unlock();
    if (callback)
        callback();
}

void DeviceResponsiveness::whenAnswersAgain(std::function<void()> callback)
{
    const std::lock_guard lock(m_mutex);
    m_whenAnswersAgain = std::move(callback);
}

void DeviceResponsiveness::askAgainWhileSilent(Later later)
{
    const std::lock_guard lock(m_mutex);
    m_later = std::move(later);
}

void DeviceResponsiveness::stopAskingAgain()
{
    const std::lock_guard lock(m_mutex);
    m_wentAway = true;
}

// Called with m_mutex held, so m_later must not run the task inline: the task locks the same
// mutex.
void DeviceResponsiveness::scheduleAskingAgain(std::chrono::steady_clock::duration after)
{
    const std::weak_ptr<DeviceResponsiveness> self = weak_from_this();
    if (self.expired() || !m_later)
        return;
    m_askingAgain = true;
    m_later(after, [self] {
        if (const std::shared_ptr<DeviceResponsiveness> device = self.lock())
            device->askAgainUnasked();
    });
}

void DeviceResponsiveness::askAgainUnasked()
{
    {
        const std::lock_guard lock(m_mutex);
        m_askingAgain = false;
        if (m_wentAway || !m_silent.load())
            return;
    }
    // Asks only when the wait since the last question passed; a call may have asked meanwhile.
    (void)mayCall();
    std::unique_lock lock(m_mutex);
    // The silence may have ended, or a new one may have handed in its own task, while the lock was
    // free.
    if (m_wentAway || !m_silent.load() || m_askingAgain)
        return;
    // Asked 1 s ago with a 3 s wait, the next task is due in 2 s. A negative age, from a clock
    // that stepped back, gives the whole wait.
    const auto sinceAsked = m_now() - m_lastAsked;
    // A question still out sets the time it was asked once it ends: the whole wait from now.
    const auto after = m_asking || sinceAsked >= m_limits.askAgainAfter || sinceAsked < decltype(sinceAsked)::zero()
                           ? m_limits.askAgainAfter
                           : m_limits.askAgainAfter - sinceAsked;
    scheduleAskingAgain(after);
}
