#pragma once

#include "AMDevice.h"
#include "DeviceSimFixture.h"

#include <memory>

// A connected, paired device object for a simulated device (blocks on the device).
inline std::shared_ptr<AMDevice> connectedDevice(devicesim::SimulatedDevice &dev)
{
    QString error;
    std::shared_ptr<AMDevice> device = AMDevice::deviceFrom(AMDeviceRef(dev.udid()), &error);
    EXPECT_TRUE(device) << error.toStdString();
    return device;
}
