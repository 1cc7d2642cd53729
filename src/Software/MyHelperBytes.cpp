// The hex and byte family of MyHelper.
#include "MyHelper.h"

#include "ExtendTool.h"
#include "SoftwareLogging.h"

bool MyHelper::stringIsNilOrEmpty(const QString &text)
{
    return text.isEmpty();
}

QString MyHelper::NSDatatoNSString(const QByteArray &data)
{
    return QString::fromLatin1(data.toHex());
}

QByteArray MyHelper::My16NSStringToNSData(const QString &hex)
{
    return ExtendTool::hexToBytes(hex);
}

// Keeps the low 32 bits and writes them most significant byte first, so 258 gives 00 00 01 02 and
// -1 gives ff ff ff ff. Bits above the 32nd are dropped without notice.
QByteArray MyHelper::intToBytes(qint64 value)
{
    const quint32 low = quint32(quint64(value) & 0xffffffffu);
    QByteArray bytes(4, '\0');
    bytes[0] = char(low >> 24);
    bytes[1] = char(low >> 16);
    bytes[2] = char(low >> 8);
    bytes[3] = char(low);
    return bytes;
}

// With 20 or more characters the text is cut into groups of 8, 4, 4, 4 and the rest. With 10 or
// fewer it overwrites the tail of the zero template, so "1f" ends the last group as 1F. Lengths 11
// to 19 give nothing. The characters are not checked to be hex digits.
std::optional<QString> MyHelper::createPhotoUUID(const QString &hex)
{
    static const QString templ = QStringLiteral("00000000-0000-0000-0000-000000000000");
    const qsizetype n = hex.size();
    if (n >= 20) {
        return (hex.left(8) + QLatin1Char('-') + hex.mid(8, 4) + QLatin1Char('-') + hex.mid(12, 4)
                + QLatin1Char('-') + hex.mid(16, 4) + QLatin1Char('-') + hex.mid(20))
            .toUpper();
    }
    if (n < 11)
        return (templ.left(templ.size() - n) + hex).toUpper();
    qCWarning(lcSoftware) << "cannot make a photo identifier of" << n << "characters:" << hex;
    return std::nullopt;
}
