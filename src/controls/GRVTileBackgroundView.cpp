/*
 * Repeats one picture from left to right along the widget's bottom edge. The picture is looked up
 * once, at construction; a null one paints nothing.
 */
#include "GRVTileBackgroundView.h"

#include "DrawnButton.h"
#include "ImageStore.h"

#include <QPainter>

#include <cmath>

QList<int> GRVTileBackgroundView::tileXs(int viewWidth, qreal imageWidth)
{
    QList<int> xs;
    if (imageWidth <= 0)
        return xs;
    // Flooring each step keeps tiles on whole positions: a view 30 wide with a picture 10.5 wide
    // gives 0, 10 and 20.
    for (qreal x = 0; x < viewWidth; x = std::floor(x + imageWidth))
        xs.append(int(x));
    return xs;
}

GRVTileBackgroundView::GRVTileBackgroundView(const QString &imageName, QWidget *parent)
    : QWidget(parent)
    , m_image(ImageStore::shared().named(imageName))
{
}

void GRVTileBackgroundView::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    const QSizeF natural = ImageStore::naturalSize(m_image);
    // The strip sits on the bottom edge.
    const qreal y = height() - natural.height();
    for (const int x : tileXs(width(), natural.width()))
        DrawnButton::drawImage(painter, QPointF(x, y), m_image);
}
