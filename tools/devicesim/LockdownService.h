#pragma once

#include <QString>

namespace devicesim {

class ServiceConnection;

// lockdownd on port 62078: QueryType, GetValue, SetValue, Pair, Unpair, ValidatePair,
// StartSession, StopSession, StartService and Goodbye. As on a real device a session runs
// over TLS: StartSession answers EnableSessionSSL true, then the device takes the host's
// handshake with its certificate from the host's pair record; after the StopSession reply
// the connection is plain text again. DeviceControls::setSessionTls(false) keeps sessions
// plain. Errors are answered the way a device does, with the request echoed and an "Error"
// name, which libimobiledevice maps to its LOCKDOWN_E_* codes.
class LockdownService
{
public:
    static void serve(ServiceConnection &connection);
    // Turns a connection to TLS as the device, with the certificate the host's pair record holds
    // for it (a session, or a service that asks for TLS); false, with a log line, when there is
    // none or the handshake failed: the connection then closes.
    [[nodiscard]] static bool startTls(ServiceConnection &connection, const QString &what);
};

} // namespace devicesim
