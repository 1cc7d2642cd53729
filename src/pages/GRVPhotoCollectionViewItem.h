#pragma once

#include <QStyledItemDelegate>

// Paints one record of a photo grid from its model data (thumbnail, badge, check) through
// GRVPhotoImageView. It never loads anything: a missing thumbnail is the placeholder.
class GRVPhotoCollectionViewItem : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit GRVPhotoCollectionViewItem(QObject *parent = nullptr);

    void setThumbnailSide(int side) { m_side = side; }
    int thumbnailSide() const { return m_side; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // The grid cell of the view drawing the item, else the fallback.
    static QSize cellSize(const QStyleOptionViewItem &option, QSize fallback);

private:
    int m_side = 140;
};
