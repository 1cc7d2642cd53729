/*
 * Paints a single filled disc in the middle of the widget and asks for a repaint when the colour
 * really changes; mouse events pass through to whatever lies beneath.
 */
#include "GRVIndicatorCircle.h"

#include <QPainter>

GRVIndicatorCircle::GRVIndicatorCircle(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

GRVIndicatorCircle::GRVIndicatorCircle(const QRect &frame, QWidget *parent)
    : GRVIndicatorCircle(parent)
{
    setGeometry(frame);
}

void GRVIndicatorCircle::setColor(const QColor &colour)
{
    if (m_color == colour)
        return;
    m_color = colour;
    update();
}

void GRVIndicatorCircle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    const double radius = discRadius(size());
    // A view 2 pixels high or less gives a radius of zero or below, and then nothing is drawn.
    if (radius > 0)
        painter.drawEllipse(discCentre(size()), radius, radius);
}
