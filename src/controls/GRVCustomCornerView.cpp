#include "GRVCustomCornerView.h"

#include "Theme.h"

#include <QLinearGradient>
#include <QPainter>

GRVCustomCornerView::GRVCustomCornerView(QWidget *parent)
    : QWidget(parent)
    , m_gradient({{0.0, Qt::white}, {0.5, Qt::white}, {1.0, Qt::white}})
{
}

void GRVCustomCornerView::setBackgroundColorGradient(const QGradientStops &stops)
{
    m_gradient = stops;
    update();
}

void GRVCustomCornerView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect r = rect();
    QLinearGradient gradient(r.topLeft(), r.bottomLeft());
    gradient.setStops(m_gradient);
    painter.fillRect(r, gradient);
    painter.setPen(QPen(Theme::headerLine(), 1));
    // The header's top line, its bottom line (24 down, or the corner's own bottom when it is
    // lower than the header) and a line along the left edge.
    const int bottom = qMin(r.bottom(), 23);
    painter.drawLine(r.left(), r.top(), r.right(), r.top());
    painter.drawLine(r.left(), bottom, r.right(), bottom);
    painter.drawLine(r.left(), r.top(), r.left(), r.bottom());
}
