/*
 * Paints a picture at an offset and shifts that offset once per drag: press and move only record
 * positions, and the release applies their difference.
 */
#include "GRVDraggingView.h"

#include <QMouseEvent>
#include <QPainter>

// A picture 100 wide in a frame 300 wide starts at x = 100; a wider picture gets a negative
// offset.
GRVDraggingView::GRVDraggingView(const QRect &frame, const QPixmap &picture, QWidget *parent)
    : QWidget(parent)
    , m_picture(picture)
    , m_offset((frame.width() - picture.width()) / 2, (frame.height() - picture.height()) / 2)
{
    setGeometry(frame);
}

void GRVDraggingView::paintEvent(QPaintEvent *)
{
    QPainter(this).drawPixmap(m_offset, m_picture);
}

void GRVDraggingView::mousePressEvent(QMouseEvent *event)
{
    m_pressedAt = m_draggedTo = event->position().toPoint();
    m_dragged = false;
}

void GRVDraggingView::mouseMoveEvent(QMouseEvent *event)
{
    m_draggedTo = event->position().toPoint();
    m_dragged = true;
}

void GRVDraggingView::mouseReleaseEvent(QMouseEvent *)
{
    // A click without a move leaves the offset alone.
    if (m_dragged && movable()) {
        m_offset += m_draggedTo - m_pressedAt;
        update();
    }
    m_dragged = false;
}
