/*
 * Paints a rounded frame, filled and with a corner radius of 5, only while selected; otherwise it
 * paints nothing and what lies behind stays visible.
 */
#include "GRVSelectionView.h"

#include "Theme.h"

#include <QPainter>
#include <QPainterPath>

GRVSelectionView::GRVSelectionView(QWidget *parent)
    : QWidget(parent)
{
}

void GRVSelectionView::setSelected(bool selected)
{
    // Setting the same value again costs no repaint.
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void GRVSelectionView::setSelectionColor(const QColor &colour)
{
    m_selectionColor = colour;
    update();
}

void GRVSelectionView::paintEvent(QPaintEvent *)
{
    if (!m_selected)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath frame;
    frame.addRoundedRect(QRectF(rect()), 5, 5);
    painter.fillPath(frame, Theme::rgb(197, 197, 197));
}
