/*
 * Accepts host connections on a Unix socket and gives each its own thread, which answers usbmuxd
 * plist messages until one of them turns the connection into a listener for attach events or a
 * tunnel to a device service. Attach and detach calls come from other threads and reach those
 * connections through the shared list, by writing events or shutting sockets down. muxMutex_
 * guards that list and the attachment states; it is taken before devicesMutex_, which is taken
 * before pairMutex_, so code holding a later one must not ask for an earlier one. Pair records
 * live in a map, mirrored to a folder when one is configured. Stopping sets a flag, wakes the
 * accept thread, then shuts down and joins the connections.
 */
#include "Simulator.h"

#include "AfcService.h"
#include "DeviceKey.h"
#include "InstallationProxyService.h"
#include "LockdownService.h"
#include "LoggingCategory.h"
#include "NotificationProxyService.h"
#include "PairingCertificates.h"
#include "PlistValue.h"
#include "ServiceConnection.h"
#include "SocketIo.h"
#include "SpringboardService.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUuid>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace devicesim {

namespace {

// The one port a host can connect to without a claim; any other has to be claimed from the device
// in serveTunnel().
constexpr quint16 kLockdownPort = 62078;
constexpr quint32 kMuxHeaderSize = 16;
// Upper bound for a whole message, header included: 1 MiB. It limits what a client's length field
// can make serveMux() allocate.
constexpr quint32 kMuxMaxMessage = 1u << 20;
constexpr quint32 kMuxVersionPlist = 1;
constexpr quint32 kMuxMessagePlist = 8;

// usbmuxd result numbers.
constexpr quint64 kResultOk = 0;
// Answers an unknown or missing MessageType and a SavePairRecord whose id or data is not
// acceptable.
constexpr quint64 kResultBadCommand = 1;
// Also the answer to ReadPairRecord when there is no record for the id.
constexpr quint64 kResultBadDevice = 2;
constexpr quint64 kResultConnectionRefused = 3;

// Decides whether an id may become a file name in the pair record folder. Dots and slashes do not
// match, so "../x" is refused, as are an empty id and one of 65 letters.
bool isSafeRecordId(const QString &id)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9-]{1,64}$"));
    return pattern.match(id).hasMatch();
}

} // namespace

// Owned by connections_ through a unique_ptr, so the raw pointer its thread works with stays valid
// while the list changes. It is destroyed only after that thread has been joined.
struct Simulator::Connection
{
    // Closed only after the join and after leaving connections_. Until then the number cannot be
    // reused, so a shutdown from another thread cannot hit an unrelated descriptor.
    int fd = -1;
    std::thread thread;
    // Set by the connection's thread as its last step and without muxMutex_, hence atomic. Once
    // true, joining the thread takes hardly any time.
    std::atomic<bool> finished{false};
    bool listener = false;               // guarded by muxMutex_
    // Set once the Connect has been accepted and left set afterwards; a later shutdown then merely
    // repeats on a socket that is still open.
    SimulatedDevice *tunnel = nullptr;   // guarded by muxMutex_
};

Simulator::Simulator(const QString &socketPath)
    : Simulator(socketPath, Options{})
{
}

// Services, BUID and pair records are set up before the accept thread starts, so they need no lock
// here. When this throws, the destructor does not run, so descriptors opened so far have to be
// closed by hand.
Simulator::Simulator(const QString &socketPath, const Options &options)
    : socketPath_(socketPath)
    , options_(options)
{
    services_.add(QStringLiteral("com.apple.afc"), [](ServiceConnection &c) { AfcService::serve(c); });
    services_.add(QStringLiteral("com.apple.crashreportcopymobile"), [](ServiceConnection &c) { AfcService::serveCrashLogs(c); });
    services_.add(QStringLiteral("com.apple.mobile.notification_proxy"),
                  [](ServiceConnection &c) { NotificationProxyService::serve(c); });
    // One InstallationProxyService is shared by every connection to this service, so its serve()
    // can run on several threads at once. The other handlers registered here are static calls.
    services_.add(QStringLiteral("com.apple.mobile.installation_proxy"),
                  [apps = std::make_shared<InstallationProxyService>()](ServiceConnection &c) { apps->serve(c); });
    services_.add(QStringLiteral("com.apple.springboardservices"),
                  [](ServiceConnection &c) { SpringboardService::serve(c); });

    // A fresh BUID for this run; loadPairRecords() replaces it when the folder holds an earlier
    // one, so it must come first.
    systemBuid_ = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    loadPairRecords();

    // The limit counts encoded bytes, not characters, and one byte stays free for the terminating
    // zero, which the zeroed address supplies. With the 108-byte sun_path of Linux, a path of 107
    // bytes fits and one of 108 throws.
    const QByteArray path = QFile::encodeName(socketPath_);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || size_t(path.size()) >= sizeof(address.sun_path))
        throw std::runtime_error("usbmuxd socket path empty or too long: " + path.toStdString());
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));

    // Replace a stale socket from an earlier run, never any other kind of file.
    struct stat st{};
    // lstat() does not follow a symbolic link, so a link to a socket is left alone too. Whatever
    // stays at the path makes bind() fail below.
    if (::lstat(path.constData(), &st) == 0 && S_ISSOCK(st.st_mode))
        ::unlink(path.constData());

    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0)
        throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    if (::bind(listenFd_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(listenFd_, 64) != 0) {
        // The text is taken before close(), which may change errno.
        const std::string error = std::strerror(errno);
        ::close(listenFd_);
        listenFd_ = -1;
        throw std::runtime_error("cannot listen on " + path.toStdString() + ": " + error);
    }
    if (::pipe2(wakePipe_, O_CLOEXEC) != 0) {
        ::close(listenFd_);
        throw std::runtime_error(std::string("pipe2: ") + std::strerror(errno));
    }
    // Started last, when all it uses is ready. Clients that connect after listen() wait in the
    // backlog until it runs.
    acceptThread_ = std::thread([this] { acceptLoop(); });
    qCDebug(lcDeviceSim) << "simulated usbmuxd listening on" << socketPath_;
}

// The accept thread is joined before the connections are shut down, so no new one can slip in
// behind that pass. All connection threads are joined before the members go, because they use
// devices_, services_ and the request log.
Simulator::~Simulator()
{
    {
        // The flag changes under stopMutex_ so that a thread in pause() cannot miss the
        // notification between testing the flag and going to sleep.
        std::lock_guard lock(stopMutex_);
        stopping_ = true;
    }
    stopCondition_.notify_all();
    // The accept thread polls without a timeout, so the flag alone would not wake it; a byte in
    // the pipe does.
    const char wake = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(wakePipe_[1], &wake, 1);
    if (acceptThread_.joinable())
        acceptThread_.join();
    ::close(listenFd_);
    ::close(wakePipe_[0]);
    ::close(wakePipe_[1]);
    ::unlink(QFile::encodeName(socketPath_).constData());

    std::list<std::unique_ptr<Connection>> connections;
    {
        std::lock_guard lock(muxMutex_);
        for (auto &c : connections_)
            io::shutdownSocket(c->fd);
    }
    // Threads may still take muxMutex_ until they see their socket shut down; join
    // without holding it.
    for (;;) {
        // Taking one connection at a time keeps the lock short. The unique_ptr is declared outside
        // the locked block so that the join happens after the lock is released.
        std::unique_ptr<Connection> c;
        {
            std::lock_guard lock(muxMutex_);
            if (connections_.empty())
                break;
            c = std::move(connections_.front());
            connections_.pop_front();
        }
        if (c->thread.joinable())
            c->thread.join();
        ::close(c->fd);
    }
}

// Runs on acceptThread_ until the simulator stops or poll() fails. Finished connections are
// cleaned up here, on the next accept, so an idle simulator may keep a few of them in the list.
void Simulator::acceptLoop()
{
    while (!stopping_) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            qCWarning(lcDeviceSim) << "poll on the usbmuxd socket failed:" << std::strerror(errno);
            return;
        }
        if (stopping_ || (fds[1].revents & POLLIN))
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno != EINTR && errno != ECONNABORTED && errno != EAGAIN)
                qCWarning(lcDeviceSim) << "accept failed:" << std::strerror(errno);
            // Without free descriptors the waiting client stays in the backlog and poll() would
            // return at once, over and over. The short pause keeps the loop from spinning; its
            // result can be ignored because the loop condition tests stopping_.
            if (errno == EMFILE || errno == ENFILE)
                (void)pause(std::chrono::milliseconds(50));
            continue;
        }
        // Must come before the lock below: reapFinished() takes muxMutex_ itself, and the mutex is
        // not recursive.
        reapFinished();
        // Held until c->thread is assigned, so whoever goes through the list finds a complete
        // entry, even if the new thread finishes at once.
        std::lock_guard lock(muxMutex_);
        auto connection = std::make_unique<Connection>();
        Connection *c = connection.get();
        c->fd = fd;
        connections_.push_back(std::move(connection));
        // The shutdown lets the client see the end of the connection now, although the descriptor
        // is closed only when the entry is reaped. The finished flag comes last, since it permits
        // the reaper to join.
        c->thread = std::thread([this, c] {
            serveMux(c);
            io::shutdownSocket(c->fd);
            c->finished = true;
        });
    }
}

void Simulator::reapFinished()
{
    // Entries move to a local list under the lock and are joined after it, so other connections
    // are not held up by the joins.
    std::list<std::unique_ptr<Connection>> done;
    {
        std::lock_guard lock(muxMutex_);
        for (auto it = connections_.begin(); it != connections_.end();) {
            if ((*it)->finished) {
                done.push_back(std::move(*it));
                it = connections_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto &c : done) {
        if (c->thread.joinable())
            c->thread.join();
        ::close(c->fd);
    }
}

int Simulator::activeConnectionCount() const
{
    std::lock_guard lock(muxMutex_);
    int count = 0;
    for (const auto &c : connections_) {
        // Finished connections may still wait here for the next accept, so the size of the list
        // would be too high.
        if (!c->finished)
            ++count;
    }
    return count;
}

// wait_for() returns the predicate's value, so the negation gives true after the full duration and
// false when stopping. Once the simulator is stopping it returns false without waiting.
bool Simulator::pause(std::chrono::microseconds duration) const
{
    std::unique_lock lock(stopMutex_);
    return !stopCondition_.wait_for(lock, duration, [this] { return stopping_.load(); });
}

// Reads one message after another from the client: a header of four little-endian 32-bit words,
// then the body. It returns when the client closes, the framing is wrong or a handler says the
// connection is done with.
void Simulator::serveMux(Connection *c)
{
    while (!stopping_) {
        quint32 header[4];
        if (!io::readExact(c->fd, header, sizeof header))
            return;
        const quint32 length = qFromLittleEndian(header[0]);
        const quint32 version = qFromLittleEndian(header[1]);
        const quint32 message = qFromLittleEndian(header[2]);
        const quint32 tag = qFromLittleEndian(header[3]);
        // The length includes the header: 316 means a body of 300 bytes, 16 an empty one. Below 16
        // the unsigned subtraction that follows would wrap to a huge size.
        if (length < kMuxHeaderSize || length > kMuxMaxMessage) {
            log(QStringLiteral("usbmuxd bad message length %1, closing").arg(length));
            return;
        }
        QByteArray body(qsizetype(length - kMuxHeaderSize), Qt::Uninitialized);
        if (!body.isEmpty() && !io::readExact(c->fd, body.data(), size_t(body.size())))
            return;
        if (version != kMuxVersionPlist || message != kMuxMessagePlist) {
            // Only the plist protocol is spoken (what libusbmuxd 2.0 uses).
            log(QStringLiteral("usbmuxd unsupported version %1 message %2, closing").arg(version).arg(message));
            return;
        }
        if (!handleMuxMessage(c, tag, body))
            return;
    }
}

// Builds header and body in one buffer. The length field counts both, so 200 bytes of XML are sent
// with length 216. A reply repeats the tag of its request so the client can match them; attach and
// detach events carry tag 0.
bool Simulator::sendMux(Connection *c, quint32 tag, const QByteArray &xml)
{
    QByteArray packet(kMuxHeaderSize, Qt::Uninitialized);
    qToLittleEndian(quint32(kMuxHeaderSize + xml.size()), packet.data());
    qToLittleEndian(kMuxVersionPlist, packet.data() + 4);
    qToLittleEndian(kMuxMessagePlist, packet.data() + 8);
    qToLittleEndian(tag, packet.data() + 12);
    packet += xml;
    return io::writeAll(c->fd, packet.constData(), size_t(packet.size()));
}

bool Simulator::sendResult(Connection *c, quint32 tag, quint64 number)
{
    PlistPtr reply(plist_new_dict());
    PlistValue::setString(reply.get(), "MessageType", QStringLiteral("Result"));
    PlistValue::setUInt(reply.get(), "Number", number);
    return sendMux(c, tag, PlistValue::toXml(reply.get()));
}

// Makes the Attached message that listeners get; ListDevices puts the same record into its list.
// The id is passed in by callers that hold muxMutex_, so the record names the attachment they are
// handling.
QByteArray Simulator::deviceRecord(const SimulatedDevice &device, quint32 id) const
{
    PlistPtr message(plist_new_dict());
    PlistValue::setString(message.get(), "MessageType", QStringLiteral("Attached"));
    PlistValue::setUInt(message.get(), "DeviceID", id);
    plist_t properties = plist_new_dict();
    PlistValue::setUInt(properties, "ConnectionSpeed", 480000000);
    PlistValue::setString(properties, "ConnectionType", QStringLiteral("USB"));
    PlistValue::setUInt(properties, "DeviceID", id);
    PlistValue::setUInt(properties, "LocationID", 0x14100000u + id);
    PlistValue::setUInt(properties, "ProductID", device.usbProductId());
    PlistValue::setString(properties, "SerialNumber", device.udid());
    // The dictionary takes ownership of properties, which must not be freed separately.
    plist_dict_set_item(message.get(), "Properties", properties);
    return PlistValue::toXml(message.get());
}

// Answers one request. True lets serveMux() read the next one on this connection; false ends it,
// because the request took the connection over, was left unanswered on purpose or a reply could
// not be written.
bool Simulator::handleMuxMessage(Connection *c, quint32 tag, const QByteArray &body)
{
    PlistPtr request = PlistValue::parse(body);
    const std::optional<QString> type = PlistValue::string(request.get(), "MessageType");
    if (!type) {
        log(QStringLiteral("usbmuxd message without MessageType (%1 bytes)").arg(body.size()));
        return sendResult(c, tag, kResultBadCommand);
    }
    // Connect is logged by serveTunnel() instead, which knows the device and the service behind
    // the port.
    if (*type != QLatin1String("Connect"))
        log(QStringLiteral("usbmuxd ") + *type);

    if (*type == QLatin1String("ListDevices")) {
        PlistPtr reply(plist_new_dict());
        plist_t list = plist_new_array();
        {
            std::lock_guard lock(muxMutex_);
            for (SimulatedDevice *device : devices()) {
                // Id 0 means detached, so such devices are left out of the list.
                if (const quint32 id = device->deviceId()) {
                    const QByteArray xml = deviceRecord(*device, id);
                    plist_t record = nullptr;
                    // deviceRecord() returns XML text, so it is parsed back into a node that the
                    // list can own.
                    plist_from_xml(xml.constData(), uint32_t(xml.size()), &record);
                    plist_array_append_item(list, record);
                }
            }
        }
        // A reply carrying data has no MessageType, or libusbmuxd reads it as a Result.
        plist_dict_set_item(reply.get(), "DeviceList", list);
        return sendMux(c, tag, PlistValue::toXml(reply.get()));
    }
    if (*type == QLatin1String("Listen")) {
        serveListener(c, tag);
        return false;
    }
    if (*type == QLatin1String("Connect")) {
        // A missing DeviceID becomes 0, which serveTunnel() refuses. For the port, a little-endian
        // host sends lockdownd's 62078 (0xF27E) as 32498 (0x7EF2), and the conversion swaps it
        // back.
        const quint64 deviceId = PlistValue::uint(request.get(), "DeviceID").value_or(0);
        // PortNumber arrives in network byte order.
        const quint16 port = qFromBigEndian(quint16(PlistValue::uint(request.get(), "PortNumber").value_or(0)));
        serveTunnel(c, tag, deviceId, port);
        return false;
    }
    if (*type == QLatin1String("ReadBUID")) {
        PlistPtr reply(plist_new_dict());
        PlistValue::setString(reply.get(), "BUID", systemBuid_);
        return sendMux(c, tag, PlistValue::toXml(reply.get()));
    }
    if (*type == QLatin1String("ReadPairRecord")) {
        const QString id = PlistValue::string(request.get(), "PairRecordID").value_or(QString());
        {
            std::lock_guard lock(pairMutex_);
            // The count is shared by all devices and used up by whichever reads come first. The
            // block ends before pairRecord(), which locks the same mutex.
            if (unansweredPairRecordReads_ > 0) {
                --unansweredPairRecordReads_;
                log(QStringLiteral("usbmuxd ReadPairRecord %1 left unanswered, closing").arg(id));
                return false;
            }
        }
        const std::optional<QByteArray> record = pairRecord(id);
        if (!record)
            return sendResult(c, tag, kResultBadDevice);
        PlistPtr reply(plist_new_dict());
        PlistValue::setData(reply.get(), "PairRecordData", *record);
        return sendMux(c, tag, PlistValue::toXml(reply.get()));
    }
    if (*type == QLatin1String("SavePairRecord")) {
        const std::optional<QString> id = PlistValue::string(request.get(), "PairRecordID");
        const std::optional<QByteArray> data = PlistValue::data(request.get(), "PairRecordData");
        // The data has to parse as a plist, so a client cannot store a record that ReadPairRecord
        // would later hand out unreadable.
        if (!id || !data || !isSafeRecordId(*id) || !PlistValue::parse(*data))
            return sendResult(c, tag, kResultBadCommand);
        setPairRecord(*id, *data);
        return sendResult(c, tag, kResultOk);
    }
    if (*type == QLatin1String("DeletePairRecord")) {
        const QString id = PlistValue::string(request.get(), "PairRecordID").value_or(QString());
        // Deleting an unknown record changes nothing and is still answered with success.
        removePairRecord(id);
        return sendResult(c, tag, kResultOk);
    }
    return sendResult(c, tag, kResultBadCommand);
}

void Simulator::serveListener(Connection *c, quint32 tag)
{
    {
        // Registration, the result and the snapshot of attached devices happen under
        // one lock, so an attach at the same moment is reported exactly once.
        std::lock_guard lock(muxMutex_);
        // The result goes out before the listener flag is set, so the client cannot receive an
        // event ahead of the answer to its Listen.
        if (!sendResult(c, tag, kResultOk))
            return;
        // Events are written under the mux lock: a listener that stopped reading must
        // not hold everyone up for long.
        const timeval timeout{5, 0};
        ::setsockopt(c->fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        c->listener = true;
        for (SimulatedDevice *device : devices()) {
            if (const quint32 id = device->deviceId())
                sendMux(c, 0, deviceRecord(*device, id));
        }
    }
    // Nothing more is expected from a listener; wait for it to go away.
    char buffer[256];
    // Whatever a listener sends is discarded. recv() returns 0 when the client closes or the
    // destructor shuts the socket down, which ends the wait.
    while (!stopping_ && ::recv(c->fd, buffer, sizeof buffer, 0) > 0) {
    }
    std::lock_guard lock(muxMutex_);
    c->listener = false;
}

// Turns the connection into a byte stream to one service of the device and serves it on this
// thread until the service is done. After the successful result no more usbmuxd messages pass over
// the socket.
void Simulator::serveTunnel(Connection *c, quint32 tag, quint64 deviceId, quint16 port)
{
    SimulatedDevice *target = nullptr;
    QString service;
    {
        // One lock covers the lookup, the result and the registration as a tunnel. A detach thus
        // comes either before, and the device is not found, or after, and it finds the tunnel and
        // shuts it down.
        std::lock_guard lock(muxMutex_);
        for (SimulatedDevice *device : devices()) {
            // The comparison is done in 64 bits, so an id too large for a DeviceID matches no
            // device instead of being cut down to a valid one.
            if (deviceId != 0 && device->deviceId() == deviceId)
                target = device;
        }
        if (!target) {
            log(QStringLiteral("usbmuxd Connect to unknown device %1").arg(deviceId));
            sendResult(c, tag, kResultBadDevice);
            return;
        }
        // The lockdownd port can be connected to again and again. A service port is used up by its
        // claim, so a second Connect to it is refused.
        if (port == kLockdownPort) {
            service = QStringLiteral("lockdownd");
        } else if (auto claimed = target->claimServicePort(port)) {
            service = *claimed;
        } else {
            log(target->udid().left(8) + QStringLiteral(" usbmuxd Connect to closed port %1").arg(port));
            sendResult(c, tag, kResultConnectionRefused);
            return;
        }
        if (!sendResult(c, tag, kResultOk))
            return;
        c->tunnel = target;
    }
    log(target->udid().left(8) + QStringLiteral(" usbmuxd Connect port %1 (%2)").arg(port).arg(service));
    ServiceConnection connection(*this, *target, c->fd, service);
    // lockdownd is served before the TLS check, so its connection starts in plain text.
    if (port == kLockdownPort) {
        LockdownService::serve(connection);
        return;
    }
    if (target->controls().serviceTls(service)) {
        // A device frozen once it answered StartService: the host's handshake goes unanswered.
        if (target->controls().isFrozen()) {
            connection.log(QStringLiteral("frozen at the service's TLS handshake"));
            connection.takeInUntilClosed();
            return;
        }
        if (!LockdownService::startTls(connection, QStringLiteral("service")))
            return;
    }
    // The registry is asked only now, so a service without a handler still accepts the Connect and
    // then closes.
    if (ServiceHandler handler = services_.find(service))
        handler(connection);
}

// A failed write to one listener is ignored so that the others still get the event.
void Simulator::broadcast(const QByteArray &xml)
{
    for (auto &c : connections_) {
        if (c->listener && !c->finished)
            sendMux(c.get(), 0, xml);
    }
}

// Every attachment gets the next number, so a single device that is attached, detached and
// attached again is first 1 and then 2. Counting starts at 1 because 0 stands for detached.
void Simulator::attachDevice(SimulatedDevice &device)
{
    std::lock_guard lock(muxMutex_);
    if (device.deviceId() != 0)
        return;
    const quint32 id = nextDeviceId_++;
    device.setAttachment(id);
    log(device.udid().left(8) + QStringLiteral(" attached as device %1").arg(id));
    broadcast(deviceRecord(device, id));
}

void Simulator::detachDevice(SimulatedDevice &device)
{
    std::lock_guard lock(muxMutex_);
    // Kept before the attachment is cleared, because the Detached event has to name the id that is
    // going away.
    const quint32 id = device.deviceId();
    if (id == 0)
        return;
    device.setAttachment(0);
    log(device.udid().left(8) + QStringLiteral(" detached (device %1)").arg(id));
    PlistPtr message(plist_new_dict());
    PlistValue::setString(message.get(), "MessageType", QStringLiteral("Detached"));
    PlistValue::setUInt(message.get(), "DeviceID", id);
    broadcast(PlistValue::toXml(message.get()));
    // Shutting down wakes a thread blocked in a read or write on the tunnel; the descriptor itself
    // is closed later, after that thread is joined.
    for (auto &c : connections_) {
        if (c->tunnel == &device)
            io::shutdownSocket(c->fd);
    }
}

// Drops the tunnels as detachDevice() does, but the device keeps its DeviceID and listeners hear
// nothing, so a host can connect again at once.
void Simulator::closeTunnels(SimulatedDevice &device)
{
    std::lock_guard lock(muxMutex_);
    log(device.udid().left(8) + QStringLiteral(" dropping every connection"));
    for (auto &c : connections_) {
        if (c->tunnel == &device)
            io::shutdownSocket(c->fd);
    }
}

// The lock is held until the host is trusted, so device() and devices() cannot return the new
// device earlier. For a known UDID the given profile and media path are ignored.
SimulatedDevice &Simulator::addDevice(const DeviceProfile &profile, const QString &mediaPath)
{
    std::lock_guard lock(devicesMutex_);
    for (auto &device : devices_) {
        if (device->udid() == profile.udid())
            return *device;
    }
    // The constructor is private, which rules out make_unique. Holding devices by pointer keeps
    // returned references valid when the vector grows.
    devices_.push_back(std::unique_ptr<SimulatedDevice>(new SimulatedDevice(*this, profile, mediaPath)));
    SimulatedDevice &device = *devices_.back();
    // A host whose pair record survived (a pair record folder) stays trusted.
    if (const std::optional<QByteArray> record = pairRecord(device.udid())) {
        PlistPtr plist = PlistValue::parse(*record);
        if (const std::optional<QString> hostId = PlistValue::string(plist.get(), "HostID"))
            device.controls().trustHost(*hostId);
    }
    return device;
}

SimulatedDevice *Simulator::device(const QString &udid) const
{
    std::lock_guard lock(devicesMutex_);
    for (const auto &device : devices_) {
        if (device->udid() == udid)
            return device.get();
    }
    return nullptr;
}

// Returns a copy of the pointers, so callers can go through them without holding devicesMutex_.
std::vector<SimulatedDevice *> Simulator::devices() const
{
    std::lock_guard lock(devicesMutex_);
    std::vector<SimulatedDevice *> list;
    for (const auto &device : devices_)
        list.push_back(device.get());
    return list;
}

QStringList Simulator::postedNotifications(const QString &udid) const
{
    const SimulatedDevice *d = device(udid);
    return d ? d->postedNotifications() : QStringList();
}

int Simulator::relayNotification(const QString &udid, const QString &name)
{
    SimulatedDevice *d = device(udid);
    return d ? d->relayNotification(name) : 0;
}

void Simulator::setPhotoLibraryUpkeep(PhotoLibraryUpkeep upkeep)
{
    std::lock_guard lock(upkeepMutex_);
    photoLibraryUpkeep_ = std::move(upkeep);
}

// Returns a copy, so the caller can parse it after the lock is gone.
std::optional<QByteArray> Simulator::pairRecord(const QString &udid) const
{
    std::lock_guard lock(pairMutex_);
    auto it = pairRecords_.find(udid);
    if (it == pairRecords_.end())
        return std::nullopt;
    return it->second;
}

void Simulator::setPairRecord(const QString &udid, const QByteArray &record)
{
    std::lock_guard lock(pairMutex_);
    pairRecords_[udid] = record;
    // Written under the same lock as the map, so of two concurrent changes the later one also
    // decides what the file holds.
    savePairRecordFile(udid, &record);
}

void Simulator::leavePairRecordReadsUnanswered(int reads)
{
    std::lock_guard lock(pairMutex_);
    // Replaces any remaining count rather than adding to it, so 0 ends the effect. With 2, two
    // reads close their connections and the third is answered.
    unansweredPairRecordReads_ = reads;
}

void Simulator::removePairRecord(const QString &udid)
{
    std::lock_guard lock(pairMutex_);
    pairRecords_.erase(udid);
    savePairRecordFile(udid, nullptr);
}

QString Simulator::presetPairing(const QString &udid)
{
    const QString hostId = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    PlistPtr record(plist_new_dict());
    PlistValue::setString(record.get(), "HostID", hostId);
    PlistValue::setString(record.get(), "SystemBUID", systemBuid_);
    SimulatedDevice *d = device(udid);
    // Without a device there is no key and the record is stored without certificates. A device
    // added later under this UDID still trusts its HostID, as addDevice() reads it from the
    // record.
    const std::shared_ptr<const DeviceKey> key = d ? d->deviceKey() : nullptr;
    if (key && !PairingCertificates::addTo(record.get(), *key))
        qCWarning(lcDeviceSim) << "preset pairing of" << udid << "without certificates: its sessions fail";
    setPairRecord(udid, PlistValue::toXml(record.get()));
    if (d)
        d->controls().trustHost(hostId);
    return hostId;
}

namespace {
const QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
}

// Runs in the constructor before any other thread exists, so it fills systemBuid_ and pairRecords_
// without locks. Without a folder everything stays in memory.
void Simulator::loadPairRecords()
{
    if (options_.pairRecordDir.isEmpty())
        return;
    QDir dir(options_.pairRecordDir);
    dir.mkpath(QStringLiteral("."));
    // Pair records hold the host's private keys: the folder is the owner's alone.
    if (!QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        qCWarning(lcDeviceSim) << "cannot make the pair record folder private:" << dir.path();
    QFile buid(dir.filePath(QStringLiteral("SystemBUID")));
    if (buid.open(QIODevice::ReadOnly)) {
        const QString text = QString::fromUtf8(buid.readAll()).trimmed();
        if (isSafeRecordId(text))
            systemBuid_ = text;
    } else {
        QSaveFile out(dir.filePath(QStringLiteral("SystemBUID")));
        // Permissions are set before anything is written, and commit() puts the finished file in
        // place in one step, so a half-written BUID is not left under that name.
        if (out.open(QIODevice::WriteOnly) && out.setPermissions(kOwnerOnly)) {
            out.write(systemBuid_.toUtf8());
            out.commit();
        }
    }
    const QStringList files = dir.entryList({QStringLiteral("*.plist")}, QDir::Files);
    for (const QString &name : files) {
        // Drops the six characters of ".plist", so "ABC-1.plist" gives "ABC-1". The SystemBUID
        // file has no such ending and is not taken for a record.
        const QString udid = name.chopped(6);
        QFile file(dir.filePath(name));
        if (isSafeRecordId(udid) && file.open(QIODevice::ReadOnly))
            pairRecords_[udid] = file.readAll();
    }
}

// Both callers hold pairMutex_. A null record means delete; an id that cannot be a file name stays
// in memory only.
void Simulator::savePairRecordFile(const QString &udid, const QByteArray *record) const
{
    // The record id comes from a client: only a plain UDID-like name becomes a file name.
    if (options_.pairRecordDir.isEmpty() || !isSafeRecordId(udid))
        return;
    const QString path = QDir(options_.pairRecordDir).filePath(udid + QStringLiteral(".plist"));
    if (!record) {
        QFile::remove(path);
        return;
    }
    // QSaveFile writes to a temporary file, so a failure leaves the previous record on disk. It is
    // only logged, as the copy in memory is still served.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(kOwnerOnly) || file.write(*record) != record->size()
        || !file.commit())
        qCWarning(lcDeviceSim) << "cannot save the pair record" << path << file.errorString();
}

} // namespace devicesim
