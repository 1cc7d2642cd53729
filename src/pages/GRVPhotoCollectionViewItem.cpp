/*
 * Gathers what one grid cell shows from its model index and the view's state flags, then hands the
 * drawing to GRVPhotoImageView; painting and size hints both go through cellSize, so they agree on
 * a view's grid.
 */
#include "GRVPhotoCollectionViewItem.h"

#include "GRVPhotoImageView.h"
#include "PhotoGridModel.h"

#include <QListView>
#include <QPainter>

GRVPhotoCollectionViewItem::GRVPhotoCollectionViewItem(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void GRVPhotoCollectionViewItem::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    GRVPhotoImageView cell;
    cell.thumbnail = index.data(PhotoGridModel::ThumbnailRole).value<QPixmap>();
    cell.badge = index.data(PhotoGridModel::BadgeRole).toString();
    cell.checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    cell.hovered = option.state.testFlag(QStyle::State_MouseOver);
    cell.current = option.state.testFlag(QStyle::State_HasFocus);
    cell.paint(painter, QRect(option.rect.topLeft(), cellSize(option, option.rect.size())), m_side);
}

QSize GRVPhotoCollectionViewItem::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return cellSize(option, QSize(m_side + 20, m_side + 30));
}

QSize GRVPhotoCollectionViewItem::cellSize(const QStyleOptionViewItem &option, QSize fallback)
{
    // A cell is the view's whole grid cell, so its rectangle is where presses land.
    if (const auto *view = qobject_cast<const QListView *>(option.widget); view && view->gridSize().isValid())
        return view->gridSize();
    // An unset grid size is not valid, so the caller's fallback applies: with the default side of
    // 140 the hint is 160 x 170, while painting keeps the item's own size.
    return fallback;
}
