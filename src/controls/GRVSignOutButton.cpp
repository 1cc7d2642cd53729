#include "GRVSignOutButton.h"

#include "ImageStore.h"
#include "TextMeasurer.h"
#include "Theme.h"

#include <QPainter>

GRVSignOutButton::Face GRVSignOutButton::faceFor(bool enabled, bool isleftBtn, bool isPhoto, bool isDown,
                                                 int buttonType)
{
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
    : DrawnButton(FirePolicy::OnReleaseInside, parent)
{
}

GRVSignOutButton::GRVSignOutButton(const QRect &frame, QWidget *parent)
    : GRVSignOutButton(parent)
{
    setGeometry(frame);
}

void GRVSignOutButton::setEnabledImage(const QPixmap &image)
{
    m_enabledImage = image;
    update();
}

void GRVSignOutButton::setMouseEnteredImage(const QPixmap &image)
{
    m_mouseEnteredImage = image;
    update();
}

void GRVSignOutButton::setMouseExitedImage(const QPixmap &image)
{
    m_mouseExitedImage = image;
    update();
}

void GRVSignOutButton::setMouseDownImage(const QPixmap &image)
{
    m_mouseDownImage = image;
    update();
}

void GRVSignOutButton::setIsDownBackgroundImg(const QPixmap &image)
{
    m_isDownBackgroundImg = image;
    update();
}

void GRVSignOutButton::setTitleStr(const QString &title)
{
    m_titleStr = title;
    setAccessibleName(title);
    update();
}

void GRVSignOutButton::setButtonType(int type)
{
    m_buttonType = type;
    update();
}

void GRVSignOutButton::setIsDown(bool down)
{
    m_isDown = down;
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
    switch (faceFor(isEnabled(), m_isleftBtn, m_isPhoto, m_isDown, m_buttonType).image) {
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

QPixmap GRVSignOutButton::currentOverlay() const
{
    return faceFor(isEnabled(), m_isleftBtn, m_isPhoto, m_isDown, m_buttonType).overlay ? m_isDownBackgroundImg
                                                                                       : QPixmap();
}

void GRVSignOutButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds = rect();
    if (m_backGroudCol)
        painter.fillRect(bounds, *m_backGroudCol);

    const QPixmap image = currentImage();
    if (!image.isNull()) {
        const QSizeF natural = ImageStore::naturalSize(image);
        const QPointF at = m_isleftBtn ? QPointF((bounds.width() - natural.width()) / 2, bounds.height() / 2 - 26)
                                       : QPointF(0, 0);
        drawImage(painter, at, image);
    }
    const QPixmap overlay = currentOverlay();
    if (!overlay.isNull())
        painter.drawPixmap(bounds, overlay, QRectF(overlay.rect()));

    const QString title = m_titleStr.trimmed();
    if (!title.isEmpty()) {
        const QFont font = Theme::helveticaNeue(titlePixelSize(m_isleftBtn));
        const QSizeF text = TextMeasurer::current().measure(title, font);
        drawTitle(painter, title, titleRect(text, bounds.size(), m_isleftBtn), font,
                  titleColour(m_isleftBtn, m_isDown));
    }
}

void GRVSignOutButton::mouseEntered()
{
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
        m_isDown = true;
        if (!sendAction())
            return;
    }
    m_buttonType = Released;
    update();
}
