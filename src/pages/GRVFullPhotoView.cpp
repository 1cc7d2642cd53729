/*
 * Builds a dragging view exactly as large as its picture, starting at offset zero.
 */
#include "GRVFullPhotoView.h"

GRVFullPhotoView::GRVFullPhotoView(const QPixmap &picture, QWidget *parent)
    : GRVDraggingView(QRect(QPoint(0, 0), picture.size()), picture, parent)
{
    setOffset(QPoint(0, 0));
}
