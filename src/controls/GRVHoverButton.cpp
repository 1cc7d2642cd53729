/*
 * Paints one picture, m_shown, centred in the button. Entry, exit, press and release each choose
 * which of the three stored pictures goes there through showImage, which also asks for the
 * repaint. Release puts the normal picture back before the action is sent.
 */
#include "GRVHoverButton.h"

#include "ImageStore.h"

#include <QPainter>

GRVHoverButton::GRVHoverButton(QWidget *parent)
    : DrawnButton(FirePolicy::OnReleaseWhileEnabled, parent)
{
}

GRVHoverButton::GRVHoverButton(const QRect &frame, QWidget *parent)
    : GRVHoverButton(parent)
{
    setGeometry(frame);
}

// The new picture is shown at once, even if the pointer is on the button at that moment.
void GRVHoverButton::setMouseUpImage(const QPixmap &image)
{
    m_mouseUpImage = image;
    showImage(image);
}

void GRVHoverButton::setHidden(bool hidden)
{
    if (hidden)
        m_shown = QPixmap();
    QWidget::setHidden(hidden);
}

void GRVHoverButton::showImage(const QPixmap &image)
{
    m_shown = image;
    update();
}

void GRVHoverButton::pauseTimer()
{
    // The QPointer is null when no timer was given or its owner has deleted it.
    if (m_timer)
        m_timer->stop();
}

void GRVHoverButton::paintEvent(QPaintEvent *)
{
    if (m_shown.isNull())
        return;
    QPainter painter(this);
    const QSizeF natural = ImageStore::naturalSize(m_shown);
    // A picture 20 wide in a button 50 wide starts at x 15; a wider one gets a negative start and
    // overhangs both sides equally.
    drawImage(painter, QPointF((width() - natural.width()) / 2, (height() - natural.height()) / 2), m_shown);
}

void GRVHoverButton::mouseEntered()
{
    showImage(m_mouseEnteredImage);
    pauseTimer();
}

void GRVHoverButton::mouseExited()
{
    showImage(m_mouseUpImage);
    pauseTimer();
}

void GRVHoverButton::mousePressed(QMouseEvent *, int)
{
    showImage(m_mouseDownImage);
}

void GRVHoverButton::mouseReleased(QMouseEvent *, bool inside)
{
    showImage(m_mouseUpImage);
    if (firesOn(MouseAction::Release, inside))
        sendAction();
}
