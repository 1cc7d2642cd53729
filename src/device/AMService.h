#pragma once

#include "ServiceByteStream.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

class AMDevice;

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// Base of the device service clients that speak framed messages: a 4-byte
// big-endian length, then that many bytes (an XML property list for requests;
// replies may come as XML or binary property lists).
class AMService {
public:
    // Largest reply accepted from a device; a longer announced length is refused
    // before anything is allocated.
    static constexpr quint32 kMaxReplyLength = 64u * 1024u * 1024u;

    explicit AMService(std::unique_ptr<ServiceByteStream> stream, bool isSecure = false);
    // Starts a named service on the device (inside its connect and session
    // bracket); null when the device refused it.
    static std::unique_ptr<AMService> serviceWithName(const QString &name, AMDevice &device);
    // The byte stream of a named service started on the device, plain or over the secure
    // channel; null when the device refused it. `secureOut` tells what was started.
    static std::unique_ptr<ServiceByteStream> openServiceStream(const QString &name, AMDevice &device,
                                                                bool isSecure, bool *secureOut = nullptr);
    virtual ~AMService();
    AMService(const AMService &) = delete;
    AMService &operator=(const AMService &) = delete;

    bool serviceIsOpen() const { return stream_ != nullptr; }
    bool isSecure() const { return isSecure_; }
    QString lasterror() const;

    // Ends the service connection; true when it was open or already closed.
    bool disConnectService();

    [[nodiscard]] bool sendXMLRequest(const QVariant &request);
    [[nodiscard]] std::optional<QVariant> readXMLReply();
    // Length-prefixed raw data: the number of payload bytes sent (0 on failure).
    [[nodiscard]] qint64 sendRawData(const QByteArray &data);
    [[nodiscard]] std::optional<QByteArray> receiveRawData();
    // Bare bytes without a length prefix: the number moved.
    [[nodiscard]] qint64 sendRaw(const char *data, qint64 length);
    [[nodiscard]] qint64 receiveRaw(char *data, qint64 length);

    // True once a receive found the connection closed by the device.
    bool peerClosed() const { return peerClosed_; }

protected:
    void setLastError(const QString &text);
    // From now on every read and send waits in short steps: it ends at once when the device
    // closes the connection, as soon as shouldStop() answers true, and when no byte moved for
    // `silence`. Without it a read waits the stream's own limit and a send as long as it takes.
    void setTransferBounds(std::function<bool()> shouldStop, std::chrono::milliseconds silence);
    // One receive of up to length bytes, waiting at most timeoutMs: the number received,
    // 0 when the peer closed, -1 on failure, ServiceByteStream::kTimedOut when nothing came.
    qint64 receiveSome(char *data, qint64 length, int timeoutMs);

private:
    qint64 sendAll(const char *data, qint64 length);
    qint64 receiveAll(char *data, qint64 length);
    // One step of a bounded transfer: the number moved, or -1 when the transfer ends.
    qint64 boundedStep(bool sending, const std::function<qint64(int)> &move,
                       std::chrono::steady_clock::time_point &lastMoved);
    bool sendFramed(const QByteArray &payload, const char *sizeError, const char *bodyError);
    std::optional<QByteArray> receiveFramed(bool *emptyFrame);

    std::unique_ptr<ServiceByteStream> stream_;
    bool isSecure_ = false;
    bool peerClosed_ = false;
    std::function<bool()> shouldStop_;
    std::chrono::milliseconds silence_{0};
    mutable std::mutex errorMutex_;
    QString lasterror_;
};
