#pragma once

#include "AthTransport.h"

#include <QString>

#include <atomic>
#include <memory>

struct idevice_private;
struct service_client_private;

// The device's photo-sync service "com.apple.atc", started through lockdownd on the device
// with the given UDID (found through usbmuxd, so the simulated device serves as well).
class AthServiceTransport final : public AthTransport {
public:
    static constexpr const char *ServiceName = "com.apple.atc";

    // Nothing, with a message in *error, when the device or the service can't be reached.
    static std::unique_ptr<AthServiceTransport> start(const QString &udid, QString *error = nullptr);
    ~AthServiceTransport() override;

    bool sendAll(const QByteArray &data) override;
    ReadResult receive(char *data, qint64 size, int timeoutMs) override;
    void shutdown() override;

private:
    AthServiceTransport(idevice_private *device, service_client_private *client);
    idevice_private *device_ = nullptr;
    service_client_private *client_ = nullptr;
    std::atomic_bool shutDown_{false};
};
