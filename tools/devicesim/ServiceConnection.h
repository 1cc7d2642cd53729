#pragma once

#include "PlistValue.h"

#include <QString>

#include <cstddef>
#include <memory>

typedef struct ssl_ctx_st SSL_CTX;

namespace devicesim {

class Simulator;
class SimulatedDevice;
class TlsChannel;

// One client connection to a device port (lockdownd or a started service), after
// usbmuxd turned it into a tunnel. Gives the service its socket, its device, the
// length-prefixed plist framing most services use, the throttle and the request log.
class ServiceConnection
{
public:
    ServiceConnection(Simulator &simulator, SimulatedDevice &device, int socket, QString serviceName);
    ~ServiceConnection();
    ServiceConnection(const ServiceConnection &) = delete;
    ServiceConnection &operator=(const ServiceConnection &) = delete;

    [[nodiscard]] Simulator &simulator() { return simulator_; }
    [[nodiscard]] SimulatedDevice &device() { return device_; }
    [[nodiscard]] int socket() const { return socket_; }
    [[nodiscard]] const QString &serviceName() const { return serviceName_; }

    // Framing: a 4-byte big-endian length, then an XML or binary plist. False when the
    // connection ended, or the frame was longer than maxLength or not a plist.
    [[nodiscard]] bool receivePlist(PlistPtr &plist, quint32 maxLength = 16u << 20);
    // Sends node as an XML plist with the same framing.
    [[nodiscard]] bool sendPlist(plist_t node);
    // The reply that freezes the device still goes out: the device froze as it answered, so that
    // a host hurrying on to the service it asked for already meets a frozen device.
    [[nodiscard]] bool sendPlistThroughFreeze(plist_t node);

    // Random bytes that never start a well-formed reply (for malformed-reply faults).
    [[nodiscard]] static QByteArray randomBytes(qsizetype size);

    // Through TLS while it is on.
    [[nodiscard]] bool readExact(void *buffer, std::size_t length);
    [[nodiscard]] bool writeAll(const void *buffer, std::size_t length);

    // Turns the connection to TLS as the server (the handshake runs now); false when the
    // handshake failed, after which the connection is of no use.
    [[nodiscard]] bool startTls(SSL_CTX *context);
    // Back to plain text, when the host has left TLS (see TlsChannel::takeCloseNotify).
    void endTls();
    [[nodiscard]] bool isTlsOn() const { return tls_ != nullptr; }
    // Takes in whatever the host sends and answers nothing, until the connection ends.
    void takeInUntilClosed();
    // Ends the connection (the thread serving it sees EOF).
    void close();

    // The device throttle: the per-request latency when `request`, plus the time
    // `bytes` take at the throttled rate on the device's link, after the bytes of its other
    // connections already on it. False when the simulator is stopping.
    [[nodiscard]] bool applyThrottle(qint64 bytes, bool request);
    // Holds the answer to this request when the device was told to (DeviceControls::holdAnswer).
    // False when the simulator is stopping.
    [[nodiscard]] bool holdIfAsked(const QString &request);
    // Waits, as a busy device does; false when the simulator is stopping meanwhile.
    [[nodiscard]] bool pause(std::chrono::milliseconds duration);

    // One request-log line, prefixed with the device and the service.
    void log(const QString &text);
    // Whether log() records anything (to skip building lines for bulk requests).
    [[nodiscard]] bool isLogging() const;

private:
    Simulator &simulator_;
    SimulatedDevice &device_;
    int socket_;
    QString serviceName_;
    QString logPrefix_;
    std::unique_ptr<TlsChannel> tls_;
    bool throughFreeze_ = false;
};

} // namespace devicesim
