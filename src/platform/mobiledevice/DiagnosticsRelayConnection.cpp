#include "DiagnosticsRelayConnection.h"

#include "MobileDeviceLog.h"

namespace {
// The bare request, nothing else asked of the device.
constexpr auto kNoFlags = diagnostics_relay_action_t(0);
}

DiagnosticsRelayConnection::DiagnosticsRelayConnection(AMServiceRef service, DiagnosticsRelayClientPtr client)
    : service_(std::move(service))
    , client_(std::move(client))
{
}

std::unique_ptr<DiagnosticsRelayConnection> DiagnosticsRelayConnection::open(AMServiceRef service)
{
    if (!service.isValid())
        return nullptr;
    diagnostics_relay_client_t raw = nullptr;
    const diagnostics_relay_error_t err = diagnostics_relay_client_new(service.device(), service.descriptor(), &raw);
    DiagnosticsRelayClientPtr client(raw);
    if (err != DIAGNOSTICS_RELAY_E_SUCCESS || !client) {
        qCWarning(lcMobileDevice) << "diagnostics_relay_client_new failed:" << err;
        return nullptr;
    }
    return std::unique_ptr<DiagnosticsRelayConnection>(
        new DiagnosticsRelayConnection(std::move(service), std::move(client)));
}

bool DiagnosticsRelayConnection::restart()
{
    const diagnostics_relay_error_t err = diagnostics_relay_restart(client_.get(), kNoFlags);
    if (err != DIAGNOSTICS_RELAY_E_SUCCESS)
        qCWarning(lcMobileDevice) << "diagnostics_relay_restart failed:" << err;
    return err == DIAGNOSTICS_RELAY_E_SUCCESS;
}

bool DiagnosticsRelayConnection::shutdown()
{
    const diagnostics_relay_error_t err = diagnostics_relay_shutdown(client_.get(), kNoFlags);
    if (err != DIAGNOSTICS_RELAY_E_SUCCESS)
        qCWarning(lcMobileDevice) << "diagnostics_relay_shutdown failed:" << err;
    return err == DIAGNOSTICS_RELAY_E_SUCCESS;
}
