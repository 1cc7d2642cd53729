/*
 * Paints a list row as a picture followed by text. paint fixes the picture size, chooses the row's
 * picture or the cell's own, draws it, and passes what is left of the rectangle to drawTitle. The
 * picture size is shared by all rows this object paints and is remembered between calls.
 */
#include "GRVImageTextFieldCell.h"

#include "DrawnButton.h"

#include <QIcon>
#include <QImage>
#include <QPainter>

#include <cmath>

QRectF GRVImageTextFieldCell::imageRect(const QRectF &bounds, const QSizeF &size, int marginX)
{
    // The vertical gap is rounded up: bounds at y 10, 31 high, with a picture 20 high leave 5.5,
    // so it starts at y 16.
    return {bounds.x() + marginX, bounds.y() + std::ceil((bounds.height() - size.height()) / 2), size.width(),
            size.height()};
}

QRect GRVImageTextFieldCell::textFrame(const QRect &cell, const QRectF &imageRect, int marginX)
{
    QRect frame = cell;
    // Only the left edge moves; the right edge stays at the cell's. A picture at x 3, 20 wide,
    // with margin 3 puts the text at 26.
    frame.setLeft(int(std::floor(imageRect.right() + marginX)));
    return frame;
}

QPixmap GRVImageTextFieldCell::decorationPixmap(const QModelIndex &index, const QSize &size)
{
    const QVariant decoration = index.data(Qt::DecorationRole);
    switch (decoration.typeId()) {
    case QMetaType::QPixmap:
        return decoration.value<QPixmap>();
    case QMetaType::QIcon:
        return decoration.value<QIcon>().pixmap(size);
    case QMetaType::QImage:
        return QPixmap::fromImage(decoration.value<QImage>());
    // A row without a decoration, or with one of another type, gives a null picture, which makes
    // pictureFor fall back to the cell's image.
    default:
        return {};
    }
}

GRVImageTextFieldCell::GRVImageTextFieldCell(QObject *parent)
    : GRVCenterTextFieldCell(parent)
{
}

QSizeF GRVImageTextFieldCell::imageSizeFor(qreal height) const
{
    // A first height of 24 fixes 20 by 20 for later rows too; setting (0, 0) again lets the next
    // call choose anew. The member is mutable because this happens while painting, which is const.
    if (m_imageSize.width() == 0 && m_imageSize.height() == 0)
        m_imageSize = QSizeF(height - 4, height - 4);
    return m_imageSize;
}

QRectF GRVImageTextFieldCell::imageRectForBounds(const QRectF &bounds) const
{
    if (m_image.isNull())
        return {};
    return imageRect(bounds, imageSizeFor(bounds.height()), m_marginX);
}

QPixmap GRVImageTextFieldCell::pictureFor(const QModelIndex &index, const QSizeF &size) const
{
    const QPixmap own = decorationPixmap(index, size.toSize());
    return own.isNull() ? m_image : own;
}

void GRVImageTextFieldCell::drawPicture(QPainter *painter, const QRectF &rect, const QPixmap &picture)
{
    // Photos keep their proportions inside the square.
    DrawnButton::drawImageFitted(*painter, rect, picture);
}

void GRVImageTextFieldCell::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QRectF bounds(option.rect);
    // Asked for before the picture is known, so even a row without one can fix the size.
    const QSizeF size = imageSizeFor(bounds.height());
    const QPixmap picture = pictureFor(index, size);
    QRect textFrame = option.rect;
    if (!picture.isNull()) {
        const QRectF where = imageRect(bounds, size, m_marginX);
        drawPicture(painter, where, picture);
        // The class name is needed because the local variable textFrame hides the function.
        // Without a picture, the text keeps the full cell.
        textFrame = GRVImageTextFieldCell::textFrame(option.rect, where, m_marginX);
    }
    drawTitle(painter, option, index, textFrame);
}
