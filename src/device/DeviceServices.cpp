/*
 * Owns the device watcher and the pool and publishes the first living instance through an atomic
 * pointer. The watcher is built first because the pool is given a reference to it, and the pool is
 * destroyed first for the same reason.
 */
#include "DeviceServices.h"

#include "DeviceLog.h"
#include "GRVIpodPool.h"
#include "MobileDeviceAccess.h"

#include <QCoreApplication>

#include <atomic>

namespace {
// Trivially destructible: nothing for the exit handlers.
std::atomic<DeviceServices *> s_current{nullptr};
}   // namespace

DeviceServices::DeviceServices(NotificationCenter &center, int connectWaitMs)
    : m_connectWaitMs(connectWaitMs)
    , m_watcher(std::make_unique<MobileDeviceAccess>(center))
    , m_pool(std::make_unique<GRVIpodPool>(*m_watcher, center))
{
    if (QCoreApplication *app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, m_watcher.get(),
                         [pool = m_pool.get()] { pool->applicationWillTerminate(); });
    // Only an empty slot is filled, so a second instance never displaces the first.
    DeviceServices *none = nullptr;
    if (!s_current.compare_exchange_strong(none, this))
        qCWarning(lcDevice) << "a second set of device services; the pool stays the first one's";
}

DeviceServices::~DeviceServices()
{
    m_pool->stopListen();
    const bool connectsEnded = m_watcher->stopConnects(m_connectWaitMs);
    m_pool.reset();
    // Clears the slot only if it holds this instance; a second one leaves the first published.
    DeviceServices *self = this;
    s_current.compare_exchange_strong(self, nullptr);
    if (!connectsEnded)
        (void)m_watcher.release();   // a connect still reports to it
}

DeviceServices *DeviceServices::current()
{
    return s_current.load();
}
