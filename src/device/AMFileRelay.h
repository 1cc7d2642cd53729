#pragma once

#include "AMService.h"

#include <QStringList>

#include <memory>

class AMDevice;
class QIODevice;

// The device's file relay: one request for named file sets, answered by a raw stream (a
// compressed archive) that is copied into an output device. A client serves one request.
class AMFileRelay : public AMService
{
public:
    static constexpr const char *kServiceName = "com.apple.mobile.file_relay";
    static constexpr qint64 kReadSize = 1024;
    // Longest silence of the device inside the stream.
    static constexpr int kSilenceLimitMs = 60000;

    static std::unique_ptr<AMFileRelay> initWithAMDevice(AMDevice &device);
    explicit AMFileRelay(std::unique_ptr<ServiceByteStream> stream);

    bool used() const { return used_; }

    // True when the whole stream reached the output; the reason is in lasterror() when not
    // ("AlreadyUsed" for a second request, the device's error text, or the failed copy).
    [[nodiscard]] bool getFileSets(const QStringList &sets, QIODevice *output);
    [[nodiscard]] bool getFileSet(const QString &set, QIODevice *output) { return getFileSets({set}, output); }
    // Copies the connection's bytes to output until the device ends the stream.
    [[nodiscard]] bool slurpInto(QIODevice *output);

private:
    bool used_ = false;
};
