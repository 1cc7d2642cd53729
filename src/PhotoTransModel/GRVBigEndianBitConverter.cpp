/*
 * Reverses byte runs, either a checked slice or a whole array when the host is little-endian.
 */
#include "GRVBigEndianBitConverter.h"

#include <QtEndian>

#include <algorithm>

bool GRVBigEndianBitConverter::isLitte_Endian()
{
    return QSysInfo::ByteOrder == QSysInfo::LittleEndian;
}

std::optional<QByteArray> GRVBigEndianBitConverter::reverseBytes(const QByteArray &bytes, int offset, int count)
{
    // The sum is widened to qsizetype first, so a large offset plus count cannot overflow int and
    // pass the check.
    if (count <= 0 || offset < 0 || qsizetype(offset) + count > bytes.size())
        return std::nullopt;
    QByteArray out = bytes.mid(offset, count);
    std::reverse(out.begin(), out.end());
    return out;
}

QByteArray GRVBigEndianBitConverter::bigEndianBytes(const QByteArray &bytes)
{
    QByteArray out = bytes;
    if (isLitte_Endian())
        std::reverse(out.begin(), out.end());
    return out;
}
