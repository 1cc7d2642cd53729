#pragma once

#include <QList>
#include <QPixmap>

class QPainter;

// The face of a three-slice button: left cap, a middle piece repeated over the rest of the
// width, right cap, each at its natural size. Nothing is drawn unless all three are set.
class GRVGeneralBtnCell
{
public:
    // x of each middle piece: ceil((width - left - right) / middle) pieces from the left cap on.
    static QList<qreal> middlePieces(qreal width, qreal leftWidth, qreal middleWidth, qreal rightWidth);

    void setLeftImage(const QPixmap &image) { m_left = image; }
    QPixmap leftImage() const { return m_left; }
    void setMiddleImage(const QPixmap &image) { m_middle = image; }
    QPixmap middleImage() const { return m_middle; }
    void setRightImage(const QPixmap &image) { m_right = image; }
    QPixmap rightImage() const { return m_right; }

    void drawWithFrame(QPainter &painter, qreal width) const;

private:
    QPixmap m_left;
    QPixmap m_middle;
    QPixmap m_right;
};
