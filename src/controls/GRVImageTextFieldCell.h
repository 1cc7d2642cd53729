#pragma once

#include "GRVCenterTextFieldCell.h"

#include <QPixmap>

// A list cell with a picture at the left and the row's text beside it. The picture is the
// row's Qt::DecorationRole (a QPixmap, QIcon or QImage the page has already made) or, while
// the row has none, the cell's own image (the page's placeholder, "photo_show").
//
// The picture is drawn at imageSize, marginX from the cell's left edge and centred vertically;
// the text starts marginX right of it. An unset image size becomes the first cell height
// less 4 and then stays, whatever later rows measure.
class GRVImageTextFieldCell : public GRVCenterTextFieldCell
{
    Q_OBJECT

public:
    // The picture's place for a size and margin in a cell's bounds.
    static QRectF imageRect(const QRectF &bounds, const QSizeF &size, int marginX);
    // The text's frame right of a picture placed at imageRect.
    static QRect textFrame(const QRect &cell, const QRectF &imageRect, int marginX);
    // The row's own picture, or null.
    static QPixmap decorationPixmap(const QModelIndex &index, const QSize &size);

    explicit GRVImageTextFieldCell(QObject *parent = nullptr);

    QPixmap image() const { return m_image; }
    void setImage(const QPixmap &image) { m_image = image; }
    // (0, 0) means "not set yet".
    QSizeF imageSize() const { return m_imageSize; }
    void setImageSize(const QSizeF &size) { m_imageSize = size; }
    int marginX() const { return m_marginX; }
    void setMarginX(int margin) { m_marginX = margin; }

    // The size to draw at in a cell of a height; fixes an unset size at height - 4.
    QSizeF imageSizeFor(qreal height) const;
    // Where the cell's own image goes; empty when the cell has none.
    QRectF imageRectForBounds(const QRectF &bounds) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    // The picture to draw in a row: its own, else the cell's.
    QPixmap pictureFor(const QModelIndex &index, const QSizeF &size) const;
    static void drawPicture(QPainter *painter, const QRectF &rect, const QPixmap &picture);

private:
    QPixmap m_image;
    mutable QSizeF m_imageSize{0, 0};
    int m_marginX = 3;
};
