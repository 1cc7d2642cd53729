#pragma once

#include <QString>

#include <atomic>
#include <thread>

namespace devicesim {

class Simulator;

// A Unix socket through which a running simulator is told to unplug or plug its devices, one
// command line per connection, answered with one line:
//   "unplug [UDID]"  detaches every attached device (or the one)   -> "ok N"
//   "plug [UDID]"    attaches every detached device (or the one)   -> "ok N"
//   "list"           one "UDID attached|detached" per device, then "ok N"
//   "freeze [UDID]", "thaw [UDID]"  the device stops answering, or answers again -> "ok N"
//   "hold MS REQUEST" every device holds its next answer to REQUEST MS ms         -> "ok N: ..."
//   "hold"           one "UDID: held REQUEST for MS ms" (or "... not fired yet") per device, "ok N"
// Anything else answers "error ...". Only the socket's owner may connect (mode 0600).
class ControlSocket
{
public:
    // Listens on path (a stale socket there is replaced). Throws std::runtime_error when the
    // socket cannot be made.
    ControlSocket(Simulator &simulator, const QString &path);
    ~ControlSocket();
    ControlSocket(const ControlSocket &) = delete;
    ControlSocket &operator=(const ControlSocket &) = delete;

    // Runs one command (the same as over the socket) and returns the answer.
    QString execute(const QString &command);

    // The client side: sends one command to the socket at path and returns the answer, or an
    // "error ..." line when nothing listens there.
    static QString send(const QString &path, const QString &command);

private:
    void serve();

    Simulator &m_simulator;
    QString m_path;
    int m_listener = -1;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

} // namespace devicesim
