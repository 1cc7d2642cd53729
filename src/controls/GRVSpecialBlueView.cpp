/*
 * Fills its whole area with one translucent colour, so what lies below shows through tinted blue.
 */
#include "GRVSpecialBlueView.h"

#include "Theme.h"

#include <QPainter>

QColor GRVSpecialBlueView::overlayColour()
{
    return Theme::rgb(34, 151, 205, 0.86);
}

GRVSpecialBlueView::GRVSpecialBlueView(QWidget *parent)
    : QWidget(parent)
{
}

void GRVSpecialBlueView::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), overlayColour());
}
