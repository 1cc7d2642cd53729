#pragma once

namespace devicesim {

class ServiceConnection;

// "com.apple.mobile.notification_proxy": records ObserveNotification and
// PostNotification, relays notifications to observers when the test asks
// (SimulatedDevice::relayNotification), and answers Shutdown with ProxyDeath.
class NotificationProxyService
{
public:
    static void serve(ServiceConnection &connection);
};

} // namespace devicesim
