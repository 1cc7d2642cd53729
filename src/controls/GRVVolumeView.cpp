/*
 * Stretches one picture, looked up by name at construction, over the whole widget without keeping
 * its proportions; a null picture paints nothing.
 */
#include "GRVVolumeView.h"

#include "ImageStore.h"

#include <QPainter>

GRVVolumeView::GRVVolumeView(const QString &imageName, QWidget *parent)
    : QWidget(parent)
    , m_image(ImageStore::shared().named(imageName))
{
}

void GRVVolumeView::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QRectF(rect()), m_image, QRectF(m_image.rect()));
}
