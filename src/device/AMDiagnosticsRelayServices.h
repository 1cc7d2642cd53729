#pragma once

#include <memory>

class AMDevice;
class DiagnosticsRelayConnection;

// The device's diagnostics relay: restart and shut down the device.
class AMDiagnosticsRelayServices
{
public:
    static constexpr const char *kServiceName = "com.apple.mobile.diagnostics_relay";

    // Null when the device refuses the service.
    static std::unique_ptr<AMDiagnosticsRelayServices> initWithAMDevice(AMDevice &device);
    explicit AMDiagnosticsRelayServices(std::unique_ptr<DiagnosticsRelayConnection> connection);
    ~AMDiagnosticsRelayServices();

    // True when the request reached the device and it took it.
    [[nodiscard]] bool restartDevice();
    [[nodiscard]] bool shutDownDevice();

private:
    std::unique_ptr<DiagnosticsRelayConnection> connection_;
};
