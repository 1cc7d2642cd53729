#pragma once

#include <QByteArray>
#include <QtGlobal>

// The byte stream under one photo-sync host connection: the device's "com.apple.atc"
// service in the application, one end of a socket pair in tests and in the simulator.
class AthTransport {
public:
    enum class ReadStatus { Data, Timeout, Closed, Error };
    struct ReadResult {
        ReadStatus status = ReadStatus::Error;
        qint64 bytes = 0;   // valid for Data
    };

    virtual ~AthTransport() = default;
    // Sends every byte or fails.
    [[nodiscard]] virtual bool sendAll(const QByteArray &data) = 0;
    // Waits at most timeoutMs for some bytes.
    [[nodiscard]] virtual ReadResult receive(char *data, qint64 size, int timeoutMs) = 0;
    // Ends the stream; a receive in progress returns soon after. Safe to call twice.
    virtual void shutdown() = 0;
};
