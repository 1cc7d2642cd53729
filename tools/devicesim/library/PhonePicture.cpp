/*
 * Draws an invented landscape from a seed, stamps a date on it, adds grain and encodes the result
 * as a full-size JPEG and a thumbnail. phonePictureFiles() looks in the cache folder first and
 * calls phonePicture() only when one of the two files is absent or empty. One random generator
 * runs through the whole drawing, so the number and order of its draws are part of the picture: a
 * change there alters everything drawn later and calls for a new kDrawingVersion.
 */
#include "PhonePicture.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSaveFile>

#include <random>

namespace photolibgen {

namespace {

// Part of the cache key, so changing it leads to new cache files without touching kDrawingVersion.
constexpr int kOriginalQuality = 92;
constexpr int kThumbnailQuality = 85;
// Bumped whenever the drawing changes, so that cached pictures of an older drawing are not used.
constexpr int kDrawingVersion = 2;

QColor hueColour(std::mt19937 &rng, int saturation, int value)
{
    return QColor::fromHsv(int(rng() % 360), saturation, value);
}

// The seven segments (a..g) of each digit, as a bit mask.
constexpr quint8 kSegments[10] = {0x3f, 0x06, 0x5b, 0x4f, 0x66, 0x6d, 0x7d, 0x07, 0x7f, 0x6f};

// One character of the stamp at (x, y), h high (measured only when p is null); returns its advance.
qreal drawStampCharacter(QPainter *p, QChar c, qreal x, qreal y, qreal h)
{
    // Sizes follow from h, so measuring and drawing agree: a digit advances 0.5h + 0.165h =
    // 0.665h, a dash 0.465h, a space 0.4h and a colon 0.275h.
    const qreal w = h * 0.5;
    const qreal t = h * 0.11;   // segment thickness
    if (c == u' ')
        return w * 0.8;
    if (c == u':') {
        if (p) {
            p->drawEllipse(QRectF(x, y + h * 0.25, t, t));
            p->drawEllipse(QRectF(x, y + h * 0.65, t, t));
        }
        return t * 2.5;
    }
    if (c == u'-') {
        if (p)
            p->drawRect(QRectF(x, y + (h - t) / 2, w * 0.6, t));
        return w * 0.6 + t * 1.5;
    }
    if (!c.isDigit() || !p)
        return c.isDigit() ? w + t * 1.5 : w;
    // Bit s of the mask switches segments[s] on, so this list has to stay in the order a to g.
    const quint8 mask = kSegments[c.digitValue()];
    const QRectF segments[7] = {
        {x + t, y, w - 2 * t, t},                         // a: top
        {x + w - t, y + t, t, h / 2 - 1.5 * t},          // b: top right
        {x + w - t, y + h / 2 + t / 2, t, h / 2 - 1.5 * t},  // c: bottom right
        {x + t, y + h - t, w - 2 * t, t},                 // d: bottom
        {x, y + h / 2 + t / 2, t, h / 2 - 1.5 * t},      // e: bottom left
        {x, y + t, t, h / 2 - 1.5 * t},                  // f: top left
        {x + t, y + (h - t) / 2, w - 2 * t, t},           // g: middle
    };
    for (int s = 0; s < 7; ++s)
        if (mask & (1 << s))
            p->drawRect(segments[s]);
    return w + t * 1.5;
}

void drawStamp(QPainter &p, const QString &text, const QRectF &area)
{
    // The text is measured first because it is set flush right. A stamp such as "2015-06-01 08:00"
    // has 12 digits, two dashes, a space and a colon, which makes 9.585 times its height.
    const qreal h = area.height();
    qreal width = 0;
    for (const QChar c : text)
        width += drawStampCharacter(nullptr, c, 0, 0, h);
    qreal x = area.right() - width;
    p.save();
    p.setPen(Qt::NoPen);
    // A dark shadow first, then the orange of old film cameras' stamps.
    for (const auto &[offset, colour] : {std::pair{h * 0.06, QColor(40, 20, 0, 160)}, std::pair{0.0, QColor(255, 150, 40)}}) {
        p.setBrush(colour);
        qreal cx = x + offset;
        for (const QChar c : text)
            cx += drawStampCharacter(&p, c, cx, area.top() + offset, h);
    }
    p.restore();
}

// Adds the same offset, from -6 to 6, to the three channels of a pixel, which changes its
// brightness and hardly its hue. The state is forced odd because a xorshift that starts at zero
// stays at zero.
void addGrain(QImage &image, std::mt19937 &rng)
{
    // A small xorshift per line: grain costs little even on twelve million pixels.
    quint32 state = rng() | 1u;
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const int n = int(state % 13) - 6;
            const QRgb c = line[x];
            line[x] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255),
                           std::clamp(qBlue(c) + n, 0, 255));
        }
    }
}

// Returns an empty array when the JPEG cannot be written; phonePictureFiles() takes that as
// failure.
QByteArray encode(const QImage &image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPEG", quality))
        return {};
    return bytes;
}

// An empty file counts as absent, so the picture is drawn again instead of being returned without
// content.
std::optional<QByteArray> readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

// Failure is ignored on purpose: the caller already holds the bytes, and the next run merely draws
// them again. Without commit() QSaveFile leaves the target path as it was.
void keep(const QString &path, const QByteArray &bytes)
{
    // Whole or not at all: another run may be reading the cache at the same time.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
        file.commit();
}

} // namespace

QImage phonePicture(int width, int height, quint32 seed, const QDateTime &taken)
{
    if (width <= 0 || height <= 0)
        return {};
    std::mt19937 rng(seed);
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = width, h = height;
    // The horizon lies between 50 and 74 percent of the height.
    const qreal horizon = h * (0.5 + (rng() % 25) / 100.0);

    QLinearGradient sky(0, 0, 0, horizon);
    sky.setColorAt(0, hueColour(rng, 120 + int(rng() % 100), 120 + int(rng() % 80)));
    sky.setColorAt(1, hueColour(rng, 40 + int(rng() % 80), 220 + int(rng() % 35)));
    p.fillRect(QRectF(0, 0, w, horizon), sky);

    const qreal sunR = std::min(w, h) * (0.06 + (rng() % 8) / 100.0);
    const QPointF sun(w * (0.15 + (rng() % 70) / 100.0), horizon * (0.2 + (rng() % 50) / 100.0));
    QRadialGradient glow(sun, sunR * 3);
    glow.setColorAt(0, QColor(255, 240, 200, 255));
    glow.setColorAt(0.33, QColor(255, 220, 150, 200));
    glow.setColorAt(1, QColor(255, 220, 150, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(sun, sunR * 3, sunR * 3);

    // Hills: a few overlapping ridges, lighter towards the horizon.
    for (int ridge = 0; ridge < 3; ++ridge) {
        QPainterPath hill;
        hill.moveTo(0, h);
        const int steps = 6 + int(rng() % 5);
        // The first ridge stands highest, with a factor of 0.16 of the height against 0.04 for the
        // last, so later ridges cover the feet of earlier ones. The factor is scaled by a random
        // 0.5 to 1.49.
        const qreal base = horizon - h * (0.04 + 0.06 * (2 - ridge)) * ((rng() % 100) / 100.0 + 0.5);
        hill.lineTo(0, base);
        for (int i = 1; i <= steps; ++i)
            hill.lineTo(w * i / steps, base - h * 0.12 * ((rng() % 100) / 100.0));
        hill.lineTo(w, h);
        hill.closeSubpath();
        p.setBrush(hueColour(rng, 80 + 40 * ridge, 150 - 30 * ridge));
        p.drawPath(hill);
    }

    QLinearGradient ground(0, horizon, 0, h);
    ground.setColorAt(0, hueColour(rng, 140, 170));
    ground.setColorAt(1, hueColour(rng, 160, 70));
    p.setBrush(ground);
    // The ground starts 5 percent of the height below the horizon, hiding the lower part of the
    // hills. The rectangle runs past the lower edge, where the painter clips it.
    p.drawRect(QRectF(0, horizon + h * 0.05, w, h - horizon));

    // Things in the scene: circles, rounded blocks and triangles, half see-through.
    const int things = 4 + int(rng() % 5);
    for (int i = 0; i < things; ++i) {
        const qreal size = std::min(w, h) * (0.08 + (rng() % 20) / 100.0);
        const QPointF at(w * (rng() % 100) / 100.0, horizon + (h - horizon) * (rng() % 80) / 100.0 - size / 2);
        QColor colour = hueColour(rng, 150 + int(rng() % 100), 150 + int(rng() % 100));
        colour.setAlpha(170 + int(rng() % 80));
        p.setBrush(colour);
        p.setPen(QPen(colour.darker(160), std::max(2.0, size / 40)));
        // at is the centre in the three cases, so a shape covers about the same spot whichever is
        // drawn.
        switch (rng() % 3) {
        case 0: p.drawEllipse(at, size / 2, size / 2); break;
        case 1: p.drawRoundedRect(QRectF(at.x() - size / 2, at.y() - size / 3, size, size * 0.66), size / 8, size / 8); break;
        default: {
            QPolygonF triangle;
            triangle << QPointF(at.x(), at.y() - size / 2) << QPointF(at.x() + size / 2, at.y() + size / 2)
                     << QPointF(at.x() - size / 2, at.y() + size / 2);
            p.drawPolygon(triangle);
            break;
        }
        }
    }

    // A 4032 x 3024 picture gets a stamp about 137 pixels high; tiny pictures keep at least 8.
    const qreal stampHeight = std::max(8.0, std::min(w, h) / 22);
    drawStamp(p, taken.toString(QStringLiteral("yyyy-MM-dd HH:mm")),
              QRectF(0, h - stampHeight * 2.2, w - stampHeight * 1.5, stampHeight));
    // The painter has to let go of the image before addGrain() changes its pixels directly. The
    // grain comes last so that it lies over the stamp too.
    p.end();
    addGrain(image, rng);
    return image;
}

std::optional<PhonePictureFiles> phonePictureFiles(int width, int height, quint32 seed, const QDateTime &taken,
                                                   const QString &cacheFolder)
{
    QString originalPath, thumbnailPath;
    if (!cacheFolder.isEmpty()) {
        // The date goes into the key to the minute, just as the stamp shows it, so two times
        // within one minute share their files.
        const QByteArray key = QByteArray::number(kDrawingVersion) + '|' + QByteArray::number(width) + 'x'
            + QByteArray::number(height) + '|' + QByteArray::number(seed) + '|'
            + taken.toString(QStringLiteral("yyyy-MM-dd HH:mm")).toLatin1() + '|' + QByteArray::number(kOriginalQuality) + '|'
            + QByteArray::number(kPhoneThumbnailSide);
        const QString name = QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex());
        originalPath = QDir(cacheFolder).filePath(name + QStringLiteral(".jpg"));
        thumbnailPath = QDir(cacheFolder).filePath(name + QStringLiteral("-thumb.jpg"));
        std::optional<QByteArray> original = readAll(originalPath);
        std::optional<QByteArray> thumbnail = readAll(thumbnailPath);
        // Both files are needed; if one is absent, both are made again and stored.
        if (original && thumbnail)
            return PhonePictureFiles{std::move(*original), std::move(*thumbnail)};
    }
    const QImage picture = phonePicture(width, height, seed, taken);
    if (picture.isNull())
        return std::nullopt;
    // The thumbnail is scaled from the drawing in memory and not from the encoded original. A 4032
    // x 3024 picture becomes 320 x 240.
    PhonePictureFiles files{encode(picture, kOriginalQuality),
                            encode(picture.scaled(kPhoneThumbnailSide, kPhoneThumbnailSide, Qt::KeepAspectRatio,
                                                  Qt::SmoothTransformation),
                                   kThumbnailQuality)};
    if (files.original.isEmpty() || files.thumbnail.isEmpty())
        return std::nullopt;
    // A cache folder that cannot be made is no error; the files are returned all the same.
    if (!cacheFolder.isEmpty() && QDir().mkpath(cacheFolder)) {
        keep(originalPath, files.original);
        keep(thumbnailPath, files.thumbnail);
    }
    return files;
}

} // namespace photolibgen
