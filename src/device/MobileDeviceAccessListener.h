#pragma once
#include <memory>

class AMDevice;

// The one receiver of the device watcher's events (the device pool). Both operations are
// optional: the defaults do nothing. Both are called on the main thread.
class MobileDeviceAccessListener
{
public:
    virtual ~MobileDeviceAccessListener() = default;
    // A device was connected, paired and identified.
    virtual void deviceConnected(const std::shared_ptr<AMDevice> &device) { (void)device; }
    // A connected device went away; it has already dropped its framework handle.
    virtual void deviceDisconnected(const std::shared_ptr<AMDevice> &device) { (void)device; }
};
