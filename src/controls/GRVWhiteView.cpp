/*
 * Paints a panel in steps: fill, edge lines, then the rounded white shape, each over the last. The
 * setters here only store a value and ask for a repaint, and paintFace works from what they
 * stored. Without a background picture the face goes straight to the widget; with one it is first
 * drawn into an off-screen image, which the picture then fills wherever the face left alpha.
 */
#include "GRVWhiteView.h"

#include "Theme.h"

#include <QPainter>
#include <QPainterPath>

GRVWhiteView::GRVWhiteView(QWidget *parent)
    : QWidget(parent)
{
}

GRVWhiteView::GRVWhiteView(const QRect &frame, QWidget *parent)
    : GRVWhiteView(parent)
{
    setGeometry(frame);
}

void GRVWhiteView::setBackgroundColor(const std::optional<QColor> &colour)
{
    m_backgroundColor = colour;
    update();
}

void GRVWhiteView::setIsDrawFrame(bool value)
{
    if (m_isDrawFrame == value)
        return;
    m_isDrawFrame = value;
    update();
}

void GRVWhiteView::setIsBommt(bool value)
{
    m_isBommt = value;
    update();
}

void GRVWhiteView::setIsRegistedTextView(bool value)
{
    m_isRegistedTextView = value;
    update();
}

void GRVWhiteView::setIsUpline(bool value)
{
    m_isUpline = value;
    update();
}

void GRVWhiteView::setIsRightLine(bool value)
{
    m_isRightLine = value;
    update();
}

void GRVWhiteView::setBackgroundImage(const QPixmap &image)
{
    m_backgroundImage = image;
    update();
}

void GRVWhiteView::paintFace(QPainter &painter) const
{
    const QRect bounds = rect();
    painter.fillRect(bounds, m_backgroundColor.value_or(QColor(Qt::white)));
    // Edge lines are 2 pixels centred on the edge: the inner pixel shows.
    const QColor line = Theme::panelLine();
    if (m_isDrawFrame) {
        painter.fillRect(QRect(0, 0, width(), 1), line);
        painter.fillRect(QRect(0, height() - 1, width(), 1), line);
        painter.fillRect(QRect(0, 0, 1, height()), line);
        painter.fillRect(QRect(width() - 1, 0, 1, height()), line);
    }
    if (m_isBommt)
        painter.fillRect(QRect(0, height() - 1, width(), 1), line);
    if (m_isRightLine)
        painter.fillRect(QRect(width() - 1, 0, 1, height()), line);
    if (m_isUpline)
        painter.fillRect(QRect(0, 0, width(), 1), line);
    // Painted last, the white shape spans the whole view and covers the edge lines, leaving fill
    // and lines only outside its corners.
    if (m_isRegistedTextView) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath panel;
        panel.addRoundedRect(QRectF(bounds), 5, 5);
        painter.fillPath(panel, Qt::white);
        painter.restore();
    }
}

void GRVWhiteView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_backgroundImage.isNull()) {
        paintFace(painter);
        return;
    }
    // The picture is kept only where the view itself has drawn: compose in a layer.
    const qreal ratio = devicePixelRatioF();
    // The layer is sized in device pixels, so a view 100 by 50 at ratio 1.5 gets 150 by 75;
    // setting the ratio on it lets paintFace go on using view coordinates.
    QImage layer(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        // This painter must end before the layer is drawn, hence the inner scope.
        QPainter layerPainter(&layer);
        paintFace(layerPainter);
        // Source-in replaces the face with the picture scaled by the alpha already there: a
        // half-transparent fill gives a half-transparent picture.
        layerPainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        layerPainter.setRenderHint(QPainter::SmoothPixmapTransform);
        layerPainter.drawPixmap(QRectF(rect()), m_backgroundImage, QRectF(m_backgroundImage.rect()));
    }
    painter.drawImage(QPointF(0, 0), layer);
}
