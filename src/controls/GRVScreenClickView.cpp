/*
 * Accepts the mouse events it handles so that Qt does not hand them on to the parent widget.
 */
#include "GRVScreenClickView.h"

#include <QMouseEvent>

GRVScreenClickView::GRVScreenClickView(QWidget *parent)
    : QWidget(parent)
{
    // Without tracking, move events come only while a button is held, and plain hovering would not
    // reach mouseMoveEvent().
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
}

bool GRVScreenClickView::event(QEvent *event)
{
    // Reporting the event as handled keeps Qt from offering it to the parent, whose tip would
    // otherwise appear over the cover.
    if (event->type() == QEvent::ToolTip)
        return true;
    return QWidget::event(event);
}

void GRVScreenClickView::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void GRVScreenClickView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void GRVScreenClickView::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

void GRVScreenClickView::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    setFocus(Qt::MouseFocusReason);
}

void GRVScreenClickView::enterEvent(QEnterEvent *event)
{
    event->accept();
    setFocus(Qt::MouseFocusReason);
}

void GRVScreenClickView::leaveEvent(QEvent *event)
{
    event->accept();
    setFocus(Qt::MouseFocusReason);
}
