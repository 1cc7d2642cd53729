/*
 * Draws one grid cell in layers placed around the rectangle from thumbnailRect: picture, badge
 * strip, check frame and tick, hover veil, then the dashed focus frame. Later layers cover earlier
 * ones, so their order matters. The painter's state is saved first and restored last, because pen,
 * brush and render hint change on the way.
 */
#include "GRVPhotoImageView.h"

#include <GRVPhotoEntity.h>
#include <ImageStore.h>

#include <QPainter>

QRect GRVPhotoImageView::thumbnailRect(const QRect &cell, int side)
{
    // A cell 170 high with side 140 just fits both margins, so top is 15; at 160 the picture is
    // centred with top 10.
    const int top = cell.height() >= side + 2 * kTopMargin ? kTopMargin : (cell.height() - side) / 2;
    return QRect(cell.x() + (cell.width() - side) / 2, cell.y() + top, side, side);
}

void GRVPhotoImageView::paint(QPainter *painter, const QRect &cell, int side) const
{
    const QRect thumb = thumbnailRect(cell, side);
    ImageStore &store = ImageStore::shared();
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QPixmap picture = thumbnail.isNull() ? store.named(GRVPhotoEntity::placeholderImageName()) : thumbnail;
    painter->drawPixmap(thumb, picture);
    if (!badge.isEmpty()) {
        const QPixmap back = store.named(QStringLiteral("image_back"));
        const QPixmap mark = store.named(badge);
        const int stripHeight = std::max(ImageStore::naturalSize(mark).height() + 4, 18);
        // QRect::bottom() is top + height - 1, hence the + 1 that ends the strip on the picture's
        // last row.
        const QRect strip(thumb.left(), thumb.bottom() - stripHeight + 1, thumb.width(), stripHeight);
        painter->drawPixmap(strip, back);
        const QSize markSize = ImageStore::naturalSize(mark);
        painter->drawPixmap(QRect(QPoint(strip.left() + 6, strip.top() + (stripHeight - markSize.height()) / 2), markSize), mark);
    }
    if (checked) {
        painter->setPen(QPen(QColor(49, 105, 187), 3));
        painter->setBrush(Qt::NoBrush);
        // The inset keeps the 3 pixel pen within the picture's edges.
        painter->drawRect(thumb.adjusted(1, 1, -2, -2));
        const QPixmap tick = store.named(QStringLiteral("sel-true"));
        const QSize tickSize = ImageStore::naturalSize(tick);
        painter->drawPixmap(QRect(QPoint(thumb.right() - tickSize.width() - 4, thumb.top() + 4), tickSize), tick);
    }
    if (hovered) {
        painter->fillRect(thumb, QColor(255, 255, 255, 60));
    }
    if (current) {
        painter->setPen(QPen(QColor(49, 105, 187), 1, Qt::DashLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(thumb.adjusted(-4, -4, 3, 3));
    }
    painter->restore();
}
