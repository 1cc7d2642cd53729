// Malformed input from a client, sent as raw bytes on the usbmuxd socket and through
// tunnels: the simulator answers with an error or closes that connection, and keeps
// serving everyone else.
#include "AfcTestSupport.h"
#include "PlistValue.h"

#include <QtEndian>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <usbmuxd.h>

using namespace devicesim;
using namespace devicesim::test;

namespace {

// Owns a socket and closes it at the end of the scope, also when an ASSERT leaves the test early.
// A value of -1 means there is nothing to close.
class Fd
{
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { if (fd_ >= 0) ::close(fd_); }
    // Copying is ruled out because two owners would close the same number, and the second close
    // could hit a descriptor opened in between.
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Connects to the simulator's usbmuxd socket directly, past libusbmuxd, which would not let a test
// send malformed packets. Gives -1 when the connection fails.
int connectUnix(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = path.toLocal8Bit();
    std::memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendBytes(int fd, const QByteArray &bytes)
{
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
    // would end the test process. A partial send counts as failure too.
    return ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
}

// Exactly `length` bytes within five seconds; empty when the peer closed or went silent.
QByteArray receiveBytes(int fd, qsizetype length)
{
    // Bytes may arrive in pieces, so the loop collects them until the length is reached. The time
    // limit applies to each wait for more data.
    QByteArray bytes;
    while (bytes.size() < length) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0)
            return {};
        char buffer[4096];
        // Never asks for more than is still missing, so the start of the next reply stays in the
        // socket. For 5000 bytes, the first read takes at most 4096 and the rest follow.
        const ssize_t n = ::recv(fd, buffer, size_t(std::min<qsizetype>(sizeof buffer, length - bytes.size())), 0);
        if (n <= 0)
            return {};
        bytes.append(buffer, n);
    }
    return bytes;
}

// True when the peer closed the connection (within five seconds).
bool closedByPeer(int fd)
{
    pollfd p{fd, POLLIN, 0};
    // Silence is not a close: a peer that neither answers nor hangs up within the limit gives
    // false.
    if (::poll(&p, 1, 5000) <= 0)
        return false;
    char c;
    // After poll reports activity, 0 means an orderly close and a negative result a reset, and
    // both count. A byte of data means the peer answered instead.
    return ::recv(fd, &c, 1, 0) <= 0;
}

// Builds a usbmuxd packet: four little-endian 32-bit fields (length, version, message, tag), then
// the body. The length counts the 16 header bytes. Passing `length` makes the header lie:
// muxPacket(1, 8, 1, {}, 3) sends 16 bytes but announces 3.
QByteArray muxPacket(quint32 version, quint32 message, quint32 tag, const QByteArray &body, qint64 length = -1)
{
    QByteArray packet(16, Qt::Uninitialized);
    qToLittleEndian(quint32(length >= 0 ? length : 16 + body.size()), packet.data());
    qToLittleEndian(version, packet.data() + 4);
    qToLittleEndian(message, packet.data() + 8);
    qToLittleEndian(tag, packet.data() + 12);
    return packet + body;
}

QByteArray xml(const QVariantMap &map)
{
    plist_t node = PlistValue::fromVariant(map);
    const QByteArray bytes = PlistValue::toXml(node);
    plist_free(node);
    return bytes;
}

// A usbmuxd reply: its plist as a map, or nothing when the connection closed.
std::optional<QVariantMap> muxReply(int fd)
{
    // The header is read first because it says how much follows. Its length includes the header
    // itself, so a reply of 116 bytes has a body of 100.
    const QByteArray header = receiveBytes(fd, 16);
    if (header.size() != 16)
        return std::nullopt;
    const quint32 length = qFromLittleEndian<quint32>(header.constData());
    const QByteArray body = receiveBytes(fd, length - 16);
    PlistPtr plist = PlistValue::parse(body);
    if (!plist)
        return std::nullopt;
    return PlistValue::toVariant(plist.get()).toMap();
}

// Framing used by lockdownd and the notification proxy: a big-endian 32-bit length that counts the
// payload alone, unlike the usbmuxd header. "0123456789" gets the prefix 00 00 00 0a.
QByteArray frame(const QByteArray &payload)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(quint32(payload.size()), bytes.data());
    return bytes + payload;
}

// The reading side of frame(): four length bytes, then that many bytes of plist.
std::optional<QVariantMap> plistReply(int fd)
{
    const QByteArray length = receiveBytes(fd, 4);
    if (length.size() != 4)
        return std::nullopt;
    PlistPtr plist = PlistValue::parse(receiveBytes(fd, qFromBigEndian<quint32>(length.constData())));
    if (!plist)
        return std::nullopt;
    return PlistValue::toVariant(plist.get()).toMap();
}

// Builds an AFC packet with a 40-byte header: magic, entire length, this length, packet number and
// operation, eight bytes each and little-endian. Both lengths include the header and are computed
// unless given. Mind the argument order: `thisLength` comes before `entireLength`, while the
// packet has them the other way round.
QByteArray afcPacket(quint64 op, const QByteArray &headerData, quint64 packetNumber = 1, qint64 thisLength = -1,
                     qint64 entireLength = -1, const char *magic = "CFA6LPAA")
{
    QByteArray packet(40, Qt::Uninitialized);
    std::memcpy(packet.data(), magic, 8);
    qToLittleEndian(quint64(entireLength >= 0 ? entireLength : 40 + headerData.size()), packet.data() + 8);
    qToLittleEndian(quint64(thisLength >= 0 ? thisLength : 40 + headerData.size()), packet.data() + 16);
    qToLittleEndian(packetNumber, packet.data() + 24);
    qToLittleEndian(op, packet.data() + 32);
    return packet + headerData;
}

// The status of an AFC STATUS reply, or nothing.
std::optional<quint64> afcStatus(int fd, quint64 expectedPacket)
{
    const QByteArray header = receiveBytes(fd, 40);
    if (header.size() != 40)
        return std::nullopt;
    // The entire length covers the 40 bytes already read, so that many fewer are still to come.
    const quint64 entire = qFromLittleEndian<quint64>(header.constData() + 8);
    // The server must repeat the request's packet number, which is how a client matches replies to
    // requests.
    EXPECT_EQ(qFromLittleEndian<quint64>(header.constData() + 24), expectedPacket);
    const QByteArray rest = receiveBytes(fd, qsizetype(entire - 40));
    // Operation 1 is the STATUS reply, and its first eight bytes are the code. A different
    // operation or a shorter body gives no status.
    if (qFromLittleEndian<quint64>(header.constData() + 32) != 1 || rest.size() < 8)
        return std::nullopt;
    return qFromLittleEndian<quint64>(rest.constData());
}

} // namespace

class DeviceSimRobustnessTest : public AfcFixture
{
protected:
    // Everything still works for a well-behaved client.
    void expectStillServing()
    {
        afc_error_t error{};
        AfcPtr fresh = connectAfc(&error);
        ASSERT_TRUE(fresh) << error;
        afcList(fresh.get(), "/", &error);
        EXPECT_EQ(error, AFC_E_SUCCESS);
    }
};

TEST_F(DeviceSimRobustnessTest, MuxSocketGarbageIsAnsweredOrClosed)
{
    // The first three rows break the packet framing or protocol, after which the stream cannot be
    // followed and must close. The others are well framed with a bad content, so they get a
    // numbered Result and the connection stays usable.
    struct Case {
        const char *name;
        QByteArray bytes;
        std::optional<quint64> result; // a Result number, or the connection closes
    } cases[] = {
        {"length below the header", muxPacket(1, 8, 1, {}, 3), std::nullopt},
        {"length of two megabytes", muxPacket(1, 8, 1, {}, 2 << 20), std::nullopt},
        {"binary protocol", muxPacket(0, 3, 1, QByteArray(8, '\0')), std::nullopt},
        {"not a plist", muxPacket(1, 8, 1, "this is not a plist at all"), 1},
        {"a plist that is no dictionary", muxPacket(1, 8, 1, xml({}).replace("<dict/>", "<array/>")), 1},
        {"unknown message", muxPacket(1, 8, 1, xml({{"MessageType", "Bogus"}})), 1},
        {"connect without a device", muxPacket(1, 8, 1, xml({{"MessageType", "Connect"}})), 2},
        {"save without data", muxPacket(1, 8, 1, xml({{"MessageType", "SavePairRecord"}, {"PairRecordID", "x"}})), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new connection for each row, because some rows end with the server closing it.
        Fd fd(connectUnix(sim().socketPath()));
        ASSERT_GE(fd.get(), 0);
        ASSERT_TRUE(sendBytes(fd.get(), c.bytes));
        if (!c.result) {
            EXPECT_TRUE(closedByPeer(fd.get()));
            continue;
        }
        const std::optional<QVariantMap> reply = muxReply(fd.get());
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->value("MessageType").toString(), "Result");
        EXPECT_EQ(reply->value("Number").toULongLong(), *c.result);
    }
    // A connection cut in the middle of a message.
    {
        // The header announces 200 bytes but 16 are sent, then the end of the block closes the
        // socket. The simulator is left in the middle of reading a message and must give up on
        // this client alone.
        Fd fd(connectUnix(sim().socketPath()));
        ASSERT_TRUE(sendBytes(fd.get(), muxPacket(1, 8, 1, {}, 200).left(20)));
    }
    // The same connection goes on after an error reply.
    Fd fd(connectUnix(sim().socketPath()));
    // The tags 7 and 8 tell the two requests apart. The first must be answered with an error, the
    // second normally, on one connection.
    ASSERT_TRUE(sendBytes(fd.get(), muxPacket(1, 8, 7, "garbage")));
    ASSERT_TRUE(muxReply(fd.get()));
    ASSERT_TRUE(sendBytes(fd.get(), muxPacket(1, 8, 8, xml({{"MessageType", "ListDevices"}}))));
    const std::optional<QVariantMap> list = muxReply(fd.get());
    ASSERT_TRUE(list);
    // One device, the fixture's own. A proper list shows that the garbage before it did not shift
    // the packet boundaries.
    EXPECT_EQ(list->value("DeviceList").toList().size(), 1);
    expectStillServing();
}

TEST_F(DeviceSimRobustnessTest, LockdownGarbageIsAnsweredOrClosed)
{
    // The line between closing and answering is whether a plist could be read: the first three
    // rows have an unusable length or no plist, while the rest hold a dictionary and get an Error
    // text.
    struct Case {
        const char *name;
        QByteArray bytes;
        const char *error; // the Error answered, or nullptr when the connection closes
    } cases[] = {
        {"length of four gigabytes", QByteArray("\xff\xff\xff\xff", 4), nullptr},
        {"zero length", QByteArray(4, '\0'), nullptr},
        {"not a plist", frame("0123456789"), nullptr},
        {"no request", frame(xml({{"Label", "x"}})), "InvalidRequest"},
        {"unknown request", frame(xml({{"Request", "FormatDisk"}})), "InvalidRequest"},
        {"service without a session", frame(xml({{"Request", "StartService"}, {"Service", "com.apple.afc"}})),
         "SessionInactive"},
        {"session for an unknown host", frame(xml({{"Request", "StartSession"}, {"HostID", "NOBODY"}})),
         "InvalidHostID"},
        {"pair without a record", frame(xml({{"Request", "Pair"}})), "InvalidPairRecord"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A raw tunnel to the lockdown port, without a libimobiledevice client, so that the bytes
        // go out just as the row has them and no session is started beforehand.
        Fd fd(usbmuxd_connect(dev().deviceId(), 62078));
        ASSERT_GE(fd.get(), 0);
        ASSERT_TRUE(sendBytes(fd.get(), c.bytes));
        if (!c.error) {
            EXPECT_TRUE(closedByPeer(fd.get()));
            continue;
        }
        const std::optional<QVariantMap> reply = plistReply(fd.get());
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->value("Error").toString(), c.error);
    }
    expectStillServing();
}

TEST_F(DeviceSimRobustnessTest, AfcGarbageIsAnsweredOrClosed)
{
    lockdownd_error_t lockdownError{};
    // A proper session is needed first, as starting a service without one is answered with
    // SessionInactive.
    LockdownPtr lockdown = handshake(device_.get(), &lockdownError);
    ASSERT_TRUE(lockdown) << lockdownError;
    // Starts AFC anew for each row, because a service port accepts a single client. On failure it
    // gives -1, which the caller's ASSERT_GE catches.
    const auto afcSocket = [&] {
        lockdownd_service_descriptor_t descriptor = nullptr;
        EXPECT_EQ(lockdownd_start_service(lockdown.get(), AFC_SERVICE_NAME, &descriptor), LOCKDOWN_E_SUCCESS);
        ServiceDescriptorPtr owner(descriptor);
        return descriptor ? usbmuxd_connect(dev().deviceId(), descriptor->port) : -1;
    };
    // Three bytes are too few for the eight-byte mode that an open request starts with.
    QByteArray shortOpen(3, '\1');
    QByteArray badHandle(16, '\0');
    // A handle number no open call has given out on this connection. The remaining eight bytes
    // stay zero.
    qToLittleEndian(quint64(999), badHandle.data());
    // Rows with a wrong magic or impossible lengths must close the connection, for example a this
    // length of 8, which is less than the 40-byte header, or an entire length of 50 below a this
    // length of 60. Once the framing holds, a bad operation or argument is answered with a STATUS.
    struct Case {
        const char *name;
        QByteArray bytes;
        std::optional<quint64> status; // the STATUS answered, or the connection closes
    } cases[] = {
        {"bad magic", afcPacket(0x0A, "/\0", 1, -1, -1, "XXXXXXXX"), std::nullopt},
        {"this length below the header", afcPacket(0x0A, {}, 1, 8, 40), std::nullopt},
        {"entire below this length", afcPacket(0x0A, "/\0", 1, 60, 50), std::nullopt},
        {"a terabyte announced", afcPacket(0x10, {}, 1, 40, qint64(1) << 40), std::nullopt},
        {"unknown operation", afcPacket(0x99, {}, 5), AFC_E_UNKNOWN_PACKET_TYPE},
        {"open too short", afcPacket(0x0D, shortOpen, 6), AFC_E_INVALID_ARG},
        {"open with mode 0", afcPacket(0x0D, QByteArray(8, '\0') + "/x\0", 7), AFC_E_INVALID_ARG},
        {"read of a bad handle", afcPacket(0x0F, badHandle, 8), AFC_E_INVALID_ARG},
        {"lock with a bad operation", afcPacket(0x1B, badHandle, 9), AFC_E_INVALID_ARG},
        {"path without its NUL", afcPacket(0x08, "/no-such-file", 10), AFC_E_OBJECT_NOT_FOUND},
        {"rename with one path", afcPacket(0x18, QByteArray("/a\0", 3), 11), AFC_E_PERM_DENIED},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fd fd(afcSocket());
        ASSERT_GE(fd.get(), 0);
        ASSERT_TRUE(sendBytes(fd.get(), c.bytes));
        if (!c.status) {
            EXPECT_TRUE(closedByPeer(fd.get()));
            continue;
        }
        // Taken back out of the packet at offset 24, so the rows need not state their packet
        // number twice.
        const quint64 packet = qFromLittleEndian<quint64>(c.bytes.constData() + 24);
        // Both sides are optionals, so a reply that is missing or is no STATUS differs from the
        // expected code and fails the check.
        EXPECT_EQ(afcStatus(fd.get(), packet), c.status);
    }
    // The notification proxy closes on garbage too.
    lockdownd_service_descriptor_t descriptor = nullptr;
    ASSERT_EQ(lockdownd_start_service(lockdown.get(), NP_SERVICE_NAME, &descriptor), LOCKDOWN_E_SUCCESS);
    ServiceDescriptorPtr owner(descriptor);
    Fd np(usbmuxd_connect(dev().deviceId(), descriptor->port));
    // The length prefix is right and the content alone is wrong, so the proxy reads the whole
    // frame before it finds that it is no plist.
    ASSERT_TRUE(sendBytes(np.get(), frame("garbage that is no plist")));
    EXPECT_TRUE(closedByPeer(np.get()));
    expectStillServing();
}
