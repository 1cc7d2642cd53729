/*
 * Draws a tab from a state number and a down mark, which are separate. A press stores 4 and a
 * release 3; imageFor turns the number into the role whose picture the base class returns, while
 * the down mark picks only the title colour. paintEvent reads both afresh at each repaint.
 */
#include "GRVToolBarButton.h"

#include "TextMeasurer.h"
#include "Theme.h"

#include <QPainter>

GRVToolBarButton::ImageRole GRVToolBarButton::imageFor(bool enabled, int buttonType)
{
    if (!enabled)
        return ImageRole::Enabled;
    // After a release the number is 3, which has no case of its own and so falls back to the
    // Enabled picture, as the initial 0 does.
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
    : GRVStateImageButton(FirePolicy::OnReleaseInside, parent)
{
}

GRVToolBarButton::GRVToolBarButton(const QRect &frame, QWidget *parent)
    : GRVToolBarButton(parent)
{
    setGeometry(frame);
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
    return imageOf(imageFor(isEnabled(), m_buttonType));
}

void GRVToolBarButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    drawImage(painter, QPointF(0, 0), currentImage());
    const QString title = titleStr().trimmed();
    if (!title.isEmpty()) {
        const QFont font = Theme::helveticaNeue(12);
        const QSizeF text = TextMeasurer::current().measure(title, font);
        // On the bar's middle, level with the icons that share the bar.
        drawTitle(painter, title, QRectF(QPointF(0, (height() - text.height()) / 2), text), font, currentTitleColour());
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
        // Marked before the action goes out, so its handler already finds this tab down. When
        // sendAction returns false, no member is touched afterwards.
        setIsDown(true);
        if (!sendAction())
            return;
    }
    m_buttonType = 3;
    update();
}
