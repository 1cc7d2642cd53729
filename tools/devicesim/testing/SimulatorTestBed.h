#pragma once

#include "DeviceProfile.h"
#include "SimulatedDevice.h"
#include "Simulator.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace devicesim {

// A simulator on a socket in a fresh temporary folder, with USBMUXD_SOCKET_ADDRESS
// pointing at it for as long as the test bed lives. Everything is undone by the
// destructor: the simulator stops (all threads joined), the variable gets its old value
// back and the folder is removed. Usable from GoogleTest (DeviceSimFixture) and from
// benchmarks alike.
//
//   devicesim::SimulatorTestBed bed;
//   auto &dev = bed.addDevice("ipad-8.1.2");     // attached, media in bed.tempPath()
//   // ... libimobiledevice calls now reach the simulated iPad
class SimulatorTestBed
{
public:
    explicit SimulatorTestBed(const Simulator::Options &options = {});
    ~SimulatorTestBed();
    SimulatorTestBed(const SimulatorTestBed &) = delete;
    SimulatorTestBed &operator=(const SimulatorTestBed &) = delete;

    [[nodiscard]] Simulator &simulator() { return *simulator_; }
    // A device of a built-in profile with its own empty media folder
    // (<tempPath>/media-<n>), attached unless asked otherwise.
    SimulatedDevice &addDevice(const QString &profileName = QStringLiteral("iphone-9.3.5"), bool attach = true);
    SimulatedDevice &addDevice(const DeviceProfile &profile, bool attach = true);

    [[nodiscard]] QString tempPath() const { return tempDir_.path(); }
    [[nodiscard]] QString socketPath() const { return simulator_->socketPath(); }

private:
    QTemporaryDir tempDir_;
    std::optional<QByteArray> previousAddress_;
    std::unique_ptr<Simulator> simulator_;
    int mediaCount_ = 0;
};

} // namespace devicesim
