/*
 * Stacks its children vertically and lets the base splitter handle each press or move first, then
 * accepts the event so it stops here.
 */
#include "GRVPhotoSplitView.h"

#include <QMouseEvent>

GRVPhotoSplitView::GRVPhotoSplitView(QWidget *parent)
    : QSplitter(Qt::Vertical, parent)
{
    setChildrenCollapsible(false);
    setHandleWidth(1);
}

void GRVPhotoSplitView::mousePressEvent(QMouseEvent *event)
{
    QSplitter::mousePressEvent(event);
    event->accept();
}

void GRVPhotoSplitView::mouseMoveEvent(QMouseEvent *event)
{
    QSplitter::mouseMoveEvent(event);
    event->accept();
}
