#pragma once
#include <QByteArray>

#include <optional>

// Byte runs in big-endian order.
class GRVBigEndianBitConverter
{
public:
    GRVBigEndianBitConverter() = delete;

    static bool isLitte_Endian();
    // count bytes from offset, in reverse order; nothing when count is 0 or the range is outside the bytes.
    static std::optional<QByteArray> reverseBytes(const QByteArray &bytes, int offset, int count);
    // The bytes in big-endian order (reversed on a little-endian host).
    static QByteArray bigEndianBytes(const QByteArray &bytes);
};
