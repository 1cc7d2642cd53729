#pragma once

#include <QString>

#include <functional>
#include <map>
#include <mutex>

namespace devicesim {

class ServiceConnection;

// Serves one connection to a started service; returns when the client is done or the
// connection breaks. Runs on the connection's own thread with blocking IO.
using ServiceHandler = std::function<void(ServiceConnection &)>;

// The lockdownd services a simulated device offers, by name. StartService answers
// "InvalidService" for names that are not here. The simulator registers "com.apple.afc",
// "com.apple.crashreportcopymobile", "com.apple.mobile.installation_proxy",
// "com.apple.springboardservices" and "com.apple.mobile.notification_proxy"; more can be added
// at any time:
//
//   sim.services().add("com.apple.atc", [](devicesim::ServiceConnection &c) { ... });
class ServiceRegistry
{
public:
    void add(const QString &name, ServiceHandler handler);
    void remove(const QString &name);
    [[nodiscard]] bool contains(const QString &name) const;
    // An empty function when the name is unknown.
    [[nodiscard]] ServiceHandler find(const QString &name) const;

private:
    mutable std::mutex mutex_;
    std::map<QString, ServiceHandler> handlers_;
};

} // namespace devicesim
