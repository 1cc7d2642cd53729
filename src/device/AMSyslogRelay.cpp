/*
 * Reads the device's log stream on a thread of its own and passes the messages to a listener on
 * the main thread. readLoop collects bytes, takeMessages cuts them at zero bytes, and deliver
 * queues each message to the application object's thread. The destructor ends the thread before
 * the stream it reads from is destroyed.
 */
#include "AMSyslogRelay.h"

#include "DeviceLog.h"

#include <QCoreApplication>

namespace {
constexpr int kPollMs = 200;
}

std::unique_ptr<AMSyslogRelay> AMSyslogRelay::initWithAMDevice(AMDevice &device, QObject *listener, const char *member)
{
    std::unique_ptr<ServiceByteStream> stream = openServiceStream(QString::fromLatin1(kServiceName), device, false);
    return stream ? std::make_unique<AMSyslogRelay>(std::move(stream), listener, member) : nullptr;
}

AMSyslogRelay::AMSyslogRelay(std::unique_ptr<ServiceByteStream> stream, QObject *listener, const char *member)
    : AMService(std::move(stream), false)
    , listener_(listener)
    , member_(member)
{
    // Started in the body, when all members are initialised, because the thread uses them at once.
    reader_ = std::thread([this] { readLoop(); });
}

AMSyslogRelay::~AMSyslogRelay()
{
    // The reader sees the flag after its current wait, normally within kPollMs, and the join keeps
    // the stream alive until then.
    stop_.store(true);
    if (reader_.joinable())
        reader_.join();
    alive_->store(false);   // drops deliveries not made yet
}

// With "ab" pending, the bytes "c", zero, line feed, "de" give the message "abc" and leave "de"
// pending. Two zero bytes in a row give no empty message.
QStringList AMSyslogRelay::takeMessages(QByteArray &pending, const QByteArray &bytes)
{
    pending += bytes;
    QStringList messages;
    qsizetype at = 0;
    for (;;) {
        while (at < pending.size() && pending.at(at) == '\n')
            ++at;
        const qsizetype end = pending.indexOf('\0', at);
        if (end < 0)
            break;
        if (end > at)
            messages << QString::fromUtf8(pending.constData() + at, end - at);
        at = end + 1;
    }
    pending.remove(0, at);
    if (pending.size() > kMaxMessageBytes) {
        qCWarning(lcDevice) << "syslog relay: dropped a message of more than" << kMaxMessageBytes << "bytes";
        pending.clear();
    }
    return messages;
}

void AMSyslogRelay::readLoop()
{
    QByteArray pending;
    QByteArray buffer(kReadSize, Qt::Uninitialized);
    while (!stop_.load()) {
        const qint64 n = receiveSome(buffer.data(), kReadSize, kPollMs);
        if (n == ServiceByteStream::kTimedOut)
            continue;
        // A closed connection and a failure both end the thread for good; isReading then turns
        // false.
        if (n <= 0)
            break;
        for (const QString &message : takeMessages(pending, QByteArray(buffer.constData(), n)))
            deliver(message);
    }
    reading_.store(false);
}

void AMSyslogRelay::deliver(const QString &message)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [alive = alive_, listener = listener_, member = member_, message] {
            if (alive->load() && listener)
                QMetaObject::invokeMethod(listener.data(), member.constData(), Qt::DirectConnection,
                                          Q_ARG(QString, message));
        },
        Qt::QueuedConnection);
}
