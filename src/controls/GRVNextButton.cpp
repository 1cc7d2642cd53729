/*
 * Shows one of four pictures, chosen from the enabled state and the current mouse phase. The mouse
 * handlers do little more than move the phase, and each change repaints; the action is sent from
 * the release handler. Pictures come either as a set from a base name or one by one through the
 * setters.
 */
#include "GRVNextButton.h"

#include "ImageStore.h"

#include <QEvent>
#include <QPainter>

int GRVNextButton::imageDigit(bool enabled, Phase phase)
{
    // Disabled wins over the phase, so a button disabled under the pointer shows picture 1.
    if (!enabled)
        return 1;
    switch (phase) {
    case Phase::Normal:
        return 2;
    case Phase::Hover:
        return 3;
    case Phase::Pressed:
        return 4;
    }
    return 2;
}

GRVNextButton::GRVNextButton(QWidget *parent)
    : DrawnButton(FirePolicy::OnReleaseInside, parent)
{
}

GRVNextButton::GRVNextButton(const QRect &frame, QWidget *parent)
    : GRVNextButton(parent)
{
    setGeometry(frame);
}

void GRVNextButton::setImageWithWithPrefixImageName(const QString &base)
{
    // Digits start at 1 and slots at 0, so "N3" goes to m_images[2]. Pictures set one by one
    // before this call are replaced.
    for (int digit = 1; digit <= 4; ++digit)
        m_images[digit - 1] = ImageStore::shared().named(ImageStore::numberedName(base, digit));
    update();
}

void GRVNextButton::setMouseEnableImage(const QPixmap &image)
{
    m_images[0] = image;
    update();
}

void GRVNextButton::setMouseExitImage(const QPixmap &image)
{
    m_images[1] = image;
    update();
}

void GRVNextButton::setMouseEnteredImage(const QPixmap &image)
{
    m_images[2] = image;
    update();
}

void GRVNextButton::setMouseDownImage(const QPixmap &image)
{
    m_images[3] = image;
    update();
}

void GRVNextButton::setPhase(Phase phase)
{
    m_phase = phase;
    update();
}

void GRVNextButton::paintEvent(QPaintEvent *)
{
    const QPixmap image = currentImage();
    if (image.isNull())
        return;
    QPainter painter(this);
    const QSizeF natural = ImageStore::naturalSize(image);
    // A picture larger than the button gets a negative origin and so stays centred.
    drawImage(painter, QPointF((width() - natural.width()) / 2, (height() - natural.height()) / 2), image);
}

void GRVNextButton::changeEvent(QEvent *event)
{
    // The enabled state is not part of the phase, so setPhase() never sees this change and the
    // repaint has to be requested here.
    if (event->type() == QEvent::EnabledChange)
        update();
    DrawnButton::changeEvent(event);
}

void GRVNextButton::mouseEntered()
{
    setPhase(Phase::Hover);
}

void GRVNextButton::mouseExited()
{
    setPhase(Phase::Normal);
}

void GRVNextButton::mousePressed(QMouseEvent *, int)
{
    setPhase(Phase::Pressed);
}

void GRVNextButton::mouseReleased(QMouseEvent *, bool inside)
{
    // The phase goes back to Normal even on a release inside; the hover picture returns with the
    // next mouseEntered(). This comes before sendAction(), so code run by the action finds the
    // phase already reset.
    setPhase(Phase::Normal);
    if (firesOn(MouseAction::Release, inside))
        sendAction();
}
