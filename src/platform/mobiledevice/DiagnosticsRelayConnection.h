#pragma once

#include "AMServiceRef.h"

#include <memory>

struct diagnostics_relay_client_private;

struct DiagnosticsRelayClientDeleter {
    void operator()(diagnostics_relay_client_private *client) const;
};
using DiagnosticsRelayClientPtr = std::unique_ptr<diagnostics_relay_client_private, DiagnosticsRelayClientDeleter>;

// One connection to the device's diagnostics relay ("com.apple.mobile.diagnostics_relay").
class DiagnosticsRelayConnection
{
public:
    // On a started service, which the connection keeps while it lives; null on failure.
    static std::unique_ptr<DiagnosticsRelayConnection> open(AMServiceRef service);

    // True when the device took the request.
    [[nodiscard]] bool restart();
    [[nodiscard]] bool shutdown();

private:
    DiagnosticsRelayConnection(AMServiceRef service, DiagnosticsRelayClientPtr client);
    AMServiceRef service_;          // destroyed after the client
    DiagnosticsRelayClientPtr client_;
};
