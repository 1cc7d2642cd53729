#include "LibraryClientSocket.h"

#include "DeviceResponsiveness.h"
#include "MobileDeviceLog.h"

#include <QByteArray>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// libimobiledevice gives no way from a client to its connection. Its clients hold the connection
// at the end of a chain of first members: an AFC client starts with its service client, a
// lockdown client with its property-list service client, which starts with its service client,
// which starts with its connection, which starts with the device handle it was made for. The
// library in use may lay these out otherwise than the one built against (a later release keeps
// the same soname), so nothing of it is taken on trust:
//  - each link is read through the kernel, which refuses an address the process cannot read
//    where a plain read would crash;
//  - the connection found must name the client's own device handle;
//  - its descriptor must be a socket connected to the usbmuxd in use.
// Anything else gives no socket, and one log line says what that costs.
namespace {

// A pointer-sized value at `address`, read by writing it into a pipe: write() fails with EFAULT
// on an address the process cannot read.
std::optional<const void *> readPointer(const void *address)
{
    if (!address)
        return std::nullopt;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    const void *value = nullptr;
    const bool ok = ::write(fds[1], address, sizeof value) == ssize_t(sizeof value) &&
        ::read(fds[0], &value, sizeof value) == ssize_t(sizeof value);
    ::close(fds[0]);
    ::close(fds[1]);
    if (!ok)
        return std::nullopt;
    return value;
}

// Follows `links` first members from `object`.
const void *followFirstMembers(const void *object, int links)
{
    for (int i = 0; object && i < links; ++i)
        object = readPointer(object).value_or(nullptr);
    return object;
}

// Where libusbmuxd connects, read the way it reads it.
struct UsbmuxdAddress
{
    QByteArray unixPath;   // for a Unix socket
    QByteArray host;   // for TCP
    quint16 port = 0;
};

UsbmuxdAddress usbmuxdAddress()
{
    const QByteArray value = qgetenv("USBMUXD_SOCKET_ADDRESS");
    if (value.startsWith("UNIX:")) {
        if (value.size() > 5)
            return UsbmuxdAddress{value.mid(5), {}, 0};
    } else if (const qsizetype colon = value.lastIndexOf(':'); colon >= 0) {
        bool ok = false;
        const uint port = value.mid(colon + 1).toUInt(&ok, 10);
        QByteArray host = value.left(colon);
        if (host.startsWith('[')) {
            host.remove(0, 1);
            if (const qsizetype close = host.lastIndexOf(']'); close >= 0)
                host.truncate(close);
        }
        if (ok && port > 0 && port < 65536 && !host.isEmpty())
            return UsbmuxdAddress{{}, host, quint16(port)};
    }
    return UsbmuxdAddress{QByteArrayLiteral("/var/run/usbmuxd"), {}, 0};
}

bool sameUnixSocket(const sockaddr_un &peer, socklen_t length, const QByteArray &path)
{
    const qsizetype pathLength = qsizetype(length) - qsizetype(offsetof(sockaddr_un, sun_path));
    if (pathLength <= 0 || peer.sun_path[0] == '\0')
        return false;   // unnamed or abstract: never usbmuxd's
    const QByteArray peerPath(peer.sun_path, qstrnlen(peer.sun_path, size_t(pathLength)));
    if (peerPath == path)
        return true;
    // The daemon may have bound another spelling of the same file (/run for /var/run).
    struct stat a = {}, b = {};
    return ::stat(peerPath.constData(), &a) == 0 && ::stat(path.constData(), &b) == 0 && S_ISSOCK(a.st_mode) &&
        a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool sameTcpEndpoint(const sockaddr_storage &peer, const QByteArray &host, quint16 port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (::getaddrinfo(host.constData(), nullptr, &hints, &found) != 0)
        return false;
    bool same = false;
    for (const addrinfo *a = found; a && !same; a = a->ai_next) {
        if (a->ai_family == AF_INET && peer.ss_family == AF_INET) {
            const auto &p = reinterpret_cast<const sockaddr_in &>(peer);
            const auto &q = *reinterpret_cast<const sockaddr_in *>(a->ai_addr);
            same = ntohs(p.sin_port) == port && p.sin_addr.s_addr == q.sin_addr.s_addr;
        } else if (a->ai_family == AF_INET6 && peer.ss_family == AF_INET6) {
            const auto &p = reinterpret_cast<const sockaddr_in6 &>(peer);
            const auto &q = *reinterpret_cast<const sockaddr_in6 *>(a->ai_addr);
            same = ntohs(p.sin6_port) == port && std::memcmp(&p.sin6_addr, &q.sin6_addr, sizeof p.sin6_addr) == 0;
        }
    }
    ::freeaddrinfo(found);
    return same;
}

// The descriptor of the connection at `connection` when it is proven to be the one `device`'s
// client made to usbmuxd; -1 otherwise, with one log line per kind of client.
int provenSocket(const void *connection, idevice_t device, std::atomic<bool> &logged, const char *client)
{
    const char *reason = nullptr;
    int fd = -1;
    if (!connection || !device || readPointer(connection).value_or(nullptr) != static_cast<const void *>(device)) {
        reason = "the library's client does not lead to its connection";
    } else if (idevice_connection_get_fd(static_cast<idevice_connection_t>(const_cast<void *>(connection)), &fd) !=
                   IDEVICE_E_SUCCESS ||
               !isUsbmuxdConnection(fd)) {
        reason = "the connection found is no connection to usbmuxd";
        fd = -1;
    }
    if (reason && !logged.exchange(true))
        qCWarning(lcMobileDevice).nospace() << "the socket under a " << client << " client is unknown (" << reason
                                            << "): a device that stops answering holds each call for the library's "
                                               "own limit (30 s) instead of a few seconds";
    return reason ? -1 : fd;
}

} // namespace

bool isUsbmuxdConnection(int socket)
{
    struct stat st = {};
    if (socket < 0 || ::fstat(socket, &st) != 0 || !S_ISSOCK(st.st_mode))
        return false;
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(socket, reinterpret_cast<sockaddr *>(&peer), &length) != 0)
        return false;
    const UsbmuxdAddress address = usbmuxdAddress();
    if (!address.unixPath.isEmpty())
        return peer.ss_family == AF_UNIX && sameUnixSocket(reinterpret_cast<const sockaddr_un &>(peer), length, address.unixPath);
    return sameTcpEndpoint(peer, address.host, address.port);
}

int afcClientSocket(afc_client_t client, idevice_t device)
{
    static std::atomic<bool> logged{false};
    return provenSocket(followFirstMembers(client, 2), device, logged, "file service");
}

idevice_connection_t afcClientConnection(afc_client_t client, idevice_t device)
{
    const void *connection = followFirstMembers(client, 2);
    if (afcClientSocket(client, device) < 0)
        return nullptr;
    return static_cast<idevice_connection_t>(const_cast<void *>(connection));
}

int lockdownClientSocket(lockdownd_client_t client, idevice_t device)
{
    static std::atomic<bool> logged{false};
    return provenSocket(followFirstMembers(client, 3), device, logged, "lockdown");
}

BlockingSocketScope::BlockingSocketScope(int socket)
{
    const int flags = socket < 0 ? -1 : ::fcntl(socket, F_GETFL);
    if (flags < 0 || !(flags & O_NONBLOCK))
        return;
    if (::fcntl(socket, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        qCInfo(lcMobileDevice) << "cannot make a device socket block:" << std::strerror(errno);
        return;
    }
    m_socket = socket;
    m_flags = flags;
}

BlockingSocketScope::~BlockingSocketScope()
{
    if (m_socket >= 0 && ::fcntl(m_socket, F_SETFL, m_flags) != 0)
        qCInfo(lcMobileDevice) << "cannot give a device socket back its flags:" << std::strerror(errno);
}

idevice_error_t startServiceTls(idevice_connection_t connection, DeviceResponsiveness *responsiveness, const QString &channel)
{
    int socket = -1;
    if (idevice_connection_get_fd(connection, &socket) != IDEVICE_E_SUCCESS || !isUsbmuxdConnection(socket))
        socket = -1;
    DeviceResponsiveness unshared;
    DeviceResponsiveness &device = responsiveness ? *responsiveness : unshared;
    const BlockingSocketScope blocking(socket);
    // Any failure of a handshake says nothing came back; one that fails at once is no silence.
    return device.quickCall(
        socket, IDEVICE_E_SUCCESS, IDEVICE_E_TIMEOUT, [connection] { return idevice_connection_enable_ssl(connection); },
        [](idevice_error_t) { return true; }, nullptr, channel);
}
