#pragma once

#include "AMServiceRef.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

struct sbservices_client_private;

struct SbservicesClientDeleter {
    void operator()(sbservices_client_private *client) const;
};
using SbservicesClientPtr = std::unique_ptr<sbservices_client_private, SbservicesClientDeleter>;

// One connection to the device's home-screen service ("com.apple.springboardservices").
class SpringboardConnection
{
public:
    // On a started service, which the connection keeps while it lives; null on failure.
    static std::unique_ptr<SpringboardConnection> open(AMServiceRef service);

    // The home-screen layout (the device's answer to "getIconState"); formatVersion may be empty.
    [[nodiscard]] std::optional<QVariant> getIconState(const QString &formatVersion);
    // The PNG bytes of an application's icon.
    [[nodiscard]] std::optional<QByteArray> getIconPNGData(const QString &bundleId);

private:
    SpringboardConnection(AMServiceRef service, SbservicesClientPtr client);
    AMServiceRef service_;          // destroyed after the client
    SbservicesClientPtr client_;
};
