/*
 * Maps service names to handlers under a mutex; adding a name again replaces its handler.
 */
#include "ServiceRegistry.h"

namespace devicesim {

void ServiceRegistry::add(const QString &name, ServiceHandler handler)
{
    std::lock_guard lock(mutex_);
    handlers_[name] = std::move(handler);
}

void ServiceRegistry::remove(const QString &name)
{
    std::lock_guard lock(mutex_);
    handlers_.erase(name);
}

bool ServiceRegistry::contains(const QString &name) const
{
    std::lock_guard lock(mutex_);
    return handlers_.count(name) > 0;
}

ServiceHandler ServiceRegistry::find(const QString &name) const
{
    std::lock_guard lock(mutex_);
    auto it = handlers_.find(name);
    // Returns a copy, so the handler runs without the lock and a later remove does not disturb it.
    return it == handlers_.end() ? ServiceHandler() : it->second;
}

} // namespace devicesim
