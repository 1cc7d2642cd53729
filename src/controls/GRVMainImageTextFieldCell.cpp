/*
 * Paints a cell in two steps: a picture sized from the cell's height, then the title over the full
 * cell, which is drawn even when there is no picture.
 */
#include "GRVMainImageTextFieldCell.h"

QRectF GRVMainImageTextFieldCell::centredImageRect(const QRectF &bounds, const QSizeF &size, int marginX)
{
    QRectF rect = imageRect(bounds, size, marginX);
    // Only the horizontal place changes. In a cell at x 10 and 100 wide, a picture 40 wide starts
    // at 10 + 30 = 40.
    rect.moveLeft(bounds.x() + (bounds.width() - size.width()) / 2);
    return rect;
}

GRVMainImageTextFieldCell::GRVMainImageTextFieldCell(QObject *parent)
    : GRVImageTextFieldCell(parent)
{
}

void GRVMainImageTextFieldCell::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    const QRectF bounds(option.rect);
    const QSizeF size = imageSizeFor(bounds.height());
    const QPixmap picture = pictureFor(index, size);
    if (!picture.isNull())
        drawPicture(painter, centredImageRect(bounds, size, marginX()), picture);
    drawTitle(painter, option, index, option.rect);
}
