/*
 * Paints one-pixel lines along chosen edges of the parent, above its other children. An event
 * filter on the parent keeps the overlay at full size and on top, while mouse events pass through
 * to what lies below.
 */
#include "EdgeLinesOverlay.h"

#include <QEvent>
#include <QPainter>

EdgeLinesOverlay::EdgeLinesOverlay(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(parent->rect());
    // The parent is used unchecked here and must not be null.
    parent->installEventFilter(this);
    raise();
}

void EdgeLinesOverlay::setEdges(const Edges &edges, const QColor &colour)
{
    m_edges = edges;
    m_colour = colour;
    const bool any = edges.top || edges.left || edges.bottom || edges.right;
    setVisible(any);
    if (any)
        raise();
    update();
}

bool EdgeLinesOverlay::eventFilter(QObject *watched, QEvent *event)
{
    // A newly added child is stacked above its siblings and would cover the lines without another
    // raise.
    if (watched == parent() && (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded)) {
        setGeometry(parentWidget()->rect());
        raise();
    }
    // The event is only observed; the parent still handles it.
    return QWidget::eventFilter(watched, event);
}

void EdgeLinesOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // 2-pixel lines centred on the edge: the inner pixel shows.
    if (m_edges.top)
        painter.fillRect(QRect(0, 0, width(), 1), m_colour);
    if (m_edges.left)
        painter.fillRect(QRect(0, 0, 1, height()), m_colour);
    if (m_edges.bottom)
        painter.fillRect(QRect(0, height() - 1, width(), 1), m_colour);
    if (m_edges.right)
        painter.fillRect(QRect(width() - 1, 0, 1, height()), m_colour);
}
