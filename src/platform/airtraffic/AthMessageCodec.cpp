/*
 * Converts between message maps and length-prefixed frames. encode() keeps no state; for
 * receiving, append() collects bytes in buffer_ and takeMessage() is called repeatedly until it
 * returns NeedMore. A bad length leaves no way to find the next frame, so the reader ends the
 * connection on Malformed.
 */
#include "AthMessageCodec.h"

#include "PropertyList.h"

#include <QtEndian>

QByteArray AthMessageCodec::encode(const QVariantMap &message)
{
    const QByteArray payload = PropertyList::toData(message, PropertyList::Format::Binary);
    if (payload.isEmpty() || quint64(payload.size()) > MaxPayloadSize)
        return {};
    QByteArray frame(4, Qt::Uninitialized);
    qToLittleEndian<quint32>(quint32(payload.size()), frame.data());
    frame += payload;
    return frame;
}

void AthMessageCodec::append(const char *data, qint64 size)
{
    buffer_.append(data, size);
}

AthMessageCodec::Next AthMessageCodec::takeMessage(QVariantMap *message, QString *error)
{
    if (buffer_.size() < 4)
        return Next::NeedMore;
    const quint32 length = qFromLittleEndian<quint32>(buffer_.constData());
    if (length == 0 || length > MaxPayloadSize) {
        if (error)
            *error = QStringLiteral("frame length %1 out of range").arg(length);
        return Next::Malformed;
    }
    // A payload of 300 bytes is announced as 2C 01 00 00 and needs 304 buffered bytes; until then
    // nothing is consumed.
    if (quint64(buffer_.size()) < 4ull + length)
        return Next::NeedMore;
    const QByteArray payload = buffer_.mid(4, qsizetype(length));
    // Removed before parsing, so an undecodable payload doesn't stay at the front of the buffer.
    buffer_.remove(0, qsizetype(4 + length));
    QString parseError;
    const std::optional<QVariant> value = PropertyList::fromData(payload, &parseError);
    if (!value || value->typeId() != QMetaType::QVariantMap) {
        if (error)
            *error = value ? QStringLiteral("message is not a dictionary")
                           : QStringLiteral("undecodable property list: %1").arg(parseError);
        return Next::Malformed;
    }
    *message = value->toMap();
    return Next::Message;
}
