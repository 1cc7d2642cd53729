#pragma once

#include "ServiceByteStream.h"

#include <sys/socket.h>
#include <unistd.h>

#include <utility>

// One end of a socket pair as a service byte stream; the test holds the other end.
class SocketPairStream final : public ServiceByteStream {
public:
    explicit SocketPairStream(int fd) : fd_(fd) {}
    ~SocketPairStream() override
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    qint64 send(const char *data, qint64 size) override { return ::send(fd_, data, size, MSG_NOSIGNAL); }
    qint64 receive(char *data, qint64 size) override { return ::recv(fd_, data, size, 0); }

private:
    int fd_ = -1;
};

// Both ends; the peer end is closed with closePeer() or at the end.
struct SocketPair {
    int local = -1;
    int peer = -1;
    SocketPair()
    {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0) {
            local = fds[0];
            peer = fds[1];
        }
    }
    ~SocketPair() { closePeer(); }
    int takeLocal() { return std::exchange(local, -1); }
    void closePeer()
    {
        if (peer >= 0)
            ::close(std::exchange(peer, -1));
    }
};
