#pragma once

#include "SimulatorTestBed.h"

#include <gtest/gtest.h>

#include <memory>

namespace devicesim {

// GoogleTest base for tests against the simulated device. Each test gets its own
// simulator, on the socket of its test process (SimulatorTestBed), with USBMUXD_SOCKET_ADDRESS
// naming it, so tests can run in parallel processes.
//
//   class MyDeviceTest : public devicesim::DeviceSimFixture {};
//   TEST_F(MyDeviceTest, ReadsTheName) {
//       auto &dev = addDevice("iphone-9.3.5");          // attached
//       dev.controls().setPairingOutcome(devicesim::PairingOutcome::TrustPending, 1);
//       // ... idevice_new_with_options(&d, dev.udid().toUtf8(), IDEVICE_LOOKUP_USBMUX) ...
//       writeMediaFile(dev, "DCIM/100APPLE/IMG_0001.JPG", bytes); // or QFile on mediaPath()
//   }
//
// A fresh device is not paired: the first lockdownd handshake pairs (as with a real
// device, and as slow: the host makes two RSA keys). Tests that are not about pairing
// can skip that with sim().presetPairing(dev.udid()).
//
// Hot-plug events through idevice_event_subscribe() arrive on libusbmuxd's own thread,
// also for devices already attached when subscribing; call idevice_event_unsubscribe()
// before the test ends, while the simulator is still there.
class DeviceSimFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    [[nodiscard]] Simulator &sim() { return bed_->simulator(); }
    [[nodiscard]] SimulatorTestBed &testBed() { return *bed_; }
    [[nodiscard]] QString tempPath() const { return bed_->tempPath(); }

    // A device of a built-in profile with its own media folder, attached unless asked.
    SimulatedDevice &addDevice(const QString &profileName = QStringLiteral("iphone-9.3.5"), bool attach = true)
    {
        return bed_->addDevice(profileName, attach);
    }
    SimulatedDevice &addDevice(const DeviceProfile &profile, bool attach = true)
    {
        return bed_->addDevice(profile, attach);
    }

    // Host-side helpers on a device's media folder (relative device paths).
    [[nodiscard]] static QString mediaFile(const SimulatedDevice &device, const QString &devicePath);
    static void writeMediaFile(const SimulatedDevice &device, const QString &devicePath, const QByteArray &bytes);
    [[nodiscard]] static QByteArray readMediaFile(const SimulatedDevice &device, const QString &devicePath);

private:
    std::unique_ptr<SimulatorTestBed> bed_;
};

} // namespace devicesim
