#pragma once
// Pictures whose thumbnails are worth a look of their own, with the colours a thumbnail of each
// shows: a camera's full-size photo, too large to decode whole within a decode's memory limit,
// and a picture with see-through pixels, which a JPEG cannot hold.
#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>

#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>

namespace thumbnailpictures {

struct Case {
    const char *name;
    const char *extension;
    std::function<QByteArray()> make;
    QColor left, right, corner;   // the picture's left and right halves, and its corner
};

inline void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

inline QByteArray encoded(const QImage &image, const char *format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, format, quality) ? bytes : QByteArray();
}

// A camera's 50-megapixel baseline JPEG: left half red, right half blue.
inline QByteArray cameraPhoto()
{
    QImage image(8660, 5774, QImage::Format_RGB888);
    image.fill(Qt::blue);
    QPainter(&image).fillRect(0, 0, image.width() / 2, image.height(), Qt::red);
    return encoded(image, "JPEG", 40);
}

// A red and a blue square on a see-through field.
inline QByteArray seeThroughPng()
{
    QImage image(120, 80, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(10, 10, 40, 60, Qt::red);
    painter.fillRect(70, 10, 40, 60, Qt::blue);
    painter.end();
    return encoded(image, "PNG");
}

inline bool near(QColor seen, QColor wanted)
{
    return std::abs(seen.red() - wanted.red()) < 60 && std::abs(seen.green() - wanted.green()) < 60
        && std::abs(seen.blue() - wanted.blue()) < 60;
}

inline const Case kCamera50MP{"Camera50MP", "jpg", cameraPhoto, Qt::red, Qt::blue, Qt::red};
inline const Case kSeeThroughPng{"SeeThroughPng", "png", seeThroughPng, Qt::red, Qt::blue, Qt::white};

inline std::string caseName(const Case &c) { return c.name; }
inline QString fileName(const Case &c) { return QString::fromLatin1(c.name) + u'.' + QString::fromLatin1(c.extension); }

} // namespace thumbnailpictures
