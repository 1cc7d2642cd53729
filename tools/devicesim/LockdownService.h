#pragma once

namespace devicesim {

class ServiceConnection;

// lockdownd on port 62078, without TLS: QueryType, GetValue, SetValue, Pair, Unpair,
// ValidatePair, StartSession (EnableSessionSSL false), StopSession, StartService and
// Goodbye. Errors are answered the way a device does, with the request echoed and an
// "Error" name, which libimobiledevice maps to its LOCKDOWN_E_* codes.
class LockdownService
{
public:
    static void serve(ServiceConnection &connection);
};

} // namespace devicesim
