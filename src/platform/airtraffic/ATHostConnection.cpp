/*
 * Runs one message connection to the device over a transport it owns. A background thread turns
 * received bytes into messages: a "Ping" is answered on the spot and the rest go into queue_,
 * where readMessage() picks them up; sends go out on the calling thread. mutex_ guards the queue
 * and the end flags, and sendMutex_ keeps frames whole. ended_ still lets queued messages be read,
 * while invalidated_ drops them. Closing keeps a fixed order: mark, shut down, join the reader,
 * free the transport.
 */
#include "ATHostConnection.h"

#include "AirTrafficLogging.h"

#include <chrono>

namespace {
// The longest a receive is asked to wait, in milliseconds, before the loop looks at the end flags
// again; closing can take about this long when shutdown() doesn't interrupt a receive.
constexpr int ReaderPollMs = 200;
} // namespace

ATHostConnection::ATHostConnection(const QString &libraryID, const QString &serialForHashing,
                                   std::unique_ptr<AthTransport> transport)
    : libraryID_(libraryID), serialForHashing_(serialForHashing), transport_(std::move(transport))
{
    // Started in the body, not the initialiser list: reader_ is declared before mutex_ and queue_,
    // which the loop uses.
    reader_ = std::thread([this] { readerLoop(); });
}

ATHostConnection::~ATHostConnection()
{
    invalidate();
}

void ATHostConnection::readerLoop()
{
    AthMessageCodec codec;
    char chunk[16384];
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (invalidated_ || ended_)
                return;
        }
        const AthTransport::ReadResult r = transport_->receive(chunk, sizeof chunk, ReaderPollMs);
        if (r.status == AthTransport::ReadStatus::Timeout)
            continue;
        if (r.status != AthTransport::ReadStatus::Data) {
            std::lock_guard lock(mutex_);
            endLocked(r.status == AthTransport::ReadStatus::Closed ? QStringLiteral("the device closed the connection")
                                                                   : QStringLiteral("reading from the device failed"));
            return;
        }
        codec.append(chunk, r.bytes);
        // One chunk may hold several messages or only part of one, so messages are taken until the
        // codec needs more bytes.
        for (;;) {
            QVariantMap message;
            QString error;
            const AthMessageCodec::Next next = codec.takeMessage(&message, &error);
            if (next == AthMessageCodec::Next::NeedMore)
                break;
            if (next == AthMessageCodec::Next::Malformed) {
                qCWarning(lcAirTraffic).noquote() << "malformed message from the device:" << error;
                std::lock_guard lock(mutex_);
                endLocked(QStringLiteral("malformed message from the device: %1").arg(error));
                return;
            }
            if (message.value(QStringLiteral("Command")).toString() == QLatin1String("Ping")) {
                // The session's waits don't know "Ping"; the answer belongs to the connection.
                (void)sendCommand(QStringLiteral("Pong"));
                continue;
            }
            // Locked only after the "Ping" branch, because sendCommand() takes the non-recursive
            // mutex_ itself.
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(message));
            wake_.notify_all();
        }
    }
}

// The caller holds mutex_. The first reason is kept, and waiters are woken so that they see the
// end.
void ATHostConnection::endLocked(const QString &reason)
{
    if (!ended_) {
        ended_ = true;
        endReason_ = reason;
        qCInfo(lcAirTraffic).noquote() << "host connection ended:" << reason;
    }
    wake_.notify_all();
}

int ATHostConnection::sendMessage(const QVariantMap &message)
{
    {
        // mutex_ is released before the write, so a slow send doesn't keep the reader from
        // queueing or callers from reading.
        std::lock_guard lock(mutex_);
        if (invalidated_ || ended_)
            return -1;
    }
    const QByteArray frame = AthMessageCodec::encode(message);
    if (frame.isEmpty()) {
        qCWarning(lcAirTraffic) << "message can't be encoded:" << message.value(QStringLiteral("Command"));
        return -1;
    }
    std::lock_guard lock(sendMutex_);
    // invalidate() may have freed the transport since the check above.
    if (!transport_)
        return -1;
    return transport_->sendAll(frame) ? 0 : -1;
}

int ATHostConnection::sendCommand(const QString &command, const QVariantMap &params)
{
    QVariantMap message{{QStringLiteral("Command"), command}, {QStringLiteral("Session"), session_}};
    if (!params.isEmpty())
        message.insert(QStringLiteral("Params"), params);
    return sendMessage(message);
}

// Queued messages come before the end: with two queued when the device closes, two calls give
// Message and the third Closed. After invalidate() the result is Closed at once. A negative
// timeout counts as 0.
AthReadResult ATHostConnection::readMessage(int timeoutMs)
{
    std::unique_lock lock(mutex_);
    const bool ready = wake_.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                                      [this] { return invalidated_ || !queue_.empty() || ended_; });
    if (invalidated_)
        return {AthReadResult::Status::Closed, {}};
    if (!queue_.empty()) {
        AthReadResult result{AthReadResult::Status::Message, std::move(queue_.front())};
        queue_.pop_front();
        return result;
    }
    if (ended_)
        return {AthReadResult::Status::Closed, {}};
    Q_UNUSED(ready);
    return {AthReadResult::Status::Timeout, {}};
}

void ATHostConnection::invalidate()
{
    // Serialises closers: the second one waits until the first has joined the reader.
    std::lock_guard closeLock(closeMutex_);
    {
        std::lock_guard lock(mutex_);
        if (invalidated_)
            return;
        invalidated_ = true;
        queue_.clear();
        wake_.notify_all();
    }
    // Called without sendMutex_, since a sender may hold it inside sendAll() and has to be told to
    // stop.
    transport_->shutdown();
    // The reader never closes the connection itself, so this is never its own thread.
    Q_ASSERT(reader_.get_id() != std::this_thread::get_id());
    if (reader_.joinable())
        reader_.join();
    // Only now, with the reader gone, may the stream be freed; freeing it is what tells
    // the device the connection is over.
    std::lock_guard sendLock(sendMutex_);
    transport_.reset();
}

bool ATHostConnection::isInvalidated() const
{
    std::lock_guard lock(mutex_);
    return invalidated_;
}

bool ATHostConnection::isEnded() const
{
    std::lock_guard lock(mutex_);
    return ended_ || invalidated_;
}

QString ATHostConnection::endReason() const
{
    std::lock_guard lock(mutex_);
    return invalidated_ ? QStringLiteral("closed by the host") : endReason_;
}
