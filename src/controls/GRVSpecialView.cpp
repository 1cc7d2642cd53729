/*
 * Covers its whole area with one translucent grey, which dims what lies below without hiding it.
 */
#include "GRVSpecialView.h"

#include "Theme.h"

#include <QPainter>

QColor GRVSpecialView::overlayColour()
{
    return Theme::rgb(81, 81, 81, 0.8);
}

GRVSpecialView::GRVSpecialView(QWidget *parent)
    : QWidget(parent)
{
}

void GRVSpecialView::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), overlayColour());
}
