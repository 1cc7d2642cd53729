#pragma once

#include "AFCStatus.h"
#include "AMServiceRef.h"
#include "ServiceByteStream.h"

#include <libimobiledevice/libimobiledevice.h>
#include <libimobiledevice/lockdown.h>

#include <memory>

struct service_client_private;

// A started device service as a byte stream (the library's service client, which
// also carries an encrypted service). Owns the client.
class ServiceClientStream final : public ServiceByteStream {
public:
    static AFCResult<std::unique_ptr<ServiceClientStream>> open(idevice_t device,
                                                                lockdownd_service_descriptor_t service,
                                                                int receiveTimeoutMs = 30000);
    // On a started service, which the stream keeps while it lives.
    static AFCResult<std::unique_ptr<ServiceClientStream>> open(AMServiceRef service, int receiveTimeoutMs = 30000);
    ~ServiceClientStream() override;

    qint64 send(const char *data, qint64 size) override;
    qint64 receive(char *data, qint64 size) override;
    qint64 receiveWithin(char *data, qint64 size, int timeoutMs) override;

private:
    ServiceClientStream(service_client_private *client, int timeoutMs);
    std::unique_ptr<AMServiceRef> service_;   // outlives the client (freed first in the destructor)
    service_client_private *client_ = nullptr;
    int timeoutMs_ = 30000;
};
