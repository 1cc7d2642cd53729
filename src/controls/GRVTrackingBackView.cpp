#include "GRVTrackingBackView.h"

#include <QMouseEvent>

GRVTrackingBackView::GRVTrackingBackView(QWidget *parent)
    : QWidget(parent)
{
    setMouseTracking(true);
}

void GRVTrackingBackView::mouseMoveEvent(QMouseEvent *event)
{
    Q_EMIT mouseMoved(event->position().toPoint());
    QWidget::mouseMoveEvent(event);
}
