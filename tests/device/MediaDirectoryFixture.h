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
        device = connectedDevice(*dev);
        ASSERT_TRUE(device);
        media = AFCMediaDirectory::initWithAMDevice(*device);
        ASSERT_TRUE(media);
    }
    void TearDown() override
    {
        media.reset();
        device.reset();
        DeviceSimFixture::TearDown();
    }

    devicesim::SimulatedDevice *dev = nullptr;
    std::shared_ptr<AMDevice> device;
    std::unique_ptr<AFCMediaDirectory> media;
    NotificationCenter center;
};
