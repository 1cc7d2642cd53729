#pragma once

namespace devicesim {

class ServiceConnection;

// "com.apple.afc": the device's media area, a host folder (SimulatedDevice::mediaPath),
// over the AFC packet protocol.
class AfcService
{
public:
    static void serve(ServiceConnection &connection);
};

} // namespace devicesim
