// The proof that a descriptor is a library client's own connection to usbmuxd, against sockets
// that are and are not, and against clients that do and do not lead to one.
#include "LibraryClientSocket.h"

#include "DeviceSimFixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Opens real sockets and pipes and asks isUsbmuxdConnection about each, then makes library clients
// on a simulated device and asks for the descriptor beneath them. Descriptors opened by the tests
// are held by an owner that closes them at the end of its scope. The helpers that open them return
// an empty owner, with -1, when a step fails, and the tests assert on that before going on. Which
// usbmuxd is in use is set through USBMUXD_SOCKET_ADDRESS, changed from case to case and put back
// at teardown.
struct Fd
{
    int fd = -1;
    explicit Fd(int f = -1)
        : fd(f)
    { }
    Fd(Fd &&other) noexcept
        : fd(other.fd)
    {
        // Leaves the source empty, so that the descriptor is closed once and not by both
        // destructors.
        other.fd = -1;
    }
    Fd &operator=(Fd &&other) noexcept
    {
        // The descriptor held before passes to the other object, whose destructor closes it.
        std::swap(fd, other.fd);
        return *this;
    }
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

sockaddr_un unixAddress(const QString &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    // The address is zeroed and the copy stops one byte short of the array, so the path stays
    // terminated; a longer path is cut there.
    std::memcpy(address.sun_path, bytes.constData(), std::min(size_t(bytes.size()), sizeof address.sun_path - 1));
    return address;
}

// Nothing accepts on the listener: a connect completes once it is in the queue of 4, so one thread
// can play both ends.
Fd listenUnix(const QString &path)
{
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_un address = unixAddress(path);
    // On failure the local owner closes the socket on return, and the caller gets -1.
    if (::bind(fd.fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 || ::listen(fd.fd, 4) != 0)
        return Fd();
    return fd;
}

Fd connectUnix(const QString &path)
{
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_un address = unixAddress(path);
    if (::connect(fd.fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        return Fd();
    return fd;
}

// A listener on 127.0.0.1 at a port of the system's choosing.
Fd listenTcp(quint16 &port)
{
    Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port is left at 0 in the zeroed address, which makes bind choose a free one; getsockname
    // then reads back which.
    if (::bind(fd.fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 || ::listen(fd.fd, 4) != 0 ||
        ::getsockname(fd.fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return Fd();
    // Written only on success; on failure the caller's value stays as it was.
    port = ntohs(address.sin_port);
    return fd;
}

Fd connectTcp(quint16 port)
{
    Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(fd.fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        return Fd();
    return fd;
}

class LibraryClientSocketTest : public devicesim::DeviceSimFixture
{
protected:
    void TearDown() override
    {
        // A case may have left its own address in the environment, also when an assertion ended
        // the test early; the simulator's is back before the base class tears down.
        qputenv("USBMUXD_SOCKET_ADDRESS", sim().usbmuxdAddress().toLocal8Bit());
        DeviceSimFixture::TearDown();
    }
};

// Each case pairs an address in the environment with a descriptor opened some way; it is proven
// only when the descriptor is a connection to that very address.
TEST_F(LibraryClientSocketTest, OnlyAConnectionToTheUsbmuxdInUseIsProven)
{
    const QString usbmuxd = sim().socketPath();
    const QString alias = QDir(tempPath()).filePath(QStringLiteral("alias.sock"));
    ASSERT_TRUE(QFile::link(usbmuxd, alias));
    // The listeners live to the end of the test, so the cases can connect to them; the
    // listening-socket case hands out a duplicate, whose closing leaves this one open.
    const Fd otherUnix = listenUnix(QDir(tempPath()).filePath(QStringLiteral("other.sock")));
    ASSERT_GE(otherUnix.fd, 0);
    quint16 tcpPort = 0, otherTcpPort = 0;
    const Fd tcp = listenTcp(tcpPort);
    const Fd otherTcp = listenTcp(otherTcpPort);
    ASSERT_GE(tcp.fd, 0);
    ASSERT_GE(otherTcp.fd, 0);
    const QByteArray unixAddress = sim().usbmuxdAddress().toLocal8Bit();
    const QByteArray tcpAddress = "127.0.0.1:" + QByteArray::number(tcpPort);

    const struct
    {
        const char *name;
        QByteArray address;   // USBMUXD_SOCKET_ADDRESS
        // A function and not a descriptor, so that the connection is made in the loop, after the
        // case's address is set.
        std::function<Fd()> open;
        bool proven;
    } cases[] = {
        {"usbmuxd's socket", unixAddress, [&] { return connectUnix(usbmuxd); }, true},
        {"usbmuxd's socket, named through a link", "UNIX:" + QFile::encodeName(alias), [&] { return connectUnix(alias); }, true},
        {"usbmuxd over TCP", tcpAddress, [&] { return connectTcp(tcpPort); }, true},
        {"usbmuxd over TCP, by host name", "localhost:" + QByteArray::number(tcpPort), [&] { return connectTcp(tcpPort); }, true},
        {"another Unix socket", unixAddress, [&] { return connectUnix(QDir(tempPath()).filePath("other.sock")); }, false},
        {"a socket pair", unixAddress,
         [] {
             // Connected, and of the same family as usbmuxd's socket, but its peer has no path.
             // The end not returned is closed here, as nothing else owns it.
             int fds[2] = {-1, -1};
             (void)::socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
             ::close(fds[1]);
             return Fd(fds[0]);
         },
         false},
        {"usbmuxd's socket while usbmuxd is on TCP", tcpAddress, [&] { return connectUnix(usbmuxd); }, false},
        {"another TCP port", tcpAddress, [&] { return connectTcp(otherTcpPort); }, false},
        {"a listening socket", unixAddress, [&] { return Fd(::dup(otherUnix.fd)); }, false},
        {"a pipe", unixAddress,
         [] {
             // A descriptor that is no socket at all, so socket queries on it fail; that has to
             // come out as not proven.
             int fds[2] = {-1, -1};
             (void)::pipe(fds);
             ::close(fds[1]);
             return Fd(fds[0]);
         },
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        qputenv("USBMUXD_SOCKET_ADDRESS", c.address);
        const Fd fd = c.open();
        ASSERT_GE(fd.fd, 0);
        EXPECT_EQ(isUsbmuxdConnection(fd.fd), c.proven);
    }
    // No descriptor at all is answered with false as well.
    EXPECT_FALSE(isUsbmuxdConnection(-1));
}

// Builds a lockdown client and a file-service client on one device handle, then asks for their
// sockets with the right handle and with wrong ones.
TEST_F(LibraryClientSocketTest, AClientGivesItsOwnConnectionOnly)
{
    devicesim::SimulatedDevice &dev = addDevice();
    // The pairing is in place before any client is made; the session below is started with the
    // host id it returns.
    const QByteArray hostId = sim().presetPairing(dev.udid()).toUtf8();
    // Two handles to the same device are opened, so a mismatch below can only come from the
    // handle, not from the udid. EXPECT is used because ASSERT cannot stand in a lambda that
    // returns a value.
    const auto open = [&dev] {
        idevice_t device = nullptr;
        EXPECT_EQ(idevice_new_with_options(&device, dev.udid().toUtf8().constData(), IDEVICE_LOOKUP_USBMUX), IDEVICE_E_SUCCESS);
        return std::unique_ptr<idevice_private, decltype(&idevice_free)>(device, &idevice_free);
    };
    // Declared before the clients made from it, and so freed after them.
    const auto device = open();
    const auto otherDevice = open();
    lockdownd_client_t rawLockdown = nullptr;
    ASSERT_EQ(lockdownd_client_new(device.get(), &rawLockdown, "corvo-test"), LOCKDOWN_E_SUCCESS);
    const std::unique_ptr<lockdownd_client_private, decltype(&lockdownd_client_free)> lockdown(rawLockdown,
                                                                                               &lockdownd_client_free);
    char *session = nullptr;
    ASSERT_EQ(lockdownd_start_session(lockdown.get(), hostId.constData(), &session, nullptr), LOCKDOWN_E_SUCCESS);
    // The library allocated the session id; only the session itself is needed here.
    std::free(session);
    lockdownd_service_descriptor_t rawService = nullptr;
    ASSERT_EQ(lockdownd_start_service(lockdown.get(), "com.apple.afc", &rawService), LOCKDOWN_E_SUCCESS);
    const std::unique_ptr<lockdownd_service_descriptor, decltype(&lockdownd_service_descriptor_free)> service(
        rawService, &lockdownd_service_descriptor_free);
    afc_client_t rawAfc = nullptr;
    ASSERT_EQ(afc_client_new(device.get(), service.get(), &rawAfc), AFC_E_SUCCESS);
    const std::unique_ptr<afc_client_private, decltype(&afc_client_free)> afc(rawAfc, &afc_client_free);

    // Each client leads to a connection of its own to usbmuxd, over TLS or not.
    const int lockdownSocket = lockdownClientSocket(lockdown.get(), device.get());
    const int afcSocket = afcClientSocket(afc.get(), device.get());
    EXPECT_TRUE(isUsbmuxdConnection(lockdownSocket));
    EXPECT_TRUE(isUsbmuxdConnection(afcSocket));
    // Two clients of one device must not lead to the same descriptor, or shutting one down would
    // end the other's connection.
    EXPECT_NE(lockdownSocket, afcSocket);

    // Not with another device handle's name on it, nor from a client of another kind, nor from
    // an object that is no client at all (its first member points nowhere).
    EXPECT_EQ(lockdownClientSocket(lockdown.get(), otherDevice.get()), -1);
    EXPECT_EQ(afcClientSocket(afc.get(), otherDevice.get()), -1);
    // A real client, with the right device handle, but passed as the wrong type: the handle alone
    // must not be enough.
    EXPECT_EQ(lockdownClientSocket(reinterpret_cast<lockdownd_client_t>(afc.get()), device.get()), -1);
    const struct
    {
        // An address in the lowest page, which a process normally has not mapped: following it
        // without a check would crash the test instead of giving -1.
        const void *first = reinterpret_cast<const void *>(0x10);
    } notAClient;
    EXPECT_EQ(lockdownClientSocket(
                  reinterpret_cast<lockdownd_client_t>(const_cast<void *>(static_cast<const void *>(&notAClient))), device.get()),
              -1);
    EXPECT_EQ(lockdownClientSocket(nullptr, device.get()), -1);
}

}   // namespace
