#pragma once

#include "AthTransport.h"

#include <atomic>
#include <memory>
#include <utility>

// A connected stream socket (a socket pair end, a Unix or TCP socket) as a transport.
// Closes the descriptor at the end unless it belongs to someone else.
class AthSocketTransport final : public AthTransport {
public:
    enum class Ownership { Owned, Borrowed };
    explicit AthSocketTransport(int fd, Ownership ownership = Ownership::Owned);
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
    Ownership ownership_ = Ownership::Owned;
    std::atomic_bool shutDown_{false};
};
