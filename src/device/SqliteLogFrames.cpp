/*
 * Decides from the opening bytes of a SQLite write-ahead log whether its first frame is valid.
 * logPageSize accepts or rejects the header; its result tells logFirstFrameEnd how many bytes a
 * caller must fetch and logHoldsAFrame how much to verify. Header fields are read big-endian
 * throughout, while the checksum reads its words in the order the magic number selects.
 */
#include "SqliteLogFrames.h"

#include <array>

namespace {

constexpr qint64 kLogHeader = 32;
constexpr qint64 kFrameHeader = 24;
constexpr quint32 kLogMagicLittle = 0x377f0682;
constexpr quint32 kLogMagicBig = 0x377f0683;

quint32 bigEndianAt(const QByteArray &bytes, qint64 at)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData() + at);
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

quint32 wordAt(const QByteArray &bytes, qint64 at, bool bigEndian)
{
    if (bigEndian)
        return bigEndianAt(bytes, at);
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData() + at);
    return (quint32(p[3]) << 24) | (quint32(p[2]) << 16) | (quint32(p[1]) << 8) | quint32(p[0]);
}

// The log's running checksum over [from, from + length), in pairs of 32-bit words.
std::array<quint32, 2> checksum(const QByteArray &bytes, qint64 from, qint64 length, bool bigEndian, std::array<quint32, 2> sum)
{
    // Each half feeds the other, and the sums wrap at 32 bits as the format expects. For the words
    // 1 and 2 from {0, 0}, sum[0] becomes 1 and sum[1] becomes 3.
    for (qint64 i = from; i + 8 <= from + length; i += 8) {
        sum[0] += wordAt(bytes, i, bigEndian) + sum[1];
        sum[1] += wordAt(bytes, i + 4, bigEndian) + sum[0];
    }
    return sum;
}

// The page size a log header names, or 0 when the header is not a log's.
qint64 logPageSize(const QByteArray &header)
{
    if (header.size() < kLogHeader)
        return 0;
    const quint32 magic = bigEndianAt(header, 0);
    if (magic != kLogMagicLittle && magic != kLogMagicBig)
        return 0;
    const qint64 pageSize = bigEndianAt(header, 8);
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        return 0;
    return pageSize;
}

}   // namespace

qint64 logFirstFrameEnd(const QByteArray &header)
{
    const qint64 pageSize = logPageSize(header);
    // A 4096-byte page gives 32 + 24 + 4096 = 4152.
    return pageSize ? kLogHeader + kFrameHeader + pageSize : kLogHeader;
}

bool logHoldsAFrame(const QByteArray &head)
{
    const qint64 pageSize = logPageSize(head);
    if (!pageSize || head.size() < kLogHeader + kFrameHeader + pageSize)
        return false;
    const bool bigEndian = bigEndianAt(head, 0) == kLogMagicBig;
    const std::array<quint32, 2> header = checksum(head, 0, 24, bigEndian, {0, 0});
    if (header[0] != bigEndianAt(head, 24) || header[1] != bigEndianAt(head, 28))
        return false;   // not a header SQLite wrote whole
    const qint64 frame = kLogHeader;
    if (bigEndianAt(head, frame) == 0)
        return false;   // no page number
    if (bigEndianAt(head, frame + 8) != bigEndianAt(head, 16) || bigEndianAt(head, frame + 12) != bigEndianAt(head, 20))
        return false;   // a frame of an earlier generation of the log
    // Seeded with the header's checksum, the sum covers the first 8 bytes of the frame header and
    // then the page; the salts and stored sums between them are left out.
    std::array<quint32, 2> sum = checksum(head, frame, 8, bigEndian, header);
    sum = checksum(head, frame + kFrameHeader, pageSize, bigEndian, sum);
    return sum[0] == bigEndianAt(head, frame + 16) && sum[1] == bigEndianAt(head, frame + 20);
}
