/*
 * Carries length-prefixed messages and bare bytes over one device service stream. Property lists
 * and raw data go through sendFramed and receiveFramed, which rely on sendAll and receiveAll to
 * loop until the whole length has moved or the stream gives up. Once a stop function is set, both
 * loops take their steps through boundedStep; until then they use the stream's own blocking calls.
 * Framed calls record why they failed for lasterror, while bare transfers tell a failure just by a
 * short count.
 */
#include "AMService.h"

#include "AMDevice.h"
#include "DeviceLog.h"
#include "ServiceClientStream.h"
#include "PropertyList.h"

#include <QtEndian>

AMService::AMService(std::unique_ptr<ServiceByteStream> stream, bool isSecure)
    : stream_(std::move(stream)), isSecure_(isSecure)
{
}

AMService::~AMService() = default;

std::unique_ptr<AMService> AMService::serviceWithName(const QString &name, AMDevice &device)
{
    bool secure = false;
    // Asks for a plain connection, yet keeps the flag of the service that was really started.
    std::unique_ptr<ServiceByteStream> stream = openServiceStream(name, device, false, &secure);
    if (!stream)
        return nullptr;
    return std::make_unique<AMService>(std::move(stream), secure);
}

std::unique_ptr<ServiceByteStream> AMService::openServiceStream(const QString &name, AMDevice &device,
                                                                bool isSecure, bool *secureOut)
{
    AMServiceRef service = device.startService(name, isSecure);
    if (!service) {
        qCWarning(lcDevice).noquote() << "starting" << name << "failed:" << service.result().errorText();
        return nullptr;
    }
    // Must be read before the service is moved into the stream below; afterwards the handle no
    // longer holds it.
    if (secureOut)
        *secureOut = service.isSecure();
    auto stream = ServiceClientStream::open(std::move(service));
    if (!stream)
        return nullptr;
    return std::move(stream.value);
}

QString AMService::lasterror() const
{
    std::lock_guard lock(errorMutex_);
    return lasterror_;
}

void AMService::setLastError(const QString &text)
{
    std::lock_guard lock(errorMutex_);
    lasterror_ = text;
}

// Once the stream is gone, serviceIsOpen is false, sendAll and receiveAll move 0 bytes and
// receiveSome answers -1. No lock guards stream_, so no transfer may be running in another thread.
bool AMService::disConnectService()
{
    stream_.reset();
    return true;
}

// An empty shouldStop switches back to the blocking calls, since sendAll and receiveAll choose by
// whether it is set. With a silence of 0 the first step that times out ends the transfer.
void AMService::setTransferBounds(std::function<bool()> shouldStop, std::chrono::milliseconds silence)
{
    shouldStop_ = std::move(shouldStop);
    silence_ = silence;
}

qint64 AMService::boundedStep(bool sending, const std::function<qint64(int)> &move,
                              std::chrono::steady_clock::time_point &lastMoved)
{
    // Short steps, so a stop is seen within a fraction of a second. A send after a stop still
    // goes out while the device takes it (the device is told why the work ends); only a send
    // the device does not take ends at the stop.
    constexpr int kStepMs = 100;
    for (;;) {
        if (!sending && shouldStop_())
            return -1;
        const qint64 n = move(kStepMs);
        if (n > 0) {
            // The clock belongs to the caller's loop and restarts with each progress, so silence
            // limits the gap between bytes and not the whole transfer.
            lastMoved = std::chrono::steady_clock::now();
            return n;
        }
        // Noted here because the -1 returned below hides the 0 from receiveAll.
        if (n == 0 && !sending)
            peerClosed_ = true;
        // Just a timeout is tried again; 0 or another error ends the transfer. With a silence of
        // 250 ms, steps timing out at about 100, 200 and 300 ms end it after the third. A send
        // that the device does not take sees the stop here.
        if (n != ServiceByteStream::kTimedOut || shouldStop_()
            || std::chrono::steady_clock::now() - lastMoved >= silence_)
            return -1;
    }
}

// Returns the bytes moved, which is less than length when the transfer ended early; callers
// compare the two.
qint64 AMService::sendAll(const char *data, qint64 length)
{
    if (!stream_)
        return 0;
    qint64 done = 0;
    auto lastMoved = std::chrono::steady_clock::now();
    while (done < length) {
        const char *at = data + done;
        const qint64 left = length - done;
        const qint64 n = shouldStop_
            ? boundedStep(true, [&](int ms) { return stream_->sendWithin(at, left, ms); }, lastMoved)
            : stream_->send(at, left);
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

qint64 AMService::receiveAll(char *data, qint64 length)
{
    if (!stream_)
        return 0;
    qint64 done = 0;
    auto lastMoved = std::chrono::steady_clock::now();
    while (done < length) {
        char *at = data + done;
        const qint64 left = length - done;
        const qint64 n = shouldStop_
            ? boundedStep(false, [&](int ms) { return stream_->receiveWithin(at, left, ms); }, lastMoved)
            : stream_->receive(at, left);
        // Reached with 0 by the unbounded receive alone, as boundedStep turns a close into -1.
        if (n == 0)
            peerClosed_ = true;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

bool AMService::sendFramed(const QByteArray &payload, const char *sizeError, const char *bodyError)
{
    uchar header[4];
    // A payload of 300 bytes is announced as 00 00 01 2C.
    qToBigEndian<quint32>(static_cast<quint32>(payload.size()), header);
    if (sendAll(reinterpret_cast<const char *>(header), 4) != 4) {
        setLastError(QString::fromLatin1(sizeError));
        return false;
    }
    // A stream may take a message in several sends; only a send that moves
    // nothing ends the message early.
    if (sendAll(payload.constData(), payload.size()) != payload.size()) {
        // The full length is already announced, so the device would take the start of a further
        // message as the rest of this one.
        setLastError(QString::fromLatin1(bodyError));
        return false;
    }
    setLastError({});
    return true;
}

// Nothing comes back in two cases: a zero-length frame, which sets emptyFrame and leaves lasterror
// as it was, and a failure, which sets lasterror.
std::optional<QByteArray> AMService::receiveFramed(bool *emptyFrame)
{
    *emptyFrame = false;
    uchar header[4];
    if (receiveAll(reinterpret_cast<char *>(header), 4) != 4) {
        setLastError(QStringLiteral("Can't receive reply size"));
        return std::nullopt;
    }
    const quint32 length = qFromBigEndian<quint32>(header);
    if (length == 0) {
        *emptyFrame = true;
        return std::nullopt;
    }
    // The refused body stays unread in the stream, so a later receive would take its first four
    // bytes for a length.
    if (length > kMaxReplyLength) {
        setLastError(QStringLiteral("Reply too long: %1 bytes").arg(length));
        qCWarning(lcDevice) << "service reply of" << length << "bytes refused";
        return std::nullopt;
    }
    // Left unfilled because the bytes are handed out only after receiveAll has written the full
    // length.
    QByteArray payload(static_cast<qsizetype>(length), Qt::Uninitialized);
    const qint64 got = receiveAll(payload.data(), length);
    if (got != length) {
        // With 1000 bytes announced and 600 received, the text names the missing 400.
        setLastError(QStringLiteral("Reply was truncated, expected %1 more bytes").arg(length - got));
        return std::nullopt;
    }
    return payload;
}

bool AMService::sendXMLRequest(const QVariant &request)
{
    const QByteArray xml = PropertyList::toData(request, PropertyList::Format::Xml);
    if (xml.isEmpty()) {
        setLastError(QStringLiteral("Can't convert request to XML"));
        return false;
    }
    return sendFramed(xml, "Can't send message size", "Can't send message text");
}

std::optional<QVariant> AMService::readXMLReply()
{
    bool empty = false;
    const std::optional<QByteArray> payload = receiveFramed(&empty);
    if (!payload)
        return std::nullopt;
    // Devices answer in XML or in binary property lists; both are accepted.
    QString error;
    std::optional<QVariant> value = PropertyList::fromData(*payload, &error);
    if (!value) {
        setLastError(QStringLiteral("Reply is not a property list: %1").arg(error));
        return std::nullopt;
    }
    setLastError({});
    return value;
}

// Counts the payload without its prefix: 10 bytes of data return 10 although 14 go out. Empty data
// sends no frame at all.
qint64 AMService::sendRawData(const QByteArray &data)
{
    if (data.isEmpty())
        return 0;
    return sendFramed(data, "Can't send data size", "Can't send data bytes") ? data.size() : 0;
}

// An empty frame and a failure look the same to the caller, since the flag is not passed on.
std::optional<QByteArray> AMService::receiveRawData()
{
    bool empty = false;
    return receiveFramed(&empty);
}

qint64 AMService::sendRaw(const char *data, qint64 length)
{
    if (!data || length <= 0)
        return 0;
    return sendAll(data, length);
}

qint64 AMService::receiveRaw(char *data, qint64 length)
{
    if (!data || length <= 0)
        return 0;
    return receiveAll(data, length);
}

// Hands on the stream's own answer from a single wait: it neither consults shouldStop_ nor sets
// peerClosed_, so the caller must loop and judge the result itself.
qint64 AMService::receiveSome(char *data, qint64 length, int timeoutMs)
{
    if (!stream_ || !data || length <= 0)
        return -1;
    return stream_->receiveWithin(data, length, timeoutMs);
}
