/*
 * Builds a button face of any width from two caps and a repeated middle picture. middlePieces
 * works out where the repeats go, and drawWithFrame paints them before the caps, all from the top
 * edge.
 */
#include "GRVGeneralBtnCell.h"

#include "DrawnButton.h"
#include "ImageStore.h"

#include <QPainter>

#include <cmath>

QList<qreal> GRVGeneralBtnCell::middlePieces(qreal width, qreal leftWidth, qreal middleWidth, qreal rightWidth)
{
    QList<qreal> xs;
    // Guards the division below against an empty middle picture.
    if (middleWidth <= 0)
        return xs;
    // Rounding up leaves no gap: width 100, caps of 10 and a middle of 30 give ceil(80 / 30) = 3
    // pieces at 10, 40 and 70. When the caps fill the width the count is zero or less and the list
    // stays empty.
    const int count = int(std::ceil((width - leftWidth - rightWidth) / middleWidth));
    for (int i = 0; i < count; ++i)
        xs.append(leftWidth + i * middleWidth);
    return xs;
}

void GRVGeneralBtnCell::drawWithFrame(QPainter &painter, qreal width) const
{
    if (m_left.isNull() || m_middle.isNull() || m_right.isNull())
        return;
    const QSizeF left = ImageStore::naturalSize(m_left);
    const QSizeF middle = ImageStore::naturalSize(m_middle);
    const QSizeF right = ImageStore::naturalSize(m_right);
    // The middle goes first so the right cap covers any overhang of the last piece.
    for (const qreal x : middlePieces(width, left.width(), middle.width(), right.width()))
        DrawnButton::drawImage(painter, QPointF(x, 0), m_middle);
    if (left.width() > 0)
        DrawnButton::drawImage(painter, QPointF(0, 0), m_left);
    DrawnButton::drawImage(painter, QPointF(width - right.width(), 0), m_right);
}
