/*
 * Draws a square picture centred in its cell and, under the pointer, a frame and a close button.
 * closeRect() is derived from pictureRect(), and the strip's controller tests presses with the
 * same closeRect(), so the drawn button and its press area agree.
 */
#include "GRVQuickListItem.h"

#include "GRVPhotoCollectionViewItem.h"
#include "QuickListModel.h"

#include <GRVPhotoEntity.h>
#include <ImageStore.h>

#include <QPainter>

GRVQuickListItem::GRVQuickListItem(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QRect GRVQuickListItem::pictureRect(const QRect &cell)
{
    // An 80 x 80 cell gives a 64 x 64 picture 8 pixels in from each edge; cells of 16 pixels or
    // less still get a side of 1.
    const int side = std::max(1, std::min(cell.width(), cell.height()) - 16);
    return QRect(cell.x() + (cell.width() - side) / 2, cell.y() + (cell.height() - side) / 2, side, side);
}

QRect GRVQuickListItem::closeRect(const QRect &cell)
{
    const QRect picture = pictureRect(cell);
    // In an 80 x 80 cell at (0, 0), right() is 71 and top() is 8, so the button starts at (62, 2),
    // over the picture's corner.
    return QRect(picture.right() - 9, picture.top() - 6, 16, 16);
}

void GRVQuickListItem::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    ImageStore &store = ImageStore::shared();
    QPixmap picture = index.data(PhotoGridModel::ThumbnailRole).value<QPixmap>();
    if (picture.isNull())
        picture = store.named(GRVPhotoEntity::placeholderImageName());
    const QRect cell(option.rect.topLeft(), GRVPhotoCollectionViewItem::cellSize(option, option.rect.size()));
    const QRect rect = pictureRect(cell);
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(rect, picture);
    if (option.state.testFlag(QStyle::State_MouseOver)) {
        painter->setPen(QPen(QColor(49, 105, 187), 2));
        painter->drawRect(rect.adjusted(0, 0, -1, -1));
        painter->drawPixmap(closeRect(cell), store.named(QStringLiteral("close")));
    }
    painter->restore();
}

QSize GRVQuickListItem::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return GRVPhotoCollectionViewItem::cellSize(option, QSize(80, 80));
}
