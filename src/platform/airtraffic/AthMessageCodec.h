#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

// The photo-sync service's framing: a 4-byte little-endian payload length, then one binary
// property list holding a dictionary {"Command", "Session", "Params", ...}.
class AthMessageCodec {
public:
    // A frame larger than this is taken as garbage, not waited for.
    static constexpr quint32 MaxPayloadSize = 16 * 1024 * 1024;

    // The whole frame; empty when the message can't be encoded.
    static QByteArray encode(const QVariantMap &message);

    enum class Next { Message, NeedMore, Malformed };
    // Feeds received bytes; frames may arrive in any number of pieces.
    void append(const char *data, qint64 size);
    // Takes the next complete message off the buffer.
    Next takeMessage(QVariantMap *message, QString *error = nullptr);
    qint64 bufferedBytes() const { return buffer_.size(); }

private:
    QByteArray buffer_;
};
