#include "AthServiceTransport.h"

#include "AirTrafficLogging.h"

#include <libimobiledevice/libimobiledevice.h>
#include <libimobiledevice/lockdown.h>
#include <libimobiledevice/service.h>

#include <limits>

namespace {

struct DeviceDeleter {
    void operator()(idevice_private *d) const { idevice_free(d); }
};
struct LockdownDeleter {
    void operator()(lockdownd_client_private *c) const { lockdownd_client_free(c); }
};
struct DescriptorDeleter {
    void operator()(lockdownd_service_descriptor *d) const { lockdownd_service_descriptor_free(d); }
};
using DevicePtr = std::unique_ptr<idevice_private, DeviceDeleter>;
using LockdownPtr = std::unique_ptr<lockdownd_client_private, LockdownDeleter>;
using DescriptorPtr = std::unique_ptr<lockdownd_service_descriptor, DescriptorDeleter>;

void setError(QString *error, const QString &text)
{
    qCWarning(lcAirTraffic).noquote() << text;
    if (error)
        *error = text;
}

} // namespace

AthServiceTransport::AthServiceTransport(idevice_private *device, service_client_private *client)
    : device_(device), client_(client)
{
}

std::unique_ptr<AthServiceTransport> AthServiceTransport::start(const QString &udid, QString *error)
{
    const QByteArray id = udid.toUtf8();
    idevice_t rawDevice = nullptr;
    const idevice_error_t derr = idevice_new_with_options(&rawDevice, id.constData(), IDEVICE_LOOKUP_USBMUX);
    DevicePtr device(rawDevice);
    if (derr != IDEVICE_E_SUCCESS || !device) {
        setError(error, QStringLiteral("idevice_new_with_options failed for %1: %2").arg(udid).arg(int(derr)));
        return nullptr;
    }
    lockdownd_client_t rawLockdown = nullptr;
    const lockdownd_error_t lerr = lockdownd_client_new_with_handshake(device.get(), &rawLockdown, "CorvoPhoto");
    LockdownPtr lockdown(rawLockdown);
    if (lerr != LOCKDOWN_E_SUCCESS) {
        setError(error, QStringLiteral("lockdownd_client_new_with_handshake failed for %1: %2").arg(udid).arg(int(lerr)));
        return nullptr;
    }
    lockdownd_service_descriptor_t rawDescriptor = nullptr;
    const lockdownd_error_t serr = lockdownd_start_service(lockdown.get(), ServiceName, &rawDescriptor);
    DescriptorPtr descriptor(rawDescriptor);
    if (serr != LOCKDOWN_E_SUCCESS || !descriptor) {
        setError(error, QStringLiteral("lockdownd_start_service(%1) failed for %2: %3")
                            .arg(QLatin1String(ServiceName), udid).arg(int(serr)));
        return nullptr;
    }
    service_client_t rawClient = nullptr;
    const service_error_t cerr = service_client_new(device.get(), descriptor.get(), &rawClient);
    if (cerr != SERVICE_E_SUCCESS || !rawClient) {
        setError(error, QStringLiteral("service_client_new(%1) failed for %2: %3")
                            .arg(QLatin1String(ServiceName), udid).arg(int(cerr)));
        return nullptr;
    }
    return std::unique_ptr<AthServiceTransport>(new AthServiceTransport(device.release(), rawClient));
}

AthServiceTransport::~AthServiceTransport()
{
    service_client_free(client_);
    idevice_free(device_);
}

bool AthServiceTransport::sendAll(const QByteArray &data)
{
    qint64 done = 0;
    while (done < data.size()) {
        if (shutDown_)
            return false;
        const qint64 chunk = std::min<qint64>(data.size() - done, std::numeric_limits<int32_t>::max());
        uint32_t sent = 0;
        const service_error_t err = service_send(client_, data.constData() + done, uint32_t(chunk), &sent);
        if (err != SERVICE_E_SUCCESS || sent == 0) {
            qCWarning(lcAirTraffic) << "service_send failed:" << int(err);
            return false;
        }
        done += sent;
    }
    return true;
}

AthTransport::ReadResult AthServiceTransport::receive(char *data, qint64 size, int timeoutMs)
{
    if (shutDown_)
        return {ReadStatus::Closed, 0};
    uint32_t received = 0;
    const service_error_t err = service_receive_with_timeout(
        client_, data, uint32_t(std::min<qint64>(size, std::numeric_limits<int32_t>::max())), &received,
        unsigned(std::max(timeoutMs, 1)));
    if (received > 0)
        return {ReadStatus::Data, qint64(received)};
    switch (err) {
    case SERVICE_E_SUCCESS:
    case SERVICE_E_TIMEOUT:
        return {ReadStatus::Timeout, 0};
    case SERVICE_E_NOT_ENOUGH_DATA:
    case SERVICE_E_MUX_ERROR:
        return {ReadStatus::Closed, 0};
    case SERVICE_E_INVALID_ARG:
    case SERVICE_E_SSL_ERROR:
    case SERVICE_E_START_SERVICE_ERROR:
    case SERVICE_E_UNKNOWN_ERROR:
        break;
    }
    qCWarning(lcAirTraffic) << "service_receive_with_timeout failed:" << int(err);
    return {ReadStatus::Error, 0};
}

void AthServiceTransport::shutdown()
{
    // The client is freed only by the destructor, after the reader has left its receive;
    // a receive never blocks longer than its time limit, so the flag is enough.
    shutDown_ = true;
}
