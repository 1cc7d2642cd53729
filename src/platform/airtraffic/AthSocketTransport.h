#pragma once

#include "AthTransport.h"

#include <atomic>
#include <memory>
#include <utility>

// A connected stream socket (a socket pair end, a Unix or TCP socket) as a transport.
// Owns the descriptor.
class AthSocketTransport final : public AthTransport {
public:
    explicit AthSocketTransport(int fd);
    ~AthSocketTransport() override;
    AthSocketTransport(const AthSocketTransport &) = delete;
    AthSocketTransport &operator=(const AthSocketTransport &) = delete;

    // Two connected transports (host end, device end); nulls when the system refuses.
    static std::pair<std::unique_ptr<AthSocketTransport>, std::unique_ptr<AthSocketTransport>> createPair();

    bool sendAll(const QByteArray &data) override;
    ReadResult receive(char *data, qint64 size, int timeoutMs) override;
    void shutdown() override;

private:
    int fd_ = -1;
    std::atomic_bool shutDown_{false};
};
