#include "GRVTrackingBackView.h"

#include "NotificationCenter.h"

#include <QMouseEvent>

GRVTrackingBackView::GRVTrackingBackView(QWidget *parent)
    : QWidget(parent)
{
    setMouseTracking(true);
}

void GRVTrackingBackView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint position = event->position().toPoint();
    Q_EMIT mouseMoved(position);
    // The event does not outlive this call; observers get where it happened.
    NotificationCenter::defaultCenter().postNotification(kMouseMoveOutNotification, QVariant(),
                                                         {{kMouseEventKey, QVariant(position)}});
    QWidget::mouseMoveEvent(event);
}
