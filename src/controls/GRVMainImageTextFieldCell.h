#pragma once

#include "GRVImageTextFieldCell.h"

// An image cell whose picture is centred in the cell, with the text drawn over the whole cell
// (usually in the isMain layout, below the picture).
class GRVMainImageTextFieldCell : public GRVImageTextFieldCell
{
    Q_OBJECT

public:
    // The picture's place: the image rectangle, centred horizontally in the cell.
    static QRectF centredImageRect(const QRectF &bounds, const QSizeF &size, int marginX);

    explicit GRVMainImageTextFieldCell(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
