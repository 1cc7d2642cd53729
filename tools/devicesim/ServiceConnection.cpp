#include "ServiceConnection.h"

#include "SimulatedDevice.h"
#include "Simulator.h"
#include "SocketIo.h"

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

bool ServiceConnection::receivePlist(PlistPtr &plist, quint32 maxLength)
{
    plist.reset();
    quint32 beLength = 0;
    if (!readExact(&beLength, sizeof beLength))
        return false;
    const quint32 length = qFromBigEndian(beLength);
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

bool ServiceConnection::sendPlist(plist_t node)
{
    const QByteArray xml = PlistValue::toXml(node);
    QByteArray frame(4, Qt::Uninitialized);
    qToBigEndian(static_cast<quint32>(xml.size()), frame.data());
    frame += xml;
    return writeAll(frame.constData(), static_cast<std::size_t>(frame.size()));
}

bool ServiceConnection::readExact(void *buffer, std::size_t length)
{
    return io::readExact(socket_, buffer, length);
}

bool ServiceConnection::writeAll(const void *buffer, std::size_t length)
{
    return io::writeAll(socket_, buffer, length);
}

void ServiceConnection::close()
{
    io::shutdownSocket(socket_);
}

bool ServiceConnection::applyThrottle(qint64 bytes, bool request)
{
    const Throttle t = device_.controls().throttle();
    std::chrono::microseconds wait{0};
    if (request)
        wait += t.latencyPerRequest;
    if (t.bytesPerSecond > 0 && bytes > 0)
        wait += std::chrono::microseconds(bytes * 1'000'000 / t.bytesPerSecond);
    if (wait.count() <= 0)
        return !simulator_.isStopping();
    return simulator_.pause(wait);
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
