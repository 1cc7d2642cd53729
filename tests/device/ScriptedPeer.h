#pragma once

#include "PropertyList.h"
#include "ServiceByteStream.h"

#include <QByteArray>
#include <QVariant>
#include <QtEndian>

#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

// One end of a socket pair as a service byte stream whose reads give up after a time
// limit, as a device connection does.
class TimedSocketStream final : public ServiceByteStream {
public:
    TimedSocketStream(int fd, int timeoutMs) : fd_(fd), timeoutMs_(timeoutMs) {}
    ~TimedSocketStream() override { ::close(fd_); }
    qint64 send(const char *data, qint64 size) override { return ::send(fd_, data, size_t(size), MSG_NOSIGNAL); }
    qint64 receive(char *data, qint64 size) override
    {
        const qint64 n = receiveWithin(data, size, timeoutMs_);
        return n == kTimedOut ? -1 : n;
    }
    qint64 receiveWithin(char *data, qint64 size, int timeoutMs) override
    {
        pollfd p{fd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, timeoutMs);
        if (ready == 0)
            return kTimedOut;
        if (ready < 0)
            return -1;
        return ::recv(fd_, data, size_t(size), 0);
    }
    qint64 sendWithin(const char *data, qint64 size, int timeoutMs) override
    {
        pollfd p{fd_, POLLOUT, 0};
        const int ready = ::poll(&p, 1, timeoutMs);
        if (ready == 0)
            return kTimedOut;
        if (ready < 0)
            return -1;
        return ::send(fd_, data, size_t(size), MSG_NOSIGNAL | MSG_DONTWAIT);
    }

private:
    int fd_;
    int timeoutMs_;
};

// The device's end of a scripted exchange: a script runs on its own thread against the
// peer socket, reading what the client sends and answering with canned replies.
class ScriptedPeer {
public:
    using Script = std::function<void(ScriptedPeer &)>;

    explicit ScriptedPeer(int clientTimeoutMs = 500)
    {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0) {
            client_ = fds[0];
            peer_ = fds[1];
        }
        clientTimeoutMs_ = clientTimeoutMs;
    }
    ~ScriptedPeer()
    {
        finish();
        if (client_ >= 0)
            ::close(client_);
    }
    ScriptedPeer(const ScriptedPeer &) = delete;
    ScriptedPeer &operator=(const ScriptedPeer &) = delete;

    // The client's stream (once).
    std::unique_ptr<ServiceByteStream> takeStream()
    {
        return std::make_unique<TimedSocketStream>(std::exchange(client_, -1), clientTimeoutMs_);
    }
    void run(Script script)
    {
        thread_ = std::thread([this, script = std::move(script)] {
            script(*this);
        });
    }
    // Waits for the script, then closes the device's end.
    void finish()
    {
        if (thread_.joinable())
            thread_.join();
        closePeer();
    }
    void closePeer()
    {
        if (peer_ >= 0)
            ::close(std::exchange(peer_, -1));
    }

    // --- for scripts
    bool sendRaw(const QByteArray &bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(peer_, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }
    std::optional<QByteArray> readRaw(qsizetype size)
    {
        QByteArray out(size, Qt::Uninitialized);
        qsizetype done = 0;
        while (done < size) {
            pollfd p{peer_, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0)
                return std::nullopt;
            const ssize_t n = ::recv(peer_, out.data() + done, size_t(size - done), 0);
            if (n <= 0)
                return std::nullopt;
            done += n;
        }
        return out;
    }
    // Waits until the client has read everything sent to it (or a minute passed).
    bool waitUntilRead()
    {
        for (int i = 0; i < 12000; ++i) {
            int unread = 0;
            if (::ioctl(peer_, SIOCOUTQ, &unread) != 0 || unread == 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));   // polling interval
        }
        return false;
    }
    static QByteArray bigEndian32(quint32 value)
    {
        QByteArray bytes(4, Qt::Uninitialized);
        qToBigEndian<quint32>(value, bytes.data());
        return bytes;
    }
    std::optional<quint32> readBigEndian32()
    {
        const std::optional<QByteArray> bytes = readRaw(4);
        if (!bytes)
            return std::nullopt;
        return qFromBigEndian<quint32>(bytes->constData());
    }
    bool sendPlist(const QVariant &value, PropertyList::Format format = PropertyList::Format::Binary)
    {
        const QByteArray payload = PropertyList::toData(value, format);
        return sendRaw(bigEndian32(quint32(payload.size())) + payload);
    }
    std::optional<QVariant> readPlist()
    {
        const std::optional<quint32> length = readBigEndian32();
        if (!length)
            return std::nullopt;
        const std::optional<QByteArray> payload = readRaw(*length);
        if (!payload)
            return std::nullopt;
        return PropertyList::fromData(*payload);
    }
    // A device-link version announcement and, when the client answers, "DeviceReady".
    bool announceVersion(qlonglong major, qlonglong minor)
    {
        if (!sendPlist(QVariantList{QStringLiteral("DLMessageVersionExchange"), major, minor}))
            return false;
        const std::optional<QVariant> answer = readPlist();
        if (!answer)
            return false;
        answers.push_back(*answer);
        return sendPlist(QVariantList{QStringLiteral("DLMessageDeviceReady")});
    }

    // What the script read from the client, for the test to check after finish().
    QVariantList answers;

private:
    int client_ = -1;
    int peer_ = -1;
    int clientTimeoutMs_ = 500;
    std::thread thread_;
};
