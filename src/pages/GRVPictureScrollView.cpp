/*
 * Hands its parent to QScrollArea and adds no behaviour.
 */
#include "GRVPictureScrollView.h"

GRVPictureScrollView::GRVPictureScrollView(QWidget *parent)
    : QScrollArea(parent)
{
}
