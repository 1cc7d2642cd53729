/*
 * Wraps one diagnostics relay connection and passes the restart and shutdown requests on to it;
 * the factory builds the object only around a connection that opened, so both calls use
 * connection_ without testing it.
 */
#include "AMDiagnosticsRelayServices.h"

#include "AMDevice.h"
#include "DiagnosticsRelayConnection.h"

std::unique_ptr<AMDiagnosticsRelayServices> AMDiagnosticsRelayServices::initWithAMDevice(AMDevice &device)
{
    std::unique_ptr<DiagnosticsRelayConnection> connection =
        DiagnosticsRelayConnection::open(device.startService(QString::fromLatin1(kServiceName)));
    return connection ? std::make_unique<AMDiagnosticsRelayServices>(std::move(connection)) : nullptr;
}

AMDiagnosticsRelayServices::AMDiagnosticsRelayServices(std::unique_ptr<DiagnosticsRelayConnection> connection)
    : connection_(std::move(connection))
{
}

// Defined here because destroying the unique_ptr needs the complete connection type, which the
// header only declares.
AMDiagnosticsRelayServices::~AMDiagnosticsRelayServices() = default;

bool AMDiagnosticsRelayServices::restartDevice()
{
    return connection_->restart();
}

bool AMDiagnosticsRelayServices::shutDownDevice()
{
    return connection_->shutdown();
}
