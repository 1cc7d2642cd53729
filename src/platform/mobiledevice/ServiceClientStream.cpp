/*
 * Carries raw bytes to and from a device service over a library connection, with TLS when the
 * service descriptor asks for it. Opening connects to the port, wraps the connection in a stream
 * at once and then starts TLS; the overload for a started service also stores that service in the
 * stream. Receives go through receiveWithin(), and sends end in send(), with sendWithin() first
 * waiting for room. Timeouts have their own result, kTimedOut, in the two timed calls, while
 * receive() reports them as plain failure.
 */
#include "ServiceClientStream.h"

#include <libimobiledevice/libimobiledevice.h>
#include <libimobiledevice/lockdown.h>

#include "LibraryClientSocket.h"
#include "MobileDeviceLog.h"

#include <cerrno>
#include <limits>

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

ServiceClientStream::ServiceClientStream(idevice_connection_t connection, int timeoutMs)
    : connection_(connection), timeoutMs_(timeoutMs)
{
    // A device that stops reading must not hold a send for ever.
    int fd = -1;
    if (idevice_connection_get_fd(connection_, &fd) == IDEVICE_E_SUCCESS && fd >= 0) {
        // timeval wants seconds and microseconds: 30000 ms gives 30 s and 0 µs. If the option
        // can't be set, the stream still works, just without this limit.
        const timeval limit{kSendLimitMs / 1000, (kSendLimitMs % 1000) * 1000};
        if (::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0)
            qCWarning(lcMobileDevice) << "setsockopt(SO_SNDTIMEO) failed:" << errno;
    }
}

AFCResult<std::unique_ptr<ServiceClientStream>> ServiceClientStream::open(idevice_t device,
                                                                          lockdownd_service_descriptor_t service,
                                                                          int receiveTimeoutMs,
                                                                          DeviceResponsiveness *responsiveness,
                                                                          const QString &channel)
{
    using Result = AFCResult<std::unique_ptr<ServiceClientStream>>;
    // Checked here because the descriptor's port and TLS flag are read directly below.
    if (!device || !service)
        return Result::failure(AFCStatus::InvalidArgument, IDEVICE_E_INVALID_ARG);
    idevice_connection_t raw = nullptr;
    idevice_error_t err = idevice_connect(device, service->port, &raw);
    if (err != IDEVICE_E_SUCCESS || !raw) {
        qCWarning(lcMobileDevice) << "idevice_connect failed:" << err;
        return Result::failure(AFCStatus::ConnectionLost, err);
    }
    // The stream owns the connection before TLS starts, so the failure return below disconnects
    // it. Its constructor has also set the send limit by then, ahead of the handshake.
    std::unique_ptr<ServiceClientStream> stream(new ServiceClientStream(raw, receiveTimeoutMs));
    if (service->ssl_enabled) {
        err = startServiceTls(raw, responsiveness, channel);
        if (err != IDEVICE_E_SUCCESS) {
            qCWarning(lcMobileDevice) << "idevice_connection_enable_ssl failed:" << err;
            return Result::failure(AFCStatus::ConnectionLost, err);
        }
    }
    return Result::success(std::move(stream));
}

AFCResult<std::unique_ptr<ServiceClientStream>> ServiceClientStream::open(AMServiceRef service, int receiveTimeoutMs)
{
    if (!service.isValid())
        return AFCResult<std::unique_ptr<ServiceClientStream>>::failure(AFCStatus::ConnectionLost,
                                                                         static_cast<int>(service.result().status));
    // Opening needs the service's device, descriptor and name, so the service is moved into the
    // stream only afterwards.
    auto r = open(service.device(), service.descriptor(), receiveTimeoutMs, service.responsiveness().get(), service.name());
    if (r)
        r.value->service_ = std::make_unique<AMServiceRef>(std::move(service));
    return r;
}

ServiceClientStream::~ServiceClientStream()
{
    idevice_disconnect(connection_);
}

qint64 ServiceClientStream::send(const char *data, qint64 size)
{
    // The library counts in 32 bits. A size above 4294967295 is refused, since the cast would
    // silently shorten it.
    if (size < 0 || size > std::numeric_limits<uint32_t>::max())
        return -1;
    uint32_t sent = 0;
    const idevice_error_t err = idevice_connection_send(connection_, data, static_cast<uint32_t>(size), &sent);
    if (err != IDEVICE_E_SUCCESS) {
        qCWarning(lcMobileDevice) << "idevice_connection_send failed:" << err;
        return -1;
    }
    // May be less than size; the caller sends the rest.
    return sent;
}

qint64 ServiceClientStream::sendWithin(const char *data, qint64 size, int timeoutMs)
{
    int fd = -1;
    if (idevice_connection_get_fd(connection_, &fd) == IDEVICE_E_SUCCESS && fd >= 0) {
        pollfd p{fd, POLLOUT, 0};
        // Waits until the socket accepts data, not until everything is sent: the send that follows
        // can block on its own, up to the socket's limit. A timeout of 0 only checks, and a
        // negative one waits without limit. When no descriptor is available, the wait is skipped.
        const int ready = ::poll(&p, 1, timeoutMs);
        if (ready == 0)
            return kTimedOut;
        if (ready < 0)
            return -1;
    }
    return send(data, size);
}

qint64 ServiceClientStream::receive(char *data, qint64 size)
{
    const qint64 n = receiveWithin(data, size, timeoutMs_);
    // The base class promises -1 for a timeout here, so kTimedOut must not get through.
    return n == kTimedOut ? -1 : n;
}

qint64 ServiceClientStream::receiveWithin(char *data, qint64 size, int timeoutMs)
{
    if (size < 0 || size > std::numeric_limits<uint32_t>::max())
        return -1;
    uint32_t received = 0;
    const idevice_error_t err = idevice_connection_receive_timeout(connection_, data, static_cast<uint32_t>(size),
                                                                   &received, static_cast<unsigned>(timeoutMs));
    // Bytes that did arrive win over the error: 100 bytes followed by a timeout return 100, and
    // only an empty timeout gives kTimedOut. The same holds for other errors below. Success with
    // no bytes returns 0, which callers read as a closed peer.
    if (err == IDEVICE_E_TIMEOUT && received == 0)
        return kTimedOut;
    if (err != IDEVICE_E_SUCCESS && received == 0) {
        qCWarning(lcMobileDevice) << "idevice_connection_receive_timeout failed:" << err;
        return -1;
    }
    return received;
}
