/*
 * Shows one of three pictures, chosen by the number in m_buttonType, and sends its action on the
 * press. Entry sets the number to 1, exit and release set it to 2, and each repaints; imageFor
 * turns the number into a picture. An add button draws only a cut from its picture's lower-left
 * corner, on white.
 */
#include "GRVImportBtn.h"

#include "ImageStore.h"

#include <QPainter>

GRVImportBtn::ImageRole GRVImportBtn::imageFor(int buttonType)
{
    switch (buttonType) {
    case 1:
        return ImageRole::Entered;
    case 4:
        return ImageRole::Down;
    // Every number other than 1 and 4 shows the enabled picture, including the 2 set on exit and
    // release.
    default:
        return ImageRole::Enabled;
    }
}

QRectF GRVImportBtn::addButtonSource(const QSizeF &imageSize)
{
    // The region starts at the picture's lower-left corner; in top-left coordinates that is
    // the bottom 60 rows.
    const qreal height = qMin<qreal>(60, imageSize.height());
    // A picture 100 by 150 gives the region (0, 90, 84, 60). One of 50 by 40 is smaller than the
    // region both ways and is used whole.
    return {0, imageSize.height() - height, qMin<qreal>(84, imageSize.width()), height};
}

GRVImportBtn::GRVImportBtn(QWidget *parent)
    : DrawnButton(FirePolicy::OnPress, parent)
{
}

GRVImportBtn::GRVImportBtn(const QRect &frame, QWidget *parent)
    : GRVImportBtn(parent)
{
    setGeometry(frame);
}

void GRVImportBtn::setEnabledImage(const QPixmap &image)
{
    m_enabledImage = image;
    update();
}

void GRVImportBtn::setMouseEnteredImage(const QPixmap &image)
{
    m_mouseEnteredImage = image;
    update();
}

void GRVImportBtn::setMouseDownImage(const QPixmap &image)
{
    m_mouseDownImage = image;
    update();
}

void GRVImportBtn::setIsAddBtn(bool add)
{
    m_isAddBtn = add;
    update();
}

QPixmap GRVImportBtn::currentImage() const
{
    switch (imageFor(m_buttonType)) {
    case ImageRole::Enabled:
        return m_enabledImage;
    case ImageRole::Entered:
        return m_mouseEnteredImage;
    case ImageRole::Down:
        return m_mouseDownImage;
    }
    return {};
}

void GRVImportBtn::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPixmap image = currentImage();
    if (!m_isAddBtn) {
        drawImage(painter, QPointF(0, 0), image);
        return;
    }
    // Filled before the null test, so an add button without a picture is plain white, and white
    // also shows through transparent parts and beyond the cut.
    painter.fillRect(rect(), Qt::white);
    if (image.isNull())
        return;
    const QRectF source = addButtonSource(ImageStore::naturalSize(image));
    const qreal ratio = image.devicePixelRatio();
    // The source rectangle counts the pixmap's own pixels, the target logical ones. At ratio 2,
    // (0, 90, 84, 60) is read from (0, 180, 168, 120) and still drawn 84 by 60.
    painter.drawPixmap(QRectF(QPointF(0, 0), source.size()), image,
                       QRectF(source.topLeft() * ratio, source.size() * ratio));
}

void GRVImportBtn::mouseEntered()
{
    m_buttonType = 1;
    update();
}

void GRVImportBtn::mouseExited()
{
    m_buttonType = 2;
    update();
}

void GRVImportBtn::mousePressed(QMouseEvent *, int)
{
    // A press can only arrive inside the button, hence the fixed true.
    if (firesOn(MouseAction::Press, true))
        sendAction();
}

void GRVImportBtn::mouseReleased(QMouseEvent *, bool)
{
    // Set wherever the release happens, so after a click the entered picture returns only with the
    // next entry.
    m_buttonType = 2;
    update();
}
