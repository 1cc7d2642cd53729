/*
 * Hands its parent to QWidget and adds no painting or layout.
 */
#include "GRVSetPictureView.h"

GRVSetPictureView::GRVSetPictureView(QWidget *parent)
    : QWidget(parent)
{
}
