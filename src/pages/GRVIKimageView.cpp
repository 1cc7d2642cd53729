/*
 * Shows one picture as a pixmap item in a scene and keeps zoom and turn as two numbers, from which
 * the view's transform is rebuilt on each change. The setters store their number and go through
 * applyTransform, which also scrolls to hold a point still. Files enter through setImageWithURL: a
 * still goes straight to setImage, while a GIF is first read frame by frame and then played by a
 * timer that nextFrame restarts.
 */
#include "GRVIKimageView.h"

#include <QDragEnterEvent>
#include <QGraphicsPixmapItem>
#include <QImageReader>
#include <QMimeData>
#include <QScrollBar>

double GRVIKimageView::clampZoom(double factor)
{
    // Written as a negation so that NaN, which fails every comparison, gives 1 just as zero and
    // negative factors do.
    if (!(factor > 0))
        return 1;
    return std::clamp(factor, kMinZoom, kMaxZoom);
}

GRVIKimageView::Axis GRVIKimageView::keptCentre(double view, double origin, double oldSize, double newSize)
{
    // Example: view 100, origin 50, size 200 growing to 400. The centre is (50 + 50) / 200 = 0.5,
    // so the new origin is 0.5 * 400 - 50 = 150, within 0 to 300. A fitted axis of 80 growing to
    // 200 starts at (200 - 100) / 2 = 50. The 1 given to a fitted axis is not used below; it only
    // avoids dividing by a zero size.
    const bool fitted = !(oldSize > view);
    const double centre = fitted ? 1 : (origin + view / 2) / oldSize;
    Axis a;
    if (newSize > view) {
        a.showScroller = true;
        a.mustMove = true;
        a.offset = fitted ? (newSize - view) / 2 : std::clamp(centre * newSize - view / 2, 0.0, newSize - view);
    } else {
        a.mustMove = !fitted;
        a.offset = fitted ? origin : 0;
    }
    return a;
}

GRVIKimageView::GRVIKimageView(QWidget *parent)
    : QGraphicsView(parent)
    , m_item(new QGraphicsPixmapItem)
{
    setObjectName(QStringLiteral("imageView"));
    setScene(new QGraphicsScene(this));
    scene()->addItem(m_item);
    m_item->setTransformationMode(Qt::SmoothTransformation);
    // Zoom and turn keep their point themselves (applyTransform): Qt's own anchor keeps the
    // last point scrolled to, which a fitted picture never set, so zooming in from the fitted
    // view went to the picture's top-left corner.
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::AnchorViewCenter);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setDragMode(QGraphicsView::ScrollHandDrag);   // the move tool
    setBackgroundBrush(QColor(139, 139, 139));
    setFrameShape(QFrame::NoFrame);
    setAcceptDrops(true);
    // Single shot because each frame has its own delay: nextFrame starts the timer again with the
    // next one.
    m_player.setSingleShot(true);
    connect(&m_player, &QTimer::timeout, this, &GRVIKimageView::nextFrame);
}

void GRVIKimageView::setImage(const QImage &image)
{
    m_image = image;
    m_item->setPixmap(QPixmap::fromImage(image));
    // Left to itself a scene's rectangle grows but never shrinks, so after a large picture a small
    // one could be scrolled far past its edges.
    scene()->setSceneRect(m_item->boundingRect());
    m_zoom = 1;
    m_angle = 0;
    applyTransform(std::nullopt);
    centerOn(m_item);
}

QSizeF GRVIKimageView::shownSize(double zoom) const
{
    // The test is != 0 because a turn of -90 gives -1 % 2 = -1. At 90 degrees a 1600 by 1200
    // picture counts as 1200 by 1600.
    const bool quarter = qRound(m_angle / 90) % 2 != 0;
    const QSizeF s = QSizeF(m_image.size()) * zoom;
    return quarter ? s.transposed() : s;
}

QPointF GRVIKimageView::viewCentre() const
{
    return QRectF(viewport()->rect()).center();
}

void GRVIKimageView::applyTransform(const std::optional<QPointF> &anchor)
{
    // The picture's point under the anchor has to be read before setTransform, while the old zoom
    // and turn still apply.
    const QPointF kept = viewportTransform().inverted().map(anchor.value_or(viewCentre()));
    QTransform t;
    t.rotate(m_angle);
    t.scale(m_zoom, m_zoom);
    setTransform(t);
    // Scroll the kept point back under the anchor; the view's centre is taken again, since
    // scroll bars that came or went changed the view's size. An axis on which the picture fits
    // has no room to scroll and stays centred.
    const QPointF shift = viewportTransform().map(kept) - anchor.value_or(viewCentre());
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + qRound(shift.x()));
    verticalScrollBar()->setValue(verticalScrollBar()->value() + qRound(shift.y()));
}

void GRVIKimageView::setZoomFactor(double factor)
{
    m_zoom = clampZoom(factor);
    applyTransform(std::nullopt);
}

void GRVIKimageView::setZoomFactor(double factor, const QPoint &anchor)
{
    m_zoom = clampZoom(factor);
    applyTransform(QPointF(anchor));
}

void GRVIKimageView::setRotationAngle(double degrees)
{
    // fmod keeps the sign: 450 becomes 90 and -450 becomes -90.
    m_angle = std::fmod(degrees, 360.0);
    applyTransform(std::nullopt);
}

void GRVIKimageView::zoomImageToActualSize()
{
    setZoomFactor(1);
}

void GRVIKimageView::zoomImageToFit()
{
    const QSizeF s = shownSize(1);
    if (s.isEmpty())
        return;
    // The size without scroll bars, since bars shown now would make the view seem smaller than it
    // is once the picture fits. A 1600 by 1200 picture in 800 by 800 gives min(0.5, 0.67) = 0.5.
    const QSize v = maximumViewportSize();
    setZoomFactor(std::min(v.width() / s.width(), v.height() / s.height()));
}

bool GRVIKimageView::isLargerThanView() const
{
    const QSizeF s = shownSize(1);
    const QSize v = maximumViewportSize();
    return s.width() > v.width() || s.height() > v.height();
}

bool GRVIKimageView::isGIF(const QString &path)
{
    return path.section(QLatin1Char('.'), -1).toLower() == QLatin1String("gif");
}

bool GRVIKimageView::setImageWithURL(const QString &path)
{
    // Stopped first, or the timer of an earlier GIF would put its next frame over the new picture.
    m_player.stop();
    if (!isGIF(path)) {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        // A file that can't be read leaves the previous picture on show and returns false.
        if (!image.isNull())
            setImage(image);
        return !image.isNull();
    }
    QImageReader reader(path);
    m_frames.clear();
    m_delays.clear();
    while (reader.canRead()) {
        const QImage frame = reader.read();
        if (frame.isNull())
            break;
        m_frames.append(QPixmap::fromImage(frame));
        m_delays.append(frameDelayMs(reader.nextImageDelay()));
    }
    if (m_frames.isEmpty())
        return false;
    setImage(m_frames.first().toImage());
    m_frame = 0;
    if (m_frames.size() > 1)
        m_player.start(m_delays.first());
    return true;
}

void GRVIKimageView::nextFrame()
{
    if (m_frames.isEmpty())
        return;
    // Wraps to the first frame, so the GIF repeats. Only the item's pixmap changes: zoom and turn
    // stay, and image() goes on returning the first frame.
    m_frame = (m_frame + 1) % int(m_frames.size());
    m_item->setPixmap(m_frames.at(m_frame));
    m_player.start(m_delays.at(m_frame));
}

QSize GRVIKimageView::getRealImageSize(const QString &path)
{
    QImageReader reader(path);
    QSize largest;
    do {
        const QSize s = reader.size();
        // Width and height grow independently, so images of 32 by 16 and 16 by 32 give 32 by 32, a
        // size that neither has.
        largest = largest.expandedTo(s);
    } while (reader.jumpToNextImage());
    return largest;
}

void GRVIKimageView::dragEnterEvent(QDragEnterEvent *event)
{
    event->setAccepted(event->mimeData()->hasUrls());
}

void GRVIKimageView::dragMoveEvent(QDragMoveEvent *event)
{
    event->setAccepted(event->mimeData()->hasUrls());
}

void GRVIKimageView::dropEvent(QDropEvent *event)
{
    // A dropped file only names the window; the picture stays.
    const QList<QUrl> urls = event->mimeData()->urls();
    if (!urls.isEmpty() && window())
        window()->setWindowTitle(urls.first().toLocalFile());
    event->acceptProposedAction();
}
