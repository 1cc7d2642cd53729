#pragma once

#include "AMService.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <memory>
#include <thread>

class AMDevice;

// The device's system-log relay: a raw stream of log messages, each ended by a zero byte,
// with stray line feeds between them. A reader thread splits the stream and hands every
// message to the listener's invokable `member(QString)` on the main thread.
// A message split across two reads is kept whole.
class AMSyslogRelay : public AMService
{
public:
    static constexpr const char *kServiceName = "com.apple.syslog_relay";
    static constexpr qint64 kReadSize = 16384;
    // A message that grows past this without its ending zero byte is dropped.
    static constexpr qsizetype kMaxMessageBytes = 1024 * 1024;

    // Null when the device refuses the service.
    static std::unique_ptr<AMSyslogRelay> initWithAMDevice(AMDevice &device, QObject *listener, const char *member);
    AMSyslogRelay(std::unique_ptr<ServiceByteStream> stream, QObject *listener, const char *member);
    ~AMSyslogRelay() override;   // stops the reader

    // Splits bytes into the messages they complete; what follows the last zero byte is
    // kept in `pending` for the next read.
    static QStringList takeMessages(QByteArray &pending, const QByteArray &bytes);

    // The reader is still running (the stream has not ended).
    bool isReading() const { return reading_.load(); }

private:
    void readLoop();
    void deliver(const QString &message);

    QPointer<QObject> listener_;
    QByteArray member_;
    // Cleared when the relay goes, so deliveries still queued for the main thread are dropped.
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
    std::atomic<bool> stop_{false};
    std::atomic<bool> reading_{true};
    std::thread reader_;
};
