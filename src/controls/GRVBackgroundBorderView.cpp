/*
 * Paints a widget in layers: fill colour, picture, up to four one-pixel edge lines, then a white
 * rounded panel. Each setter stores its value and asks for a repaint only when the value differs,
 * the colour and flag setters through the two change() helpers. paintEvent() chooses the target,
 * the widget itself or a transparent image when there is a picture, and paintFace() does the same
 * drawing on either.
 */
#include "GRVBackgroundBorderView.h"

#include <QPainter>
#include <QPainterPath>

GRVBackgroundBorderView::GRVBackgroundBorderView(QWidget *parent)
    : QWidget(parent)
{
}

void GRVBackgroundBorderView::change(std::optional<QColor> &field, const std::optional<QColor> &value, QWidget *view)
{
    // Two unset colours compare equal, so clearing a cleared colour causes no repaint.
    if (field == value)
        return;
    field = value;
    view->update();
}

void GRVBackgroundBorderView::change(bool &field, bool value, QWidget *view)
{
    if (field == value)
        return;
    field = value;
    view->update();
}

void GRVBackgroundBorderView::setBackgroundColor(const std::optional<QColor> &colour)
{
    change(m_backgroundColor, colour, this);
}

void GRVBackgroundBorderView::setBackgroundImage(const QPixmap &image)
{
    // Compares identity, not pixels: copies of one pixmap share a key and null pixmaps have key 0,
    // while the same picture loaded twice counts as a change.
    if (image.cacheKey() == m_backgroundImage.cacheKey())
        return;
    m_backgroundImage = image;
    update();
}

void GRVBackgroundBorderView::setTopBorderColor(const std::optional<QColor> &colour)
{
    change(m_topBorderColor, colour, this);
}

void GRVBackgroundBorderView::setLeftBorderColor(const std::optional<QColor> &colour)
{
    change(m_leftBorderColor, colour, this);
}

void GRVBackgroundBorderView::setBottomBorderColor(const std::optional<QColor> &colour)
{
    change(m_bottomBorderColor, colour, this);
}

void GRVBackgroundBorderView::setRightBorderColor(const std::optional<QColor> &colour)
{
    change(m_rightBorderColor, colour, this);
}

void GRVBackgroundBorderView::setHasTopBorder(bool value)
{
    change(m_hasTopBorder, value, this);
}

void GRVBackgroundBorderView::setHasLeftBorder(bool value)
{
    change(m_hasLeftBorder, value, this);
}

void GRVBackgroundBorderView::setHasBottomBorder(bool value)
{
    change(m_hasBottomBorder, value, this);
}

void GRVBackgroundBorderView::setHasRightBorder(bool value)
{
    change(m_hasRightBorder, value, this);
}

void GRVBackgroundBorderView::paintFace(QPainter &painter) const
{
    if (m_backgroundColor)
        painter.fillRect(rect(), *m_backgroundColor);
    if (!m_backgroundImage.isNull()) {
        painter.save();
        // Source-in keeps the picture only where something is already painted, scaled by its
        // alpha. The fill must therefore come first; on an empty layer without a fill colour, none
        // of the picture appears.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.drawPixmap(QRectF(rect()), m_backgroundImage, QRectF(m_backgroundImage.rect()));
        painter.restore();
    }
    // Lines centred on an edge show their inner half.
    if (m_hasTopBorder && m_topBorderColor)
        painter.fillRect(QRect(0, 0, width(), 1), *m_topBorderColor);
    // A line needs both its flag and its colour. Later lines win the shared corner pixels, so the
    // left one covers the top one at (0, 0).
    if (m_hasLeftBorder && m_leftBorderColor)
        painter.fillRect(QRect(0, 0, 1, height()), *m_leftBorderColor);
    if (m_hasBottomBorder && m_bottomBorderColor)
        painter.fillRect(QRect(0, height() - 1, width(), 1), *m_bottomBorderColor);
    if (m_hasRightBorder && m_rightBorderColor)
        painter.fillRect(QRect(width() - 1, 0, 1, height()), *m_rightBorderColor);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    panel.addRoundedRect(QRectF(rect()), 5, 5);
    // Has to come last, as it covers the straight parts of the edge lines.
    painter.fillPath(panel, Qt::white);
    painter.restore();
}

void GRVBackgroundBorderView::paintEvent(QPaintEvent *)
{
    // Without a picture everything is painted with the default source-over mode, so no layer is
    // needed.
    if (m_backgroundImage.isNull()) {
        QPainter painter(this);
        paintFace(painter);
        return;
    }
    // Drawn in a layer so the picture's source-in keeps to what this view drew.
    const qreal ratio = devicePixelRatioF();
    // The layer is sized in device pixels, but its ratio lets paintFace() keep using widget
    // coordinates: a 100 by 50 view at ratio 1.5 gets 150 by 75 pixels.
    QImage layer(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the layer is drawn onto the widget.
        QPainter layerPainter(&layer);
        paintFace(layerPainter);
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), layer);
}
