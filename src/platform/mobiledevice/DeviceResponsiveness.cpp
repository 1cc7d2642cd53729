#include "DeviceResponsiveness.h"

#include "MobileDeviceLog.h"

#include <utility>

bool DeviceResponsiveness::noteUnanswered(std::chrono::steady_clock::time_point started)
{
    std::unique_lock lock(m_asking);
    if (m_silent.load())
        return false;
    if (m_suspect.load()) {
        // Calls caught in the same slow spell as the one that was answered since.
        if (started < m_answeredAt)
            return true;
        qCWarning(lcMobileDevice) << "a second call in a row went unanswered: the device counts as silent";
    } else if (m_question && m_question()) {
        qCInfo(lcMobileDevice) << "a call went unanswered, but the device answered a quick question: used on";
        m_suspect.store(true);
        m_answeredAt = std::chrono::steady_clock::now();
        return true;
    } else {
        qCWarning(lcMobileDevice) << "the device answers nothing: it counts as silent until it is connected again";
    }
    m_silent.store(true);
    const std::function<void()> callback = std::exchange(m_whenSilent, nullptr);
    lock.unlock();
    if (callback)
        callback();
    return false;
}

void DeviceResponsiveness::whenSilent(std::function<void()> callback)
{
    std::unique_lock lock(m_asking);
    if (!m_silent.load()) {
        m_whenSilent = std::move(callback);
        return;
    }
    lock.unlock();
    if (callback)
        callback();
}
