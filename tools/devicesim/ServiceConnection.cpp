/*
 * Carries a service's traffic over one socket, in plain text or through TLS, and applies the
 * faults and delays set in the device's controls. Plists go through sendPlist and receivePlist,
 * which add or read the length prefix and use writeAll and readExact; those two choose the TLS
 * channel whenever tls_ is set. The freeze is applied in writeAll, so it covers every reply sent
 * that way. Delays do not happen by themselves: the service calls applyThrottle, holdIfAsked or
 * pause and has to stop when one returns false.
 */
#include "ServiceConnection.h"

#include "SimulatedDevice.h"
#include "Simulator.h"
#include "SocketIo.h"
#include "TlsChannel.h"

#include <QRandomGenerator>
#include <QtEndian>

namespace devicesim {

ServiceConnection::ServiceConnection(Simulator &simulator, SimulatedDevice &device, int socket, QString serviceName)
    : simulator_(simulator)
    , device_(device)
    , socket_(socket)
    , serviceName_(std::move(serviceName))
    , logPrefix_(device.udid().left(8) + QLatin1Char(' ') + serviceName_ + QLatin1Char(' '))
{
}

ServiceConnection::~ServiceConnection() = default;

bool ServiceConnection::receivePlist(PlistPtr &plist, quint32 maxLength)
{
    plist.reset();
    quint32 beLength = 0;
    if (!readExact(&beLength, sizeof beLength))
        return false;
    const quint32 length = qFromBigEndian(beLength);
    // Checked before the buffer is allocated, so a peer's length prefix cannot ask for more than
    // maxLength bytes.
    if (length == 0 || length > maxLength) {
        log(QStringLiteral("bad frame length %1, closing").arg(length));
        return false;
    }
    QByteArray bytes(static_cast<qsizetype>(length), Qt::Uninitialized);
    if (!readExact(bytes.data(), length))
        return false;
    plist = PlistValue::parse(bytes);
    if (!plist) {
        log(QStringLiteral("frame of %1 bytes is not a plist, closing").arg(length));
        return false;
    }
    return true;
}

namespace {

// A binary property list of `depth` arrays, each holding the next.
QByteArray deeplyNestedList(int depth)
{
    // Writes header, arrays, offset table and trailer in that order. With depth 2 the outer array
    // is at offset 8 and takes 5 bytes, the empty inner one is at 13, the table of two 8-byte
    // offsets starts at 14 and the trailer at 30.
    QByteArray out("bplist00");
    QList<quint64> offsets;
    for (int i = 0; i < depth; ++i) {
        offsets.append(quint64(out.size()));
        out.append(char(i + 1 < depth ? 0xA1 : 0xA0));
        if (i + 1 < depth) {
            char ref[4];
            qToBigEndian(quint32(i + 1), ref);
            out.append(ref, 4);
        }
    }
    const quint64 table = quint64(out.size());
    for (quint64 offset : offsets) {
        char bytes[8];
        qToBigEndian(offset, bytes);
        out.append(bytes, 8);
    }
    // The trailer holds six zero bytes, the sizes of an offset (8) and of a reference (4), the
    // number of arrays, the index of the outermost one (0) and the table's position.
    out += QByteArray(6, '\0');
    out.append(char(8));
    out.append(char(4));
    char number[8];
    qToBigEndian(quint64(depth), number);
    out.append(number, 8);
    out += QByteArray(8, '\0');
    qToBigEndian(table, number);
    out.append(number, 8);
    return out;
}

// Every value of a reply dictionary swapped for one of the wrong type.
void giveWrongTypes(plist_t node)
{
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(node, &it);
    // The keys are gathered first so that nothing is replaced while the iterator is still walking
    // the dictionary.
    QList<QByteArray> keys;
    for (;;) {
        char *key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(node, it, &key, &value);
        if (!value) {
            free(key);
            break;
        }
        keys.append(QByteArray(key));
        free(key);
    }
    free(it);
    for (const QByteArray &key : keys) {
        if (key == "Request")
            continue;
        // The key's length picks the wrong type: "Value" (5) becomes a dictionary holding an empty
        // array, "Result" (6) becomes an integer.
        plist_t wrong = key.size() % 2 ? plist_new_dict() : plist_new_uint(0xdeadbeef);
        if (plist_get_node_type(wrong) == PLIST_DICT)
            plist_dict_set_item(wrong, "nested", plist_new_array());
        plist_dict_set_item(node, key.constData(), wrong);
    }
}

} // namespace

bool ServiceConnection::sendPlistThroughFreeze(plist_t node)
{
    // writeAll reads this flag, so it is raised for this one send only and later replies are
    // swallowed again.
    throughFreeze_ = true;
    const bool sent = sendPlist(node);
    throughFreeze_ = false;
    return sent;
}

bool ServiceConnection::sendPlist(plist_t node)
{
    // Only lockdownd connections get malformed replies; other services send the node as it is.
    const MalformedReply malformed =
        serviceName_ == QLatin1String("lockdownd") ? device_.controls().malformedReplies() : MalformedReply::None;
    QByteArray xml;
    switch (malformed) {
    case MalformedReply::LockdownGarbage:
        xml = randomBytes(64);
        break;
    case MalformedReply::LockdownDeepNesting:
        xml = deeplyNestedList(200000);
        break;
    case MalformedReply::LockdownWrongTypes:
        // Changes the caller's own tree, so the node holds the wrong values after the call as
        // well.
        giveWrongTypes(node);
        xml = PlistValue::toXml(node);
        break;
    default:
        xml = PlistValue::toXml(node);
        break;
    }
    QByteArray frame(4, Qt::Uninitialized);
    // The prefix gives the true length of the payload even when that is malformed, so the host
    // reads a whole frame and fails only on its content.
    qToBigEndian(static_cast<quint32>(xml.size()), frame.data());
    frame += xml;
    return writeAll(frame.constData(), static_cast<std::size_t>(frame.size()));
}

bool ServiceConnection::readExact(void *buffer, std::size_t length)
{
    return tls_ ? tls_->readExact(buffer, length) : io::readExact(socket_, buffer, length);
}

bool ServiceConnection::writeAll(const void *buffer, std::size_t length)
{
    // A frozen device takes in everything and answers nothing.
    if (device_.controls().isFrozen() && !throughFreeze_)
        return true;
    return tls_ ? tls_->writeAll(buffer, length) : io::writeAll(socket_, buffer, length);
}

bool ServiceConnection::startTls(SSL_CTX *context)
{
    tls_ = TlsChannel::accept(socket_, context);
    return tls_ != nullptr;
}

void ServiceConnection::endTls()
{
    // Has to come before the reset, since it works on the channel that the reset destroys. From
    // then on reads and writes use the bare socket.
    if (tls_)
        tls_->takeCloseNotify();
    tls_.reset();
}

// The size must be at least 1, because the first byte is overwritten.
QByteArray ServiceConnection::randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(QRandomGenerator::global()->bounded(256));
    // Never by chance the start of something well formed.
    bytes[0] = '#';
    return bytes;
}

void ServiceConnection::takeInUntilClosed()
{
    // Reads the socket directly, so under TLS the bytes are dropped without being decrypted.
    char sink[64];
    while (io::readExact(socket_, sink, sizeof sink)) {
    }
}

void ServiceConnection::close()
{
    io::shutdownSocket(socket_);
}

bool ServiceConnection::applyThrottle(qint64 bytes, bool request)
{
    // The request's latency is this connection's own (round trips of different connections
    // overlap); its bytes then wait their turn on the device's link, unless each connection
    // was asked to have a link of its own.
    const Throttle t = device_.controls().throttle();
    // With 20 ms latency and 1,000,000 bytes per second, 50,000 bytes on an idle link end 70 ms
    // from now. A second connection asking at the same moment also has its latency behind it at 20
    // ms, but waits for the link until 70 and ends at 120.
    const auto now = std::chrono::steady_clock::now();
    auto until = now;
    if (request && t.latencyPerRequest.count() > 0) {
        until += t.latencyPerRequest;
        device_.controls().noteDelayedRequest();
    }
    const auto latencyEnd = until;
    std::chrono::microseconds onTheLink{0};
    if (t.bytesPerSecond > 0 && bytes > 0) {
        onTheLink = std::chrono::microseconds(bytes * 1'000'000 / t.bytesPerSecond);
        until = t.scope == ThrottleScope::EachConnection ? until + onTheLink : device_.takeLinkTurn(until, onTheLink);
    }
    if (until <= now)
        return !simulator_.isStopping();
    // Noted before the wait, with the planned times. Subtracting onTheLink from the end gives the
    // moment the bytes start on the link, which is later than latencyEnd when other connections
    // were ahead.
    device_.controls().noteThrottledAnswer({socket_, request, now, latencyEnd, until - onTheLink, until});
    return simulator_.pause(std::chrono::duration_cast<std::chrono::microseconds>(until - now));
}

bool ServiceConnection::holdIfAsked(const QString &request)
{
    const std::optional<std::chrono::milliseconds> hold = device_.controls().takeHold(request);
    if (!hold)
        return !simulator_.isStopping();
    log(QStringLiteral("holding the answer to %1 for %2 ms").arg(request).arg(hold->count()));
    return simulator_.pause(*hold);
}

bool ServiceConnection::pause(std::chrono::milliseconds duration)
{
    return simulator_.pause(duration);
}

bool ServiceConnection::isLogging() const
{
    return simulator_.requestLog().isEnabled();
}

void ServiceConnection::log(const QString &text)
{
    simulator_.requestLog().add(logPrefix_ + text);
}

} // namespace devicesim
