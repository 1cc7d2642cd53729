/*
 * Finds the grid cell under a mouse press and hands its number to a handler before the normal list
 * handling.
 */
#include "GRVNewDraggableCollectionView.h"

#include <QMouseEvent>

GRVNewDraggableCollectionView::GRVNewDraggableCollectionView(QWidget *parent)
    : QListView(parent)
{
}

namespace {

// The first cell spans (15, 123]; cell r spans (134r + 13, 134r + 121), with the step 138.
int cellOf(int v)
{
    if (v > 15 && v <= 123)
        return 0;
    // For v = 150, r is 1 and 147 < 150 < 255, so the cell is 1.
    const int r = v / 138;
    return (134 * r + 13 < v && v < 134 * r + 121) ? r : -1;
}

} // namespace

int GRVNewDraggableCollectionView::cellNumberAt(const QPoint &point)
{
    const int row = cellOf(point.y());
    const int column = cellOf(point.x());
    return row < 0 || column < 0 ? -1 : row * 7 + column + 1;
}

void GRVNewDraggableCollectionView::mousePressEvent(QMouseEvent *event)
{
    if (m_handler)
        m_handler(cellNumberAt(event->position().toPoint()));
    QListView::mousePressEvent(event);
}
