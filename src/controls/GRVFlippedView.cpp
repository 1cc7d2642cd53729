/*
 * Fills itself with white on every paint; the frame constructor delegates to the plain one, then
 * sets the geometry.
 */
#include "GRVFlippedView.h"

#include <QPainter>

GRVFlippedView::GRVFlippedView(QWidget *parent)
    : QWidget(parent)
{
}

GRVFlippedView::GRVFlippedView(const QRect &frame, QWidget *parent)
    : GRVFlippedView(parent)
{
    setGeometry(frame);
}

void GRVFlippedView::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Qt::white);
}
