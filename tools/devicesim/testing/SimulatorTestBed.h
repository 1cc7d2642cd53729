#pragma once

#include "DeviceProfile.h"
#include "SimulatedDevice.h"
#include "Simulator.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace devicesim {

// A simulator with a fresh temporary folder for its devices' media, with
// USBMUXD_SOCKET_ADDRESS pointing at it. The destructor stops the simulator (all threads
// joined) and removes the folder. The socket is the same for every test bed of a process, one
// at a time, and the variable is set once and left: libusbmuxd's own threads read it at any
// time, and the environment must not change under them. Usable from GoogleTest
// (DeviceSimFixture) and from benchmarks alike.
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
    std::unique_ptr<Simulator> simulator_;
    int mediaCount_ = 0;
};

} // namespace devicesim
