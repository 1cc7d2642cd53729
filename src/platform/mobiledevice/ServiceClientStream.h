#pragma once

#include "AFCStatus.h"
#include "AMServiceRef.h"
#include "ServiceByteStream.h"

#include <memory>

struct idevice_connection_private;

// A started device service as a byte stream: the library's connection to the service's port,
// encrypted when the service asks for it. Owns the connection. A send waits at most
// kSendLimitMs for the device to take anything.
class ServiceClientStream final : public ServiceByteStream {
public:
    // A service with TLS of its own starts it within DeviceResponsiveness::kNoAnswer, noted in
    // `responsiveness` when given.
    static AFCResult<std::unique_ptr<ServiceClientStream>> open(idevice_private *device, lockdownd_service_descriptor *service,
                                                                int receiveTimeoutMs = 30000,
                                                                DeviceResponsiveness *responsiveness = nullptr,
                                                                const QString &channel = {});
    // On a started service, which the stream keeps while it lives.
    static AFCResult<std::unique_ptr<ServiceClientStream>> open(AMServiceRef service, int receiveTimeoutMs = 30000);
    ~ServiceClientStream() override;

    qint64 send(const char *data, qint64 size) override;
    qint64 receive(char *data, qint64 size) override;
    qint64 receiveWithin(char *data, qint64 size, int timeoutMs) override;
    qint64 sendWithin(const char *data, qint64 size, int timeoutMs) override;

    static constexpr int kSendLimitMs = 30000;

private:
    ServiceClientStream(idevice_connection_private *connection, int timeoutMs);
    std::unique_ptr<AMServiceRef> service_;   // outlives the connection (closed first in the destructor)
    idevice_connection_private *connection_ = nullptr;
    int timeoutMs_ = 30000;
};
