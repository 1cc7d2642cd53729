#pragma once

#include <QStyledItemDelegate>

// Paints one cell of the quick-list strip: the record's thumbnail (or the "photo_show"
// placeholder), a frame under the pointer and there the close button.
class GRVQuickListItem : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit GRVQuickListItem(QObject *parent = nullptr);

    static QRect pictureRect(const QRect &cell);
    // The close button's press area in a cell.
    static QRect closeRect(const QRect &cell);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
