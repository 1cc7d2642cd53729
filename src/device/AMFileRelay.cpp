/*
 * Sends one request for file sets and, when the reply carries no error, copies the raw bytes that
 * follow into the output. The connection carries property lists only up to that reply, so
 * getFileSets has to read it before slurpInto starts.
 */
#include "AMFileRelay.h"

#include <QIODevice>

std::unique_ptr<AMFileRelay> AMFileRelay::initWithAMDevice(AMDevice &device)
{
    std::unique_ptr<ServiceByteStream> stream = openServiceStream(QString::fromLatin1(kServiceName), device, false);
    return stream ? std::make_unique<AMFileRelay>(std::move(stream)) : nullptr;
}

AMFileRelay::AMFileRelay(std::unique_ptr<ServiceByteStream> stream)
    : AMService(std::move(stream), false)
{
}

bool AMFileRelay::getFileSets(const QStringList &sets, QIODevice *output)
{
    if (used_) {
        setLastError(QStringLiteral("AlreadyUsed"));
        return false;
    }
    // Set before sending, so a failed attempt uses up the client too.
    used_ = true;
    if (!sendXMLRequest(QVariantMap{{QStringLiteral("Sources"), sets}}))
        return false;
    const std::optional<QVariant> reply = readXMLReply();
    if (!reply)
        return false;
    const QVariantMap answer = reply->toMap();
    if (answer.contains(QStringLiteral("Error"))) {
        setLastError(answer.value(QStringLiteral("Error")).toString());
        return false;
    }
    return slurpInto(output);
}

bool AMFileRelay::slurpInto(QIODevice *output)
{
    if (!output)
        return false;
    // Only a device opened here is closed here; one that the caller had open stays open on success
    // and on failure.
    const bool openHere = !output->isOpen();
    if (openHere && !output->open(QIODevice::WriteOnly)) {
        setLastError(output->errorString());
        return false;
    }
    bool ok = false;
    char buffer[kReadSize];
    for (;;) {
        const qint64 n = receiveSome(buffer, kReadSize, kSilenceLimitMs);
        // Zero bytes mean that the device ended the stream, which is the one successful way out of
        // the loop.
        if (n == 0) {
            setLastError({});
            ok = true;
            break;
        }
        if (n < 0) {
            setLastError(n == ServiceByteStream::kTimedOut ? QStringLiteral("The device sent nothing for too long")
                                                           : QStringLiteral("Read from the device failed"));
            break;
        }
        const qint64 written = output->write(buffer, n);
        // A partial write ends the copy, as does a result of -1.
        if (written != n) {
            setLastError(QStringLiteral("File truncated on write, nr=%1 nw=%2").arg(n).arg(written));
            break;
        }
    }
    if (openHere)
        output->close();
    return ok;
}
