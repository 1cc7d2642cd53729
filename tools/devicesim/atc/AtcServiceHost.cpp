#include "AtcServiceHost.h"

#include "AthSocketTransport.h"
#include "ServiceConnection.h"
#include "ServiceRegistry.h"
#include "SimulatedDevice.h"
#include "Simulator.h"

AtcServiceHost::AtcServiceHost(devicesim::Simulator &simulator) : simulator_(simulator)
{
    simulator_.services().add(QString::fromLatin1(AtcService::ServiceName), [this](devicesim::ServiceConnection &c) {
        AtcService *service = nullptr;
        {
            std::lock_guard lock(mutex_);
            if (closing_)
                return;
            ++handlers_;
        }
        service = &serviceFor(c.device());
        c.log(QStringLiteral("photo-sync connection"));
        // The connection owns the socket; the service only borrows it.
        service->serveHere(std::make_unique<AthSocketTransport>(c.socket(), AthSocketTransport::Ownership::Borrowed));
        std::lock_guard lock(mutex_);
        --handlers_;
        idle_.notify_all();
    });
}

AtcServiceHost::~AtcServiceHost()
{
    simulator_.services().remove(QString::fromLatin1(AtcService::ServiceName));
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    {
        std::lock_guard lock(mutex_);
        for (auto &[udid, service] : services_)
            service->stop();
    }
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return handlers_ == 0; });
}

AtcService &AtcServiceHost::serviceFor(devicesim::SimulatedDevice &device)
{
    std::lock_guard lock(mutex_);
    auto &slot = services_[device.udid()];
    if (!slot) {
        const QString version = device.value(QString(), QStringLiteral("ProductVersion")).value_or(QVariant()).toString();
        slot = std::make_unique<AtcService>(device.mediaPath(), version);
        slot->setScenario(defaultScenario_);
    }
    return *slot;
}

void AtcServiceHost::setDefaultScenario(const AtcScenario &scenario)
{
    std::lock_guard lock(mutex_);
    defaultScenario_ = scenario;
}
