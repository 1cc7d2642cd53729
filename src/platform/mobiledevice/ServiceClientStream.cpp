#include "ServiceClientStream.h"

#include "MobileDeviceLog.h"

#include <libimobiledevice/service.h>

#include <limits>

ServiceClientStream::ServiceClientStream(service_client_private *client, int timeoutMs)
    : client_(client), timeoutMs_(timeoutMs)
{
}

AFCResult<std::unique_ptr<ServiceClientStream>> ServiceClientStream::open(idevice_t device,
                                                                          lockdownd_service_descriptor_t service,
                                                                          int receiveTimeoutMs)
{
    service_client_t raw = nullptr;
    const service_error_t err = service_client_new(device, service, &raw);
    if (err != SERVICE_E_SUCCESS || !raw) {
        qCWarning(lcMobileDevice) << "service_client_new failed:" << err;
        if (raw)
            service_client_free(raw);
        const AFCStatus status = afcStatusFromServiceClient(err);
        return AFCResult<std::unique_ptr<ServiceClientStream>>::failure(
            status == AFCStatus::Success ? AFCStatus::Internal : status, err);
    }
    return AFCResult<std::unique_ptr<ServiceClientStream>>::success(
        std::unique_ptr<ServiceClientStream>(new ServiceClientStream(raw, receiveTimeoutMs)));
}

AFCResult<std::unique_ptr<ServiceClientStream>> ServiceClientStream::open(AMServiceRef service, int receiveTimeoutMs)
{
    if (!service.isValid())
        return AFCResult<std::unique_ptr<ServiceClientStream>>::failure(AFCStatus::ConnectionLost,
                                                                         static_cast<int>(service.result().status));
    auto r = open(service.device(), service.descriptor(), receiveTimeoutMs);
    if (r)
        r.value->service_ = std::make_unique<AMServiceRef>(std::move(service));
    return r;
}

ServiceClientStream::~ServiceClientStream()
{
    service_client_free(client_);
}

qint64 ServiceClientStream::send(const char *data, qint64 size)
{
    if (size < 0 || size > std::numeric_limits<uint32_t>::max())
        return -1;
    uint32_t sent = 0;
    const service_error_t err = service_send(client_, data, static_cast<uint32_t>(size), &sent);
    if (err != SERVICE_E_SUCCESS) {
        qCWarning(lcMobileDevice) << "service_send failed:" << err;
        return -1;
    }
    return sent;
}

qint64 ServiceClientStream::receive(char *data, qint64 size)
{
    if (size < 0 || size > std::numeric_limits<uint32_t>::max())
        return -1;
    uint32_t received = 0;
    const service_error_t err =
        service_receive_with_timeout(client_, data, static_cast<uint32_t>(size), &received, timeoutMs_);
    if (err != SERVICE_E_SUCCESS && received == 0) {
        qCWarning(lcMobileDevice) << "service_receive failed:" << err;
        return -1;
    }
    return received;
}

qint64 ServiceClientStream::receiveWithin(char *data, qint64 size, int timeoutMs)
{
    if (size < 0 || size > std::numeric_limits<uint32_t>::max())
        return -1;
    uint32_t received = 0;
    const service_error_t err =
        service_receive_with_timeout(client_, data, static_cast<uint32_t>(size), &received, timeoutMs);
    if (err == SERVICE_E_TIMEOUT && received == 0)
        return kTimedOut;
    if (err != SERVICE_E_SUCCESS && received == 0) {
        qCWarning(lcMobileDevice) << "service_receive failed:" << err;
        return -1;
    }
    return received;
}
