#pragma once

#include "AthMessageCodec.h"
#include "AthTransport.h"

#include <QString>
#include <QVariantMap>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

// The result of one bounded read: a message, nothing within the time limit, or the end of
// the connection (closed by either side, or a stream the device garbled).
struct AthReadResult {
    enum class Status { Message, Timeout, Closed };
    Status status = Status::Closed;
    QVariantMap message;

    bool hasMessage() const { return status == Status::Message; }
};

// One photo-sync host connection. Exactly one reader thread takes frames off the transport,
// answers "Ping" by itself and queues every other message; readers take them from the queue
// with a time limit. invalidate() closes exactly once, from any thread, and wakes every wait.
class ATHostConnection {
public:
    ATHostConnection(const QString &libraryID, const QString &serialForHashing,
                     std::unique_ptr<AthTransport> transport);
    ~ATHostConnection();
    ATHostConnection(const ATHostConnection &) = delete;
    ATHostConnection &operator=(const ATHostConnection &) = delete;

    QString libraryID() const { return libraryID_; }
    QString serialForHashing() const { return serialForHashing_; }
    int currentSessionNumber() const { return session_; }

    // 0 on success, as the device service's host calls report; -1 when the connection is
    // closed or the transport refused the bytes.
    int sendMessage(const QVariantMap &message);
    int sendCommand(const QString &command, const QVariantMap &params = {});

    AthReadResult readMessage(int timeoutMs);
    void invalidate();
    bool isInvalidated() const;
    // Peer gone (closed, failed or garbled) or invalidated; queued messages may remain.
    bool isEnded() const;
    QString endReason() const;

private:
    void readerLoop();
    void endLocked(const QString &reason);

    const QString libraryID_;
    const QString serialForHashing_;
    const int session_ = 1;
    std::unique_ptr<AthTransport> transport_;
    std::thread reader_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<QVariantMap> queue_;
    bool ended_ = false;
    bool invalidated_ = false;
    QString endReason_;

    std::mutex sendMutex_;
    std::mutex closeMutex_;
};
