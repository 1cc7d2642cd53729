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
};
