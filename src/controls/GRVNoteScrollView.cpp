/*
 * Paints a tiled picture behind scrolled content and reports each change of the visible part.
 * Setting the document view, resizing and scrolling all end in visibleAreaMoved(), which emits the
 * signal and then calls the collection view by method name. The border lines are left to a
 * separate overlay.
 */
#include "GRVNoteScrollView.h"

#include "ControlsLog.h"
#include "EdgeLinesOverlay.h"
#include "ImageStore.h"
#include "Theme.h"

#include <QPainter>

QList<QPoint> GRVNoteScrollView::tileOrigins(const QSize &viewSize, const QSize &imageSize)
{
    QList<QPoint> origins;
    // Without this check an empty picture would cause a division by zero below.
    if (imageSize.width() <= 0 || imageSize.height() <= 0)
        return origins;
    // Both divisions round up, so partial tiles count. A 250 x 100 view with a 100 x 60 picture
    // needs 3 columns and 2 rows, at y 40 and -20; the top row sticks out above the view.
    const int columns = (viewSize.width() + imageSize.width() - 1) / imageSize.width();
    const int rows = (viewSize.height() + imageSize.height() - 1) / imageSize.height();
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            origins.append(QPoint(column * imageSize.width(), viewSize.height() - (row + 1) * imageSize.height()));
    return origins;
}

GRVNoteScrollView::GRVNoteScrollView(QWidget *parent)
    : QScrollArea(parent)
    , m_borders(new EdgeLinesOverlay(this))
{
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    m_borders->setEdges({}, Theme::scrollBorder());
}

void GRVNoteScrollView::setImageName(const QString &name)
{
    m_imageName = name;
    viewport()->update();
}

void GRVNoteScrollView::setHastopBorder(bool top, bool left, bool bottom, bool right)
{
    m_borders->setEdges({top, left, bottom, right}, Theme::scrollBorder());
}

void GRVNoteScrollView::setDocumentView(QWidget *view)
{
    // The scroll area takes ownership of the view and deletes the one it held before.
    setWidget(view);
    visibleAreaMoved();
}

void GRVNoteScrollView::paintEvent(QPaintEvent *)
{
    const QPixmap image = ImageStore::shared().named(m_imageName);
    if (image.isNull())
        return;
    // The painter must open on the viewport, since a scroll area's paint events are for that
    // widget. Tiles depend on the viewport's size alone, so they stay still while the content
    // scrolls.
    QPainter painter(viewport());
    const QSize natural = ImageStore::naturalSize(image);
    for (const QPoint &origin : tileOrigins(viewport()->size(), natural))
        painter.drawPixmap(QRect(origin, natural), image);
}

void GRVNoteScrollView::resizeEvent(QResizeEvent *event)
{
    // The base class goes first so that listeners find the new geometry.
    QScrollArea::resizeEvent(event);
    visibleAreaMoved();
}

void GRVNoteScrollView::scrollContentsBy(int dx, int dy)
{
    QScrollArea::scrollContentsBy(dx, dy);
    visibleAreaMoved();
}

void GRVNoteScrollView::visibleAreaMoved()
{
    Q_EMIT visibleAreaChanged();
    // The pointer is tested after the signal, so a view destroyed by a slot is skipped.
    // invokeMethod() returns false when the view has no such method, which is logged.
    if (m_collectionView && !QMetaObject::invokeMethod(m_collectionView, "showVisibleRextPhoto"))
        qCWarning(lcControls) << "collection view" << m_collectionView->metaObject()->className()
                              << "has no invokable showVisibleRextPhoto()";
}
