/*
 * Paints a titled button with a picture beside the title, and sends its action on release. The
 * press flag and the enabled state decide the look: faceFor turns them into a picture digit and a
 * title colour, currentImage turns the digit into a stored picture, and paintEvent places both. A
 * press sets the flag and a release clears it; both are ignored while the button is disabled.
 */
#include "GRVTrashBtn.h"

#include "ImageStore.h"
#include "TextMeasurer.h"
#include "Theme.h"

#include <QPainter>

GRVTrashBtn::Face GRVTrashBtn::faceFor(bool enabled, bool isClickBtn)
{
    if (!enabled)
        return {0, Qt::black};
    return isClickBtn ? Face{2, Theme::rgb(40, 105, 187)} : Face{1, Theme::blue()};
}

QRectF GRVTrashBtn::titleRect(const QSizeF &text, const QSizeF &frame)
{
    return {(frame.width() - text.width()) / 2, (frame.height() - text.height()) / 2, text.width(), text.height()};
}

QPointF GRVTrashBtn::imageOrigin(const QSizeF &text, const QSizeF &image, const QSizeF &frame)
{
    // A frame 100 by 40 with text 40 by 16 and a picture 16 by 16 gives x = 30 + 40 + 6 = 76 and y
    // = 12 + 2 = 14. Only the title is centred; the picture hangs on its right end.
    return {(frame.width() - text.width()) / 2 + text.width() + 6, (frame.height() - image.height()) / 2 + 2};
}

GRVTrashBtn::GRVTrashBtn(QWidget *parent)
    : DrawnButton(FirePolicy::OnReleaseInside, parent)
{
}

GRVTrashBtn::GRVTrashBtn(const QRect &frame, const QString &btnName, const QString &imageName, QWidget *parent)
    : GRVTrashBtn(parent)
{
    setGeometry(frame);
    setBtnName(btnName);
    setExitedImageAndDownImage(imageName);
}

void GRVTrashBtn::setExitedImageAndDownImage(const QString &base)
{
    m_mouseExitedImage = ImageStore::shared().named(ImageStore::numberedName(base, 1));
    m_mouseDownImage = ImageStore::shared().named(ImageStore::numberedName(base, 2));
    update();
}

void GRVTrashBtn::setMouseExitedImage(const QPixmap &image)
{
    m_mouseExitedImage = image;
    update();
}

void GRVTrashBtn::setMouseDownImage(const QPixmap &image)
{
    m_mouseDownImage = image;
    update();
}

void GRVTrashBtn::setBtnName(const QString &name)
{
    m_btnName = name;
    setAccessibleName(name);
    update();
}

QPixmap GRVTrashBtn::currentImage() const
{
    switch (currentFace().imageDigit) {
    case 1:
        return m_mouseExitedImage;
    case 2:
        return m_mouseDownImage;
    // Digit 0, the disabled face, gives a null picture, which paintEvent skips.
    default:
        return {};
    }
}

void GRVTrashBtn::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const Face face = currentFace();
    const QFont font = Theme::helveticaNeue(titlePixelSize);
    const QString title = m_btnName.trimmed();
    const QSizeF text = title.isEmpty() ? QSizeF() : TextMeasurer::current().measure(title, font);
    drawTitle(painter, title, titleRect(text, size()), font, face.titleColour);
    const QPixmap image = currentImage();
    if (!image.isNull())
        drawImage(painter, imageOrigin(text, ImageStore::naturalSize(image), size()), image);
}

void GRVTrashBtn::mousePressed(QMouseEvent *, int)
{
    if (!isEnabled())
        return;
    m_isClickBtn = true;
    update();
}

void GRVTrashBtn::mouseReleased(QMouseEvent *, bool inside)
{
    if (!isEnabled())
        return;
    // Cleared before the action goes out, so a handler reads isClickBtn as false and nothing of
    // the button is touched after sendAction.
    m_isClickBtn = false;
    update();
    if (firesOn(MouseAction::Release, inside) && hasAction())
        sendAction();
}
