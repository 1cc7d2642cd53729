#pragma once
// Pictures made to cost the decoder memory and time, and the process's memory while a piece
// of work runs: what the thumbnail tests of the maker and the loader share.
#include "PagesTestSupport.h"

#include <PictureDecoder.h>

#include <QFile>
#include <QImage>
#include <QtEndian>

#include <cmath>

#include <malloc.h>

namespace pagestest {

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
inline qint64 statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// The most memory the process held while `work` ran, above what it held before, in MiB.
// From the first call on, large blocks go back to the system when freed, so the peak is what
// the work held at once: glibc otherwise raises its threshold for such blocks after each free
// (up to 32 MiB) and keeps the freed ones in each thread's arena, and a test's figure would
// depend on the tests run before it.
template <typename Work> qint64 peakMiBDuring(Work &&work)
{
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)   // resets the high-water mark
        return -1;
    clear.close();
    const qint64 before = statusKiB("VmRSS:");
    work();
    return (statusKiB("VmHWM:") - before) / 1024;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryIsMeasurable = false;   // the sanitizer keeps freed memory
#else
constexpr bool kMemoryIsMeasurable = true;
#endif

// One marker segment of a JPEG: the marker byte and its body (after the length).
struct JpegSegment
{
    uchar marker = 0;
    QByteArray body;
};

inline QByteArray jpegSegment(uchar marker, const QByteArray &body)
{
    QByteArray out(4, Qt::Uninitialized);
    out[0] = char(0xFF);
    out[1] = char(marker);
    qToBigEndian(quint16(body.size() + 2), out.data() + 2);
    return out + body;
}

// The segments of a one-scan JPEG up to its scan header, and its entropy-coded data.
inline std::vector<JpegSegment> jpegSegments(const QByteArray &jpeg, QByteArray *scanData)
{
    std::vector<JpegSegment> out;
    qsizetype at = 2;
    while (at + 4 <= jpeg.size()) {
        const uchar marker = uchar(jpeg.at(at + 1));
        const int length = qFromBigEndian<quint16>(jpeg.constData() + at + 2);
        out.push_back({marker, jpeg.mid(at + 4, length - 2)});
        at += 2 + length;
        if (marker == 0xDA) {
            *scanData = jpeg.mid(at, jpeg.lastIndexOf("\xFF\xD9") - at);
            break;
        }
    }
    return out;
}

// A baseline (not progressive) colour JPEG whose three channels (Y, Cb, Cr, none subsampled)
// come in three scans of their own, as libjpeg buffers every coefficient for: each channel is
// written by Qt as a grey picture, whose one scan is exactly that channel's scan.
inline QByteArray multiScanJpeg(const QImage &picture, int channels = 3)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    QByteArray frame = QByteArray(1, char(8)) + QByteArray(4, Qt::Uninitialized) + char(3);
    qToBigEndian(quint16(rgb.height()), frame.data() + 1);
    qToBigEndian(quint16(rgb.width()), frame.data() + 3);
    QByteArray tables;
    QByteArray scans;
    for (int c = 0; c < 3; ++c) {
        frame += QByteArray(1, char(c + 1)) + char(0x11) + char(0);
        QImage plane(rgb.size(), QImage::Format_Grayscale8);
        for (int y = 0; y < rgb.height(); ++y)
            for (int x = 0; x < rgb.width(); ++x) {
                const QRgb p = rgb.pixel(x, y);
                const double r = qRed(p), g = qGreen(p), b = qBlue(p);
                const double v = c == 0 ? 0.299 * r + 0.587 * g + 0.114 * b
                    : c == 1            ? 128 - 0.168736 * r - 0.331264 * g + 0.5 * b
                                        : 128 + 0.5 * r - 0.418688 * g - 0.081312 * b;
                plane.scanLine(y)[x] = uchar(std::clamp(std::lround(v), 0L, 255L));
            }
        QByteArray data;
        for (const JpegSegment &s : jpegSegments(jpeg(plane, 90), &data)) {
            if (s.marker == 0xDB && c == 0)   // one quantisation table, the same for every channel
                tables += jpegSegment(s.marker, s.body);
            else if (s.marker == 0xC4 && c < channels)   // each scan's own code tables before it
                scans += jpegSegment(s.marker, s.body);
        }
        if (c < channels)
            scans += jpegSegment(0xDA, QByteArray("\x01", 1) + char(c + 1) + QByteArray("\x00\x00\x3F\x00", 4)) + data;
    }
    return QByteArray("\xFF\xD8", 2) + tables + jpegSegment(0xC0, frame) + scans + QByteArray("\xFF\xD9", 2);
}

// The same JPEG with its frame header declaring another size (its scans are left as they are).
inline QByteArray jpegDeclaring(QByteArray jpeg, QSize size)
{
    qsizetype at = 2;
    while (at + 9 <= jpeg.size()) {
        const uchar marker = uchar(jpeg.at(at + 1));
        if (marker >= 0xC0 && marker <= 0xC2) {
            qToBigEndian(quint16(size.height()), jpeg.data() + at + 5);
            qToBigEndian(quint16(size.width()), jpeg.data() + at + 7);
            break;
        }
        at += 2 + qFromBigEndian<quint16>(jpeg.constData() + at + 2);
    }
    return jpeg;
}

// Left half red, right half blue.
inline QImage twoColours(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::blue);
    for (int y = 0; y < size.height(); ++y)
        std::fill_n(reinterpret_cast<QRgb *>(image.scanLine(y)), size.width() / 2, qRgb(255, 0, 0));
    return image;
}

}   // namespace pagestest
