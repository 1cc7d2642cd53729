#include "GRVBorderRectAndColorView.h"

#include "Theme.h"

#include <QPainter>
#include <QPainterPath>

QColor GRVBorderRectAndColorView::defaultBackground()
{
    return Theme::rgb(240, 240, 240);
}

QColor GRVBorderRectAndColorView::defaultLineColor()
{
    return Theme::rgb(0, 0, 0, 0.2);
}

QRectF GRVBorderRectAndColorView::panelRect(const QSizeF &size)
{
    // Inset 2 from the left and bottom and 1 from the right and top.
    return {2, 1, size.width() - 3, size.height() - 3};
}

GRVBorderRectAndColorView::GRVBorderRectAndColorView(QWidget *parent)
    : QWidget(parent)
{
}

void GRVBorderRectAndColorView::setBackground(const QColor &colour)
{
    if (m_background && *m_background == colour)
        return;
    m_background = colour;
    update();
}

void GRVBorderRectAndColorView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    panel.addRoundedRect(panelRect(size()), 5, 5);
    // The fill covers the inner half of the border line.
    painter.strokePath(panel, QPen(lineColor(), borderLineSize()));
    painter.fillPath(panel, background());
}
