#pragma once

#include "AtcScenario.h"
#include "AtcService.h"

#include <QSet>
#include <QString>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

namespace devicesim {
class Simulator;
class SimulatedDevice;
} // namespace devicesim

// Offers the photo-sync service "com.apple.atc" on every device of a simulator: one
// AtcService per device, over its media folder and its system version. It also keeps each
// device's photo library in step with its camera folders: an asset whose original was seen
// on the device and is gone since (deleted through the camera interface) leaves the library
// before the host next reads it.
class AtcServiceHost {
public:
    explicit AtcServiceHost(devicesim::Simulator &simulator);
    ~AtcServiceHost();   // withdraws the service and ends its connections
    AtcServiceHost(const AtcServiceHost &) = delete;
    AtcServiceHost &operator=(const AtcServiceHost &) = delete;

    AtcService &serviceFor(devicesim::SimulatedDevice &device);
    // The scenario of services made from now on.
    void setDefaultScenario(const AtcScenario &scenario);

private:
    void keepLibraryInStep(devicesim::SimulatedDevice &device);

    devicesim::Simulator &simulator_;
    std::mutex mutex_;
    std::condition_variable idle_;
    std::map<QString, std::unique_ptr<AtcService>> services_;
    AtcScenario defaultScenario_;
    std::map<QString, QSet<QString>> seenOriginals_;   // by UDID, media paths
    int handlers_ = 0;
    bool closing_ = false;
};
