#pragma once

#include <QByteArray>
#include <QString>

namespace devicesim {

class ServiceConnection;

// "com.apple.springboardservices": "getIconState" answers one home-screen page with the
// simulated applications (see InstallationProxyService); "getIconPNGData" answers a small
// PNG icon drawn for the bundle identifier, or no "pngData" for an unknown one.
class SpringboardService
{
public:
    static constexpr int kIconSize = 60;

    // The icon the service sends for an application: a square in a colour of its own.
    static QByteArray iconPNG(const QString &bundleId);
    static void serve(ServiceConnection &connection);
};

} // namespace devicesim
