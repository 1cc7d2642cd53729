/*
 * Moves exact byte counts over a blocking socket by repeating recv or send until nothing is left;
 * EINTR is retried and other failures end the transfer.
 */
#include "SocketIo.h"

#include <cerrno>
#include <sys/socket.h>

namespace devicesim::io {

bool readExact(int fd, void *buffer, std::size_t length)
{
    auto *p = static_cast<char *>(buffer);
    while (length > 0) {
        const ssize_t n = ::recv(fd, p, length, 0);
        // Zero is the peer's orderly end of stream. Bytes read before it stay in buffer, though
        // the result is false.
        if (n == 0)
            return false;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

bool writeAll(int fd, const void *buffer, std::size_t length)
{
    const auto *p = static_cast<const char *>(buffer);
    while (length > 0) {
        // MSG_NOSIGNAL: a client that hung up must not kill the process with SIGPIPE.
        const ssize_t n = ::send(fd, p, length, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

void shutdownSocket(int fd)
{
    // A negative fd means no socket and is ignored.
    if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
}

} // namespace devicesim::io
