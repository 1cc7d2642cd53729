#pragma once
// A camera-like JPEG and the ways its file comes to a program damaged: cut short, zeros after its
// header, a picture of another format under its name, a whole picture of other dimensions.
#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>

#include <functional>
#include <ostream>
#include <vector>

namespace damagedpictures {

inline QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 90);
    return bytes;
}

// A picture of noise (its file tens of KiB even at this size, as a photo's is many times its
// header), the same for the same seed.
inline QImage noise(int width, int height, quint32 seed = 7)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb(int(random.bounded(256)), int(random.bounded(256)), (x + y) % 256);
    }
    return image;
}

inline QByteArray jpeg(int width, int height, quint32 seed = 7)
{
    return encoded(noise(width, height, seed), "JPEG");
}

// The first `percent` hundredths of the file.
inline QByteArray cut(const QByteArray &whole, int percent)
{
    return whole.left(whole.size() * percent / 100);
}

// The file's first 4 KiB, then zeros to its full length (a copy whose data never came).
inline QByteArray zeroFilledAfterHeader(const QByteArray &whole)
{
    QByteArray out = whole.left(4096);
    out.append(QByteArray(whole.size() - out.size(), '\0'));
    return out;
}

// One damage done to a whole JPEG of width x height.
struct Damage {
    const char *name;
    std::function<QByteArray(const QByteArray &whole, int width, int height)> make;
};

inline void PrintTo(const Damage &d, std::ostream *os) { *os << d.name; }

inline std::vector<Damage> damages()
{
    return {
        {"CutToOnePercent", [](const QByteArray &w, int, int) { return cut(w, 1); }},
        {"CutToHalf", [](const QByteArray &w, int, int) { return cut(w, 50); }},
        {"CutToNinetyNinePercent", [](const QByteArray &w, int, int) { return cut(w, 99); }},
        {"ZeroFilledAfterItsHeader", [](const QByteArray &w, int, int) { return zeroFilledAfterHeader(w); }},
        {"PngNamedJpeg", [](const QByteArray &, int wd, int h) { return encoded(noise(wd, h), "PNG"); }},
        {"WholeJpegOfOtherDimensions", [](const QByteArray &, int wd, int h) { return jpeg(h, wd + 16); }},
    };
}

} // namespace damagedpictures
