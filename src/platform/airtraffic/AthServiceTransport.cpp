/*
 * Carries a host connection's bytes over a service stream on a device. start() goes through
 * connect, pair, session and service start, then hands the service to open(), which builds the
 * transport. Sending and receiving first look at two stop signs: shutDown_, which another thread
 * may set through shutdown(), and the device's shared responsiveness_. A call already waiting in
 * the stream isn't interrupted by shutDown_; the flag takes effect at the next check.
 */
#include "AthServiceTransport.h"

#include "AirTrafficLogging.h"
#include "MobileDevice.h"
#include "ServiceClientStream.h"

#include <algorithm>

namespace {

// Logs the text even when the caller passes no error string.
void setError(QString *error, const QString &text)
{
    qCWarning(lcAirTraffic).noquote() << text;
    if (error)
        *error = text;
}

}   // namespace

AthServiceTransport::AthServiceTransport(std::unique_ptr<ServiceClientStream> stream, DeviceResponsivenessPtr responsiveness)
    : stream_(std::move(stream))
    , responsiveness_(std::move(responsiveness))
{ }

AthServiceTransport::~AthServiceTransport() = default;

std::unique_ptr<AthServiceTransport> AthServiceTransport::open(AMServiceRef service, QString *error)
{
    if (!service.isValid()) {
        setError(error, QStringLiteral("%1 not started: %2").arg(QLatin1String(ServiceName), service.result().errorText()));
        return nullptr;
    }
    // Taken now, because service is moved from on the next step.
    DeviceResponsivenessPtr responsiveness = service.responsiveness();
    AFCResult<std::unique_ptr<ServiceClientStream>> stream = ServiceClientStream::open(std::move(service));
    if (!stream.ok()) {
        setError(error, QStringLiteral("the connection to %1 failed: %2").arg(QLatin1String(ServiceName)).arg(stream.code));
        return nullptr;
    }
    return std::unique_ptr<AthServiceTransport>(new AthServiceTransport(std::move(stream.value), std::move(responsiveness)));
}

std::unique_ptr<AthServiceTransport> AthServiceTransport::start(const QString &udid, QString *error)
{
    const AMDeviceRef device(udid);
    // Each step up to the service start runs only while result is ok; the first failure is carried
    // in the AMServiceRef, and open() turns it into the error message.
    AMDResult result = AMDeviceConnect(device);
    if (result.ok() && !AMDeviceIsPaired(device))
        result = AMDevicePair(device);
    if (result.ok())
        result = AMDeviceStartSession(device);
    AMServiceRef service = result.ok() ? AMDeviceStartService(device, QLatin1String(ServiceName)) : AMServiceRef(result);
    // The started service outlives the connection it was asked for on.
    (void)AMDeviceDisconnect(device);
    return open(std::move(service), error);
}

bool AthServiceTransport::sendAll(const QByteArray &data)
{
    qint64 done = 0;
    // The stream may take fewer bytes than offered: if 600 of 1000 are sent, the next round offers
    // 400 from offset 600.
    while (done < data.size()) {
        if (shutDown_ || responsiveness_->isUnresponsive())
            return false;
        const qint64 sent = stream_->send(data.constData() + done, data.size() - done);
        if (sent <= 0) {
            qCWarning(lcAirTraffic) << "sending to the photo-sync service failed";
            return false;
        }
        done += sent;
    }
    return true;
}

AthTransport::ReadResult AthServiceTransport::receive(char *data, qint64 size, int timeoutMs)
{
    // Checked first, so a shutdown from this side reads as Closed even when the device is silent
    // too.
    if (shutDown_)
        return {ReadStatus::Closed, 0};
    // The device stopped answering another call: this connection waits for nothing more.
    if (responsiveness_->isUnresponsive())
        return {ReadStatus::Error, 0};
    const qint64 n = stream_->receiveWithin(data, size, std::max(timeoutMs, 1));
    // Tested before the other values, so a timeout isn't taken for the end of the stream or an
    // error.
    if (n == ServiceByteStream::kTimedOut)
        return {ReadStatus::Timeout, 0};
    if (n == 0)
        return {ReadStatus::Closed, 0};
    if (n < 0)
        return {ReadStatus::Error, 0};
    return {ReadStatus::Data, n};
}

void AthServiceTransport::shutdown()
{
    // The stream is freed only by the destructor, after the reader has left its receive;
    // a receive never blocks longer than its time limit, so the flag is enough.
    shutDown_ = true;
}
