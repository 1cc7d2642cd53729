#pragma once

#include <memory>

class GRVIpodPool;
class MobileDeviceAccess;
class NotificationCenter;

// The program's device watcher and device pool, with the threads they run and what they share:
// made by main() once the application exists, before anything asks for the pool, and ended, in
// order, when main() returns, so that nothing of them is left for the exit handlers. While it
// lives, GRVIpodPool::singleton() is its pool. One at a time.
//
// Its end: the pool stops listening (no more device events), the watcher takes no more connects
// and waits, bounded, for those running (a pairing must not go on while the process ends), the
// pool waits for the device objects it builds, then both go. A connect still running after the
// bound keeps its watcher (it reports to it): that watcher is left, never freed under it.
class DeviceServices
{
public:
    static constexpr int kConnectWaitMs = 15000;

    explicit DeviceServices(NotificationCenter &center, int connectWaitMs = kConnectWaitMs);
    ~DeviceServices();
    DeviceServices(const DeviceServices &) = delete;
    DeviceServices &operator=(const DeviceServices &) = delete;

    [[nodiscard]] GRVIpodPool &pool() { return *m_pool; }
    [[nodiscard]] MobileDeviceAccess &watcher() { return *m_watcher; }

    // The living one; none before main() made it or after it ended.
    [[nodiscard]] static DeviceServices *current();

private:
    int m_connectWaitMs;
    std::unique_ptr<MobileDeviceAccess> m_watcher;
    std::unique_ptr<GRVIpodPool> m_pool;
};
