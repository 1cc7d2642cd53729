/*
 * Opens a libimobiledevice diagnostics relay client on a started service and sends the device
 * restart or shutdown requests through it.
 */
#include "DiagnosticsRelayConnection.h"

#include "MobileDeviceLog.h"
#include "ServiceClientFactory.h"

#include <libimobiledevice/diagnostics_relay.h>

namespace {
// The bare request, nothing else asked of the device.
constexpr auto kNoFlags = diagnostics_relay_action_t(0);
}

// Kept out of the header, which only forward declares the client struct and so spares its users
// the library's header.
void DiagnosticsRelayClientDeleter::operator()(diagnostics_relay_client_private *client) const
{
    if (client)
        diagnostics_relay_client_free(client);
}

DiagnosticsRelayConnection::DiagnosticsRelayConnection(AMServiceRef service, DiagnosticsRelayClientPtr client)
    : service_(std::move(service))
    , client_(std::move(client))
{
}

std::unique_ptr<DiagnosticsRelayConnection> DiagnosticsRelayConnection::open(AMServiceRef service)
{
    // The service must still be whole here; it is moved into the connection only once a client
    // exists.
    DiagnosticsRelayClientPtr client = newServiceClient<DiagnosticsRelayClientPtr>(
        service, &diagnostics_relay_client_new, DIAGNOSTICS_RELAY_E_SUCCESS, "diagnostics_relay_client_new");
    if (!client)
        return nullptr;
    // std::make_unique cannot reach the private constructor.
    return std::unique_ptr<DiagnosticsRelayConnection>(
        new DiagnosticsRelayConnection(std::move(service), std::move(client)));
}

bool DiagnosticsRelayConnection::restart()
{
    const diagnostics_relay_error_t err = diagnostics_relay_restart(client_.get(), kNoFlags);
    // The library's error code goes only to the log; the caller just gets false.
    if (err != DIAGNOSTICS_RELAY_E_SUCCESS)
        qCWarning(lcMobileDevice) << "diagnostics_relay_restart failed:" << err;
    return err == DIAGNOSTICS_RELAY_E_SUCCESS;
}

bool DiagnosticsRelayConnection::shutdown()
{
    // client_ needs no null check, as open() builds no connection without a client.
    const diagnostics_relay_error_t err = diagnostics_relay_shutdown(client_.get(), kNoFlags);
    if (err != DIAGNOSTICS_RELAY_E_SUCCESS)
        qCWarning(lcMobileDevice) << "diagnostics_relay_shutdown failed:" << err;
    return err == DIAGNOSTICS_RELAY_E_SUCCESS;
}
