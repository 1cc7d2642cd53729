/*
 * Chooses a picture, an optional overlay and a title style from the button's kind, its selection
 * and the last mouse event. The mouse handlers record that event in the button type, and faceFor()
 * turns it into a face when painting. Painting goes from the background through picture and
 * overlay to the title, so each layer covers the one before.
 */
#include "GRVSignOutButton.h"

#include "ImageStore.h"
#include "TextMeasurer.h"
#include "Theme.h"

#include <QPainter>

namespace {
constexpr qreal kDisabledOpacity = 0.4;
}

GRVSignOutButton::Face GRVSignOutButton::faceFor(bool enabled, bool isleftBtn, bool isPhoto, bool isDown,
                                                 int buttonType)
{
    // Disabled, left-column and photo buttons show only whether they are selected; the mouse state
    // does not reach their face. The other buttons follow the mouse state and ignore the
    // selection.
    if (!enabled || isleftBtn || isPhoto)
        return isDown ? Face{ImageRole::Down, true} : Face{ImageRole::Enabled, false};
    switch (buttonType) {
    case Entered:
        return {ImageRole::Entered, false};
    case Exited:
        return {ImageRole::Exited, false};
    case Released:
        return {ImageRole::Enabled, true};
    case Pressed:
        return {ImageRole::Down, false};
    default:
        return {ImageRole::Enabled, false};
    }
}

QRectF GRVSignOutButton::titleRect(const QSizeF &text, const QSizeF &frame, bool isleftBtn)
{
    // Example: a title of 40 x 14 on a left button of 100 x 90 goes to x 30, y 60. On an action
    // button, a title of 40 x 20 goes to x 20, y 27, whatever the frame.
    if (isleftBtn)
        return {(frame.width() - text.width()) / 2, frame.height() - 30, text.width(), text.height()};
    // The title is centred on the 80 x 80 action-button square and lifted 3 pixels.
    return {(80 - text.width()) / 2, (80 - text.height()) / 2 - 3, text.width(), text.height()};
}

qreal GRVSignOutButton::titlePixelSize(bool isleftBtn)
{
    return isleftBtn ? 12 : 16;
}

QColor GRVSignOutButton::titleColour(bool isleftBtn, bool isDown)
{
    if (!isleftBtn)
        return Qt::white;
    return isDown ? Theme::blue() : Theme::titleGrey();
}

GRVSignOutButton::GRVSignOutButton(QWidget *parent)
    : GRVStateImageButton(FirePolicy::OnReleaseInside, parent)
{
}

GRVSignOutButton::GRVSignOutButton(const QRect &frame, QWidget *parent)
    : GRVSignOutButton(parent)
{
    setGeometry(frame);
}

void GRVSignOutButton::setIsDownBackgroundImg(const QPixmap &image)
{
    m_isDownBackgroundImg = image;
    update();
}

void GRVSignOutButton::setButtonType(int type)
{
    m_buttonType = type;
    update();
}

void GRVSignOutButton::setIsleftBtn(bool left)
{
    m_isleftBtn = left;
    update();
}

void GRVSignOutButton::setIsPhoto(bool photo)
{
    m_isPhoto = photo;
    update();
}

void GRVSignOutButton::setBackGroudCol(const std::optional<QColor> &colour)
{
    m_backGroudCol = colour;
    update();
}

QPixmap GRVSignOutButton::currentImage() const
{
    return imageOf(faceFor(isEnabled(), m_isleftBtn, m_isPhoto, isDown(), m_buttonType).image);
}

QPixmap GRVSignOutButton::currentOverlay() const
{
    return faceFor(isEnabled(), m_isleftBtn, m_isPhoto, isDown(), m_buttonType).overlay ? m_isDownBackgroundImg
                                                                                       : QPixmap();
}

void GRVSignOutButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds = rect();
    if (m_backGroudCol)
        painter.fillRect(bounds, *m_backGroudCol);
    // An action that cannot be taken keeps its picture, faded, so it never looks pressable.
    if (!isEnabled() && !m_isleftBtn)
        painter.setOpacity(kDisabledOpacity);

    const QPixmap image = currentImage();
    if (!image.isNull()) {
        const QSizeF natural = ImageStore::naturalSize(image);
        // A left button's picture is centred across, its top 26 above the middle: at height 80 it
        // starts at y 14. Other buttons draw it from the corner.
        const QPointF at = m_isleftBtn ? QPointF((bounds.width() - natural.width()) / 2, bounds.height() / 2 - 26)
                                       : QPointF(0, 0);
        drawImage(painter, at, image);
    }
    const QPixmap overlay = currentOverlay();
    if (!overlay.isNull())
        painter.drawPixmap(bounds, overlay, QRectF(overlay.rect()));

    const QString title = titleStr().trimmed();
    if (!title.isEmpty()) {
        const QFont font = Theme::helveticaNeue(titlePixelSize(m_isleftBtn));
        const QSizeF text = TextMeasurer::current().measure(title, font);
        drawTitle(painter, title, titleRect(text, bounds.size(), m_isleftBtn), font,
                  titleColour(m_isleftBtn, isDown()));
    }
}

void GRVSignOutButton::mouseEntered()
{
    // A left button's face does not depend on hovering, so neither the type nor the drawing
    // changes.
    if (m_isleftBtn)
        return;
    m_buttonType = Entered;
    update();
}

void GRVSignOutButton::mouseExited()
{
    if (m_isleftBtn)
        return;
    m_buttonType = Exited;
    update();
}

void GRVSignOutButton::mousePressed(QMouseEvent *, int)
{
    m_buttonType = Pressed;
    update();
}

void GRVSignOutButton::mouseReleased(QMouseEvent *, bool inside)
{
    if (firesOn(MouseAction::Release, inside) && hasAction()) {
        // Selected before sending, so the receiver finds the button down. Nothing later here
        // writes that flag, so a receiver that clears it has the last word.
        setIsDown(true);
        // On false the method leaves at once and does not touch the button again.
        if (!sendAction())
            return;
    }
    // Also reached after a release outside, so the face does not stay on the pressed picture.
    m_buttonType = Released;
    update();
}
