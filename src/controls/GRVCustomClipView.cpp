/*
 * Fills the whole widget with opaque white on every paint event.
 */
#include "GRVCustomClipView.h"

#include <QPainter>

GRVCustomClipView::GRVCustomClipView(QWidget *parent)
    : QWidget(parent)
{
}

void GRVCustomClipView::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Qt::white);
}
