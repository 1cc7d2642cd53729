#pragma once

#include "AMServiceRef.h"
#include "AthTransport.h"

#include <QString>

#include <atomic>
#include <memory>

class ServiceClientStream;

// The device's photo-sync service "com.apple.atc" as the stream under a host connection. It
// shares the device's count of whether it still answers: once a call anywhere on the device
// found it silent, a receive fails at once.
class AthServiceTransport final : public AthTransport
{
public:
    static constexpr const char *ServiceName = "com.apple.atc";

    // Over the service started on a connected device, which the transport keeps; nothing, with a
    // message in *error, when it did not start or its connection fails.
    static std::unique_ptr<AthServiceTransport> open(AMServiceRef service, QString *error = nullptr);
    // Connects to the device with the given UDID (found through usbmuxd, so the simulated device
    // serves as well), pairs when this host has no pairing yet and starts the service in a
    // session of its own.
    static std::unique_ptr<AthServiceTransport> start(const QString &udid, QString *error = nullptr);
    ~AthServiceTransport() override;

    bool sendAll(const QByteArray &data) override;
    ReadResult receive(char *data, qint64 size, int timeoutMs) override;
    void shutdown() override;

private:
    AthServiceTransport(std::unique_ptr<ServiceClientStream> stream, DeviceResponsivenessPtr responsiveness);
    std::unique_ptr<ServiceClientStream> stream_;
    DeviceResponsivenessPtr responsiveness_;
    std::atomic_bool shutDown_{false};
};
