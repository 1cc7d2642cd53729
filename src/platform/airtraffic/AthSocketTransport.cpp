/*
 * Moves bytes over a stream socket. receive() waits in poll() up to the time limit and then reads
 * what is there; sendAll() repeats send() until everything is out. shutdown() may come from
 * another thread: it sets shutDown_ and ends both directions, which wakes a waiting poll(), while
 * closing the descriptor is left to the destructor.
 */
#include "AthSocketTransport.h"

#include "AirTrafficLogging.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

AthSocketTransport::AthSocketTransport(int fd, Ownership ownership) : fd_(fd), ownership_(ownership) {}

AthSocketTransport::~AthSocketTransport()
{
    // A borrowed descriptor stays open here, though shutdown() still ends its traffic.
    if (fd_ >= 0 && ownership_ == Ownership::Owned)
        ::close(fd_);
}

std::pair<std::unique_ptr<AthSocketTransport>, std::unique_ptr<AthSocketTransport>> AthSocketTransport::createPair()
{
    int fds[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        qCWarning(lcAirTraffic) << "socketpair failed:" << errno;
        return {};
    }
    return {std::make_unique<AthSocketTransport>(fds[0]), std::make_unique<AthSocketTransport>(fds[1])};
}

bool AthSocketTransport::sendAll(const QByteArray &data)
{
    qint64 done = 0;
    while (done < data.size()) {
        if (shutDown_)
            return false;
        // MSG_NOSIGNAL makes a closed peer show up as an error return instead of a SIGPIPE, which
        // by default ends the process.
        const ssize_t n = ::send(fd_, data.constData() + done, size_t(data.size() - done), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            qCDebug(lcAirTraffic) << "send failed:" << errno;
            return false;
        }
        done += n;
    }
    return true;
}

AthTransport::ReadResult AthSocketTransport::receive(char *data, qint64 size, int timeoutMs)
{
    if (shutDown_)
        return {ReadStatus::Closed, 0};
    pollfd p{fd_, POLLIN, 0};
    int r;
    do {
        r = ::poll(&p, 1, timeoutMs);
    } while (r < 0 && errno == EINTR);
    if (r < 0)
        return {ReadStatus::Error, 0};
    if (r == 0)
        return {ReadStatus::Timeout, 0};
    // A shutdown during the wait makes poll() report the socket as ready, so the flag is looked at
    // again.
    if (shutDown_)
        return {ReadStatus::Closed, 0};
    ssize_t n;
    do {
        n = ::recv(fd_, data, size_t(size), 0);
    } while (n < 0 && errno == EINTR);
    if (n == 0)
        return {ReadStatus::Closed, 0};
    if (n < 0)
        return {ReadStatus::Error, 0};
    return {ReadStatus::Data, n};
}

// Repeated calls do nothing: the exchange lets only the first one through to the socket.
void AthSocketTransport::shutdown()
{
    // shutdown(2), not close(2): the descriptor stays valid for a receive still in poll().
    if (!shutDown_.exchange(true))
        ::shutdown(fd_, SHUT_RDWR);
}
