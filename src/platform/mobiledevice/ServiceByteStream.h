#pragma once

#include <QtGlobal>

// The byte stream a service client talks over: a started device service in the
// application, a socket pair in tests.
class ServiceByteStream {
public:
    virtual ~ServiceByteStream() = default;
    // Sends up to size bytes; the number sent, or -1 on failure.
    virtual qint64 send(const char *data, qint64 size) = 0;
    // Receives up to size bytes; the number received, 0 when the peer closed,
    // -1 on failure or when nothing came within the stream's time limit.
    virtual qint64 receive(char *data, qint64 size) = 0;

    // What receiveWithin() answers when nothing came in time.
    static constexpr qint64 kTimedOut = -2;
    // Receives up to size bytes, waiting at most timeoutMs: as receive(), but kTimedOut
    // when nothing came in time, so a reader can wait in short steps and still stop.
    virtual qint64 receiveWithin(char *data, qint64 size, int timeoutMs)
    {
        Q_UNUSED(timeoutMs);
        return receive(data, size);
    }
    // Sends up to size bytes once the stream can take some within timeoutMs: as send(),
    // but kTimedOut when the peer took nothing in time (a peer that stopped reading).
    virtual qint64 sendWithin(const char *data, qint64 size, int timeoutMs)
    {
        Q_UNUSED(timeoutMs);
        return send(data, size);
    }
};
