/*
 * Turns one line of text per connection on a Unix socket into a change to the simulator's devices
 * or a report on them. The constructor binds the socket and starts a thread in serve(), which
 * takes one client at a time: read a line, run execute(), write the answer, close. execute() uses
 * no socket, so a direct call gives the same text. send() is the client end, and takes the
 * server's close as the end of the answer.
 */
#include "ControlSocket.h"

#include "SimulatedDevice.h"
#include "Simulator.h"

#include <QFile>
#include <QStringList>

#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace devicesim {
namespace {

// Server and client both build their address here, so they accept the same paths. The test is >=
// to leave room for a closing zero: with the 108 bytes of sun_path on Linux, a path of 107 bytes
// fits and one of 108 is refused.
bool fillAddress(const QString &path, sockaddr_un &address)
{
    const QByteArray bytes = QFile::encodeName(path);
    if (bytes.isEmpty() || bytes.size() >= int(sizeof(address.sun_path)))
        return false;
    // Zeroing the struct supplies the closing zero, which std::copy does not write.
    address = {};
    address.sun_family = AF_UNIX;
    std::copy(bytes.cbegin(), bytes.cend(), address.sun_path);
    return true;
}

// Reads one line (up to 256 bytes) or until the peer stops writing.
QByteArray readLine(int fd)
{
    QByteArray line;
    char c = 0;
    while (line.size() < 256) {
        pollfd waitFor{fd, POLLIN, 0};
        // The 2 seconds start again for each byte. A timeout, an error and the end of the stream
        // all return what has arrived so far.
        if (::poll(&waitFor, 1, 2000) <= 0)
            break;
        const ssize_t n = ::read(fd, &c, 1);
        if (n <= 0 || c == '\n')
            break;
        line.append(c);
    }
    return line;
}

void writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // Without MSG_NOSIGNAL, a peer that has already gone would raise SIGPIPE, which by default
        // ends the whole process.
        const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        done += n;
    }
}

} // namespace

ControlSocket::ControlSocket(Simulator &simulator, const QString &path)
    : m_simulator(simulator)
    , m_path(path)
{
    sockaddr_un address;
    if (!fillAddress(path, address))
        throw std::runtime_error("control socket path is empty or too long");
    ::unlink(address.sun_path);
    m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0)
        throw std::runtime_error("cannot make the control socket");
    // bind() makes the socket file with the rights the umask leaves, so group and others are shut
    // out from its first moment. The umask belongs to the whole process, hence its return straight
    // after bind().
    const mode_t previous = ::umask(0077);
    const int bound = ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof(address));
    ::umask(previous);
    // The destructor does not run when a constructor throws, so the listener has to be closed
    // here.
    if (bound != 0 || ::listen(m_listener, 4) != 0) {
        ::close(m_listener);
        throw std::runtime_error("cannot listen on the control socket");
    }
    // Started last, because serve() uses m_listener at once.
    m_thread = std::thread([this] { serve(); });
}

ControlSocket::~ControlSocket()
{
    // The flag comes before shutdown(), so a poll woken by it finds the loop over. The descriptor
    // is closed only after the join, since the thread uses it until then.
    m_stopping = true;
    ::shutdown(m_listener, SHUT_RDWR);
    if (m_thread.joinable())
        m_thread.join();
    ::close(m_listener);
    ::unlink(QFile::encodeName(m_path).constData());
}

void ControlSocket::serve()
{
    while (!m_stopping) {
        pollfd waitFor{m_listener, POLLIN, 0};
        // The 200 ms limit makes an idle loop look at m_stopping about five times a second.
        if (::poll(&waitFor, 1, 200) <= 0)
            continue;
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        const QString command = QString::fromUtf8(readLine(client)).trimmed();
        writeAll(client, (execute(command) + QLatin1Char('\n')).toUtf8());
        ::close(client);
    }
}

QString ControlSocket::execute(const QString &command)
{
    const QStringList words = command.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // value() gives an empty string past the end, so an empty command falls through to the error
    // answer.
    const QString verb = words.value(0);
    // "hold MS REQUEST": every device holds its answer to the next such request (which may hold
    // spaces: "READ_DIR /DCIM") for MS milliseconds, then answers at its usual speed. "hold"
    // alone: what each device held, or that its hold has not fired yet.
    if (verb == QLatin1String("hold") && words.size() == 1) {
        QStringList lines;
        for (SimulatedDevice *device : m_simulator.devices())
            lines << device->udid() + QStringLiteral(": ") + device->controls().holdReport();
        // The size is taken before this line is added, so it counts devices only.
        lines << QStringLiteral("ok %1").arg(lines.size());
        return lines.join(QLatin1Char('\n'));
    }
    if (verb == QLatin1String("hold")) {
        bool isNumber = false;
        const int ms = words.value(1).toInt(&isNumber);
        if (!isNumber || ms < 0 || words.size() < 3)
            return QStringLiteral("error: hold takes milliseconds and a request, as in: hold 6000 READ_DIR /DCIM");
        // Puts back the spaces the split took out: "hold 6000 READ_DIR /DCIM" gives "READ_DIR
        // /DCIM".
        const QString request = words.mid(2).join(QLatin1Char(' '));
        int count = 0;
        for (SimulatedDevice *device : m_simulator.devices()) {
            device->controls().holdAnswer(request, std::chrono::milliseconds(ms));
            ++count;
        }
        return QStringLiteral("ok %1: the next %2 (a path with or without its leading slash) is held %3 ms; "
                              "\"hold\" alone tells what was held")
            .arg(count)
            .arg(request)
            .arg(ms);
    }
    const QString udid = words.value(1);
    const QStringList verbs{QStringLiteral("plug"), QStringLiteral("unplug"), QStringLiteral("list"), QStringLiteral("freeze"),
                            QStringLiteral("thaw")};
    if (words.size() > 2 || !verbs.contains(verb))
        return QStringLiteral("error: commands are plug [UDID], unplug [UDID], freeze [UDID], thaw [UDID], "
                              "hold MS REQUEST and list");
    QStringList lines;
    int count = 0;
    // plug and unplug count only devices whose state changes: with three devices, one of them
    // detached, "unplug" answers "ok 2" and a repeat "ok 0". freeze and thaw count each device
    // they reach, whatever its state.
    for (SimulatedDevice *device : m_simulator.devices()) {
        if (!udid.isEmpty() && device->udid() != udid)
            continue;
        if (verb == QLatin1String("list")) {
            lines << device->udid() + (device->isAttached() ? QStringLiteral(" attached") : QStringLiteral(" detached"));
            ++count;
        } else if (verb == QLatin1String("plug") && !device->isAttached()) {
            device->attach();
            ++count;
        } else if (verb == QLatin1String("unplug") && device->isAttached()) {
            device->detach();
            ++count;
        } else if (verb == QLatin1String("freeze") || verb == QLatin1String("thaw")) {
            device->controls().setFrozen(verb == QLatin1String("freeze"));
            ++count;
        }
    }
    if (!udid.isEmpty() && !m_simulator.device(udid))
        return QStringLiteral("error: no device %1").arg(udid);
    lines << QStringLiteral("ok %1").arg(count);
    return lines.join(QLatin1Char('\n'));
}

QString ControlSocket::send(const QString &path, const QString &command)
{
    sockaddr_un address;
    if (!fillAddress(path, address))
        return QStringLiteral("error: bad control socket path");
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return QStringLiteral("error: cannot make a socket");
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return QStringLiteral("error: no simulator listens on %1").arg(path);
    }
    writeAll(fd, (command + QLatin1Char('\n')).toUtf8());
    QByteArray answer;
    char buffer[512];
    // An answer may have several lines, so a newline cannot end it. A silence of 5 seconds also
    // stops the loop, and whatever came before it is returned, perhaps nothing.
    for (;;) {
        pollfd waitFor{fd, POLLIN, 0};
        if (::poll(&waitFor, 1, 5000) <= 0)
            break;
        const ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n <= 0)
            break;
        answer.append(buffer, n);
    }
    ::close(fd);
    return QString::fromUtf8(answer).trimmed();
}

} // namespace devicesim
