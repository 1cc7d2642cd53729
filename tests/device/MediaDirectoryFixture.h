#pragma once

#include "AFCMediaDirectory.h"
#include "NotificationCenter.h"

#include "DeviceSimHelpers.h"

#include <memory>

// One simulated device, connected, with its media folder open. A test that extends
// SetUp calls this one first and returns when it has a fatal failure.
class MediaDirectoryFixture : public devicesim::DeviceSimFixture {
protected:
    void SetUp() override
    {
        DeviceSimFixture::SetUp();
        dev = &addDevice();
        openDevice();
    }
    // Unplugs the device and plugs it in again: a new device object and media folder.
    void plugAgain()
    {
        media.reset();
        device.reset();
        dev->detach();
        dev->attach();
        openDevice();
    }
    void TearDown() override
    {
        media.reset();
        device.reset();
        DeviceSimFixture::TearDown();
    }

    // A device object over the simulated device and its media folder.
    void openDevice()
    {
        device = connectedDevice(*dev);
        ASSERT_TRUE(device);
        media = AFCMediaDirectory::initWithAMDevice(*device);
        ASSERT_TRUE(media);
    }

    devicesim::SimulatedDevice *dev = nullptr;
    std::shared_ptr<AMDevice> device;
    std::unique_ptr<AFCMediaDirectory> media;
    NotificationCenter center;
};
