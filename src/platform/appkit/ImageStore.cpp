/*
 * Turns picture names into pixmaps sized for the screen's pixel ratio. A request looks in the
 * cache first, then among inserted pictures, then in the files of each search root, and what it
 * finds goes into the cache. Placeholders are cached like real pictures, so whatever changes the
 * outcome of a lookup must also drop the cached entries, as the setters, insert and clear do.
 */
#include "ImageStore.h"

#include "AppKitLog.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

namespace {

qreal deviceRatio()
{
    return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
}

QPixmap renderSvg(const QString &path)
{
    QSvgRenderer renderer(path);
    if (!renderer.isValid()) {
        qCWarning(lcAppKit) << "cannot read SVG picture" << path;
        return {};
    }
    const QSize size = renderer.defaultSize();
    if (size.isEmpty())
        return {};
    // At ratio 2 a 24 x 24 picture is drawn into 48 x 48 pixels, so it stays sharp.
    const qreal ratio = deviceRatio();
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is changed and converted.
        QPainter painter(&image);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size) * ratio));
    }
    // Set after drawing, because the target rectangle above is already in raw pixels; set earlier,
    // the painter would scale a second time.
    image.setDevicePixelRatio(ratio);
    return QPixmap::fromImage(image);
}

QPixmap loadFile(const QString &path)
{
    // A missing file is normal here, since load() tries several candidates, so it gives no
    // warning; a file that exists but cannot be read does.
    if (!QFileInfo::exists(path))
        return {};
    if (path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive))
        return renderSvg(path);
    QPixmap pixmap(path);
    if (pixmap.isNull())
        qCWarning(lcAppKit) << "cannot read picture" << path;
    return pixmap;
}

} // namespace

ImageStore &ImageStore::shared()
{
    static ImageStore store;
    return store;
}

ImageStore::ImageStore()
    : m_roots{QStringLiteral(":/images")}
{
}

QPixmap ImageStore::named(const QString &name) const
{
    if (name.isEmpty())
        return {};
    if (const auto it = m_cache.constFind(name); it != m_cache.constEnd())
        return *it;
    QPixmap pixmap = load(name);
    if (pixmap.isNull()) {
        // This miss is not cached, so the next request for the name searches the files again.
        if (m_missing == Missing::Nothing)
            return {};
        qCDebug(lcAppKit) << "no picture named" << name << "- drawing a placeholder";
        pixmap = placeholder(name);
    }
    m_cache.insert(name, pixmap);
    return pixmap;
}

// Asks load() and not the cache, where a placeholder would look like a real picture.
bool ImageStore::contains(const QString &name) const
{
    return !name.isEmpty() && !load(name).isNull();
}

QPixmap ImageStore::load(const QString &name) const
{
    if (const auto it = m_inserted.constFind(name); it != m_inserted.constEnd())
        return *it;
    // A name is one file name: it never reaches outside the picture folders.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return {};
    const QString suffix = QFileInfo(name).suffix();
    const bool hasExtension = suffix.compare(QLatin1String("png"), Qt::CaseInsensitive) == 0
                              || suffix.compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0;
    // "icon.png" gives the stem "icon", so icon.svg is tried before icon.png. "icon.v2" has no
    // picture extension and stays whole, giving icon.v2.svg first.
    const QString stem = hasExtension ? QFileInfo(name).completeBaseName() : name;
    // All candidates are tried in one root before the next, so a PNG in the first root wins over
    // an SVG in the second.
    for (const QString &root : m_roots) {
        for (const QString &candidate : QStringList{stem + QLatin1String(".svg"), stem + QLatin1String(".png"), name}) {
            QPixmap pixmap = loadFile(root + QLatin1Char('/') + candidate);
            if (!pixmap.isNull())
                return pixmap;
        }
    }
    return {};
}

void ImageStore::setSearchRoots(const QStringList &roots)
{
    m_roots = roots;
    m_cache.clear();
}

void ImageStore::setMissingPolicy(Missing policy)
{
    m_missing = policy;
    // Placeholders cached under the old policy would otherwise still be returned.
    m_cache.clear();
}

void ImageStore::insert(const QString &name, const QPixmap &pixmap)
{
    m_inserted.insert(name, pixmap);
    m_cache.remove(name);
}

void ImageStore::clear()
{
    m_inserted.clear();
    m_cache.clear();
}

QString ImageStore::hoverName(const QString &base)
{
    return base + QLatin1String("-hover");
}

QString ImageStore::clickName(const QString &base)
{
    return base + QLatin1String("-click");
}

QString ImageStore::numberedName(const QString &base, int digit)
{
    return base + QString::number(digit);
}

// Base "button" with Middle and digit 2 gives "button_min2".
QString ImageStore::sliceName(const QString &base, Slice slice, int digit)
{
    QString name = base;
    switch (slice) {
    case Slice::Left:
        name += QLatin1String("_left");
        break;
    case Slice::Middle:
        name += QLatin1String("_min");
        break;
    case Slice::Right:
        name += QLatin1String("_right");
        break;
    }
    if (digit > 0)
        name += QString::number(digit);
    return name;
}

// A 48 x 48 pixmap with ratio 2 gives 24 x 24; a null pixmap gives an invalid size.
QSize ImageStore::naturalSize(const QPixmap &pixmap)
{
    return pixmap.isNull() ? QSize() : pixmap.deviceIndependentSize().toSize();
}

QPixmap ImageStore::placeholder(const QString &name)
{
    // A light tile with a diagonal, so a picture nobody drew yet is visible but not mistaken
    // for finished art.
    const QSize size(24, 24);
    const qreal ratio = deviceRatio();
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter starts, so the drawing below uses the 24 x 24 coordinates at any
    // ratio.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(170, 170, 170), 1));
    painter.setBrush(QColor(235, 235, 235));
    painter.drawRoundedRect(QRectF(0.5, 0.5, 23, 23), 3, 3);
    painter.drawLine(QPointF(5, 19), QPointF(19, 5));
    Q_UNUSED(name);
    // The painter must let go of the image before it is converted.
    painter.end();
    return QPixmap::fromImage(image);
}
