/*
 * Registers the photo-sync handler with the simulator and hooks a library check into its upkeep
 * callback. An arriving connection is counted, matched to its device's service by UDID and served
 * on the calling thread until either side closes, and then the count drops. One mutex guards the
 * service map, the default scenario, the seen-file sets, the handler count and the closing flag.
 * Teardown depends on its order: withdraw both callbacks, set the flag, stop the services, then
 * wait until no handler still uses this object.
 */
#include "AtcServiceHost.h"

#include "AthSocketTransport.h"
#include "AtcSyncLibrary.h"
#include "DeviceControls.h"
#include "ServiceConnection.h"
#include "ServiceRegistry.h"
#include "SimulatedDevice.h"
#include "Simulator.h"

#include <QFileInfo>

namespace {

// The service's side of one connection on a device that may freeze: frozen, it takes in every
// byte and answers nothing, as its other services do.
class FreezableTransport final : public AthTransport {
public:
    FreezableTransport(std::unique_ptr<AthTransport> inner, const devicesim::DeviceControls &controls)
        : inner_(std::move(inner)), controls_(controls)
    {
    }
    // While frozen, the data is dropped yet reported as sent, so the service carries on as if the
    // host had received it.
    bool sendAll(const QByteArray &data) override { return controls_.isFrozen() || inner_->sendAll(data); }
    ReadResult receive(char *data, qint64 size, int timeoutMs) override { return inner_->receive(data, size, timeoutMs); }
    void shutdown() override { inner_->shutdown(); }

private:
    std::unique_ptr<AthTransport> inner_;
    const devicesim::DeviceControls &controls_;
};

} // namespace

AtcServiceHost::AtcServiceHost(devicesim::Simulator &simulator) : simulator_(simulator)
{
    simulator_.services().add(QString::fromLatin1(AtcService::ServiceName), [this](devicesim::ServiceConnection &c) {
        AtcService *service = nullptr;
        {
            std::lock_guard lock(mutex_);
            if (closing_)
                return;
            // Counted under the same lock that tested closing_, so the destructor either turns
            // this handler away or waits for it.
            ++handlers_;
        }
        service = &serviceFor(c.device());
        c.log(QStringLiteral("photo-sync connection"));
        // The connection owns the socket; the service only borrows it.
        service->serveHere(std::make_unique<FreezableTransport>(
            std::make_unique<AthSocketTransport>(c.socket(), AthSocketTransport::Ownership::Borrowed),
            c.device().controls()));
        std::lock_guard lock(mutex_);
        --handlers_;
        idle_.notify_all();
    });
    simulator_.setPhotoLibraryUpkeep([this](devicesim::SimulatedDevice &device) { keepLibraryInStep(device); });
}

AtcServiceHost::~AtcServiceHost()
{
    simulator_.setPhotoLibraryUpkeep({});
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
    // The map holds pointers, so a returned reference stays valid while other devices are added.
    // Version and scenario are taken once, when the slot is first filled.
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

void AtcServiceHost::keepLibraryInStep(devicesim::SimulatedDevice &device)
{
    const QString version = device.value(QString(), QStringLiteral("ProductVersion")).value_or(QVariant()).toString();
    AtcSyncLibrary library(device.mediaPath(), version);
    QString error;
    const QList<QPair<qint64, QString>> assets = library.cameraAssetFiles(&error);
    QList<qint64> gone;
    {
        std::lock_guard lock(mutex_);
        QSet<QString> &seen = seenOriginals_[device.udid()];
        // A missing file counts as gone only if an earlier call saw it. Seen in call one and
        // missing in call two, its key is listed; in call three remove() returns false and nothing
        // is listed again.
        for (const auto &[key, path] : assets) {
            if (QFileInfo::exists(device.mediaPath() + QLatin1Char('/') + path))
                seen.insert(path);
            else if (seen.remove(path))
                gone.append(key);
        }
    }
    if (!gone.isEmpty() && !library.removeAssets(gone, &error))
        qWarning("photo library upkeep: %s", qPrintable(error));
}
