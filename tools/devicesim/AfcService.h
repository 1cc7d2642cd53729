#pragma once

#include <QString>

namespace devicesim {

class ServiceConnection;

// "com.apple.afc": the device's media area, a host folder (SimulatedDevice::mediaPath),
// over the AFC packet protocol. "com.apple.crashreportcopymobile": the device's crash-log area
// over the same protocol, an empty folder of its own for each connection.
class AfcService
{
public:
    static void serve(ServiceConnection &connection);
    // The same protocol over another host folder as "/".
    static void serve(ServiceConnection &connection, const QString &rootPath);
    static void serveCrashLogs(ServiceConnection &connection);
};

} // namespace devicesim
