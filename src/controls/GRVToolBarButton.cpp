#include "GRVToolBarButton.h"

#include "TextMeasurer.h"
#include "Theme.h"

#include <QPainter>

GRVToolBarButton::ImageRole GRVToolBarButton::imageFor(bool enabled, int buttonType)
{
    if (!enabled)
        return ImageRole::Enabled;
    switch (buttonType) {
    case 1:
        return ImageRole::Entered;
    case 2:
        return ImageRole::Exited;
    case 4:
        return ImageRole::Down;
    default:
        return ImageRole::Enabled;
    }
}

GRVToolBarButton::GRVToolBarButton(QWidget *parent)
    : DrawnButton(FirePolicy::OnReleaseInside, parent)
{
}

GRVToolBarButton::GRVToolBarButton(const QRect &frame, QWidget *parent)
    : GRVToolBarButton(parent)
{
    setGeometry(frame);
}

void GRVToolBarButton::setEnabledImage(const QPixmap &image)
{
    m_enabledImage = image;
    update();
}

void GRVToolBarButton::setMouseEnteredImage(const QPixmap &image)
{
    m_mouseEnteredImage = image;
    update();
}

void GRVToolBarButton::setMouseExitedImage(const QPixmap &image)
{
    m_mouseExitedImage = image;
    update();
}

void GRVToolBarButton::setMouseDownImage(const QPixmap &image)
{
    m_mouseDownImage = image;
    update();
}

void GRVToolBarButton::setTitleStr(const QString &title)
{
    m_titleStr = title;
    setAccessibleName(title);
    update();
}

void GRVToolBarButton::setIsDown(bool down)
{
    m_isDown = down;
    update();
}

void GRVToolBarButton::setColor(const QColor &colour)
{
    m_color = colour;
    update();
}

void GRVToolBarButton::setPointColor(const QColor &colour)
{
    m_pointColor = colour;
    update();
}

QPixmap GRVToolBarButton::currentImage() const
{
    switch (imageFor(isEnabled(), m_buttonType)) {
    case ImageRole::Enabled:
        return m_enabledImage;
    case ImageRole::Entered:
        return m_mouseEnteredImage;
    case ImageRole::Exited:
        return m_mouseExitedImage;
    case ImageRole::Down:
        return m_mouseDownImage;
    }
    return {};
}

void GRVToolBarButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    drawImage(painter, QPointF(0, 0), currentImage());
    const QString title = m_titleStr.trimmed();
    if (!title.isEmpty()) {
        const QFont font = Theme::helveticaNeue(12);
        const QSizeF text = TextMeasurer::current().measure(title, font);
        drawTitle(painter, title, QRectF(QPointF(0, 0), text), font, currentTitleColour());
    }
}

void GRVToolBarButton::mousePressed(QMouseEvent *, int)
{
    m_buttonType = 4;
    update();
}

void GRVToolBarButton::mouseReleased(QMouseEvent *, bool inside)
{
    if (firesOn(MouseAction::Release, inside) && hasAction()) {
        m_isDown = true;
        if (!sendAction())
            return;
    }
    m_buttonType = 3;
    update();
}
