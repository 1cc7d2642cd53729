/*
 * Paints a flat button as a picture with a title to its right, both chosen from the hover flag and
 * Qt's down state. The setters load three pictures in advance and keep the function name, which is
 * the text painted. Enter, leave and press events change the hover flag and then go on to
 * QPushButton, whose tracking supplies isDown() and the click. Subclasses can move the picture and
 * title through pictureOrigin and titleFrame without touching the painting.
 */
#include "GRVFunctionButton.h"

#include "DrawnButton.h"
#include "GRVFunctionButtonCell.h"
#include "ImageStore.h"
#include "Theme.h"

#include <QPainter>

QColor GRVFunctionButton::titleColour(bool highlighted)
{
    return highlighted ? Theme::rgb(3, 122, 199) : Theme::rgb(112, 115, 116);
}

QFont GRVFunctionButton::titleFont()
{
    QFont font(QStringLiteral("Lucida Grande"));
    font.setPixelSize(11);
    return font;
}

GRVFunctionButton::GRVFunctionButton(QWidget *parent)
    : QPushButton(parent)
{
    // Clicking the button leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setFlat(true);
}

void GRVFunctionButton::setFunctionName(const QString &function)
{
    // Changes the painted title only; the pictures and the button's text() stay as they were.
    m_imageName = function;
    update();
}

void GRVFunctionButton::setImageAndFunctionName(const QString &function, const QRect &frame)
{
    setGeometry(frame);
    m_imageName = function;
    // paintEvent draws m_imageName, not this text, so the two are set together.
    setText(function);
    setImageWithPrefixImageName(function);
    setIsEntered(false);
}

void GRVFunctionButton::setFunctionImageAndFunctionName(const QString &function, const QString &imageName,
                                                        const QRect &frame)
{
    setGeometry(frame);
    m_imageName = function;
    setText(function);
    // Here the pictures come from imageName while the title still comes from function.
    setImageWithFunImageName(imageName);
    setIsEntered(false);
}

void GRVFunctionButton::setImageWithPrefixImageName(const QString &function)
{
    const ImageStore &images = ImageStore::shared();
    m_normal = images.named(function + QLatin1String("_grv"));
    m_hover = images.named(function + QLatin1String("_grv_hover"));
    m_pressed = images.named(function + QLatin1String("_grv_click"));
    update();
}

void GRVFunctionButton::setImageWithFunImageName(const QString &imageName)
{
    const ImageStore &images = ImageStore::shared();
    m_normal = images.named(imageName);
    m_hover = images.named(ImageStore::hoverName(imageName));
    m_pressed = images.named(ImageStore::clickName(imageName));
    update();
}

void GRVFunctionButton::setIsEntered(bool entered)
{
    if (entered == m_isEntered)
        return;
    m_isEntered = entered;
    update();
}

std::optional<AttributedString> GRVFunctionButton::attributedTitle(bool highlighted) const
{
    // An empty name gives no title, so paintEvent can rely on a first character when it reads the
    // format.
    if (m_imageName.isEmpty())
        return std::nullopt;
    QTextCharFormat format;
    format.setFont(titleFont());
    format.setForeground(titleColour(highlighted));
    format.setBackground(Qt::transparent);
    return AttributedString(m_imageName, format);
}

QPixmap GRVFunctionButton::currentImage() const
{
    // The press picture wins over the hover one, and a null picture falls through: without a press
    // picture, a held button shows the hover or normal one.
    if (isDown() && !m_pressed.isNull())
        return m_pressed;
    return m_isEntered && !m_hover.isNull() ? m_hover : m_normal;
}

QPointF GRVFunctionButton::pictureOrigin(const QPixmap &) const
{
    // rect() starts at the origin, so the picture sits in the button's top-left corner at (0, 0).
    return GRVFunctionButtonCell::imageOrigin(rect());
}

QRectF GRVFunctionButton::titleFrame(const QPixmap &picture) const
{
    QRectF title = GRVFunctionButtonCell::titleRect(rect());
    // The picture stands left of the title.
    title.setLeft(title.left() + ImageStore::naturalSize(picture).width() + 4);
    return title;
}

void GRVFunctionButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPixmap picture = currentImage();
    DrawnButton::drawImage(painter, pictureOrigin(picture), picture);
    // The down state counts as highlighted because mousePressEvent has already cleared the hover
    // flag.
    const std::optional<AttributedString> title = attributedTitle(m_isEntered || isDown());
    if (!title)
        return;
    // One format covers the whole title, so the look at its first character serves for all of it.
    const QTextCharFormat look = title->formatAt(0);
    painter.setFont(look.font());
    painter.setPen(look.foreground().color());
    painter.drawText(titleFrame(picture), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title->string());
}

void GRVFunctionButton::enterEvent(QEnterEvent *event)
{
    setIsEntered(true);
    QPushButton::enterEvent(event);
}

void GRVFunctionButton::leaveEvent(QEvent *event)
{
    setIsEntered(false);
    QPushButton::leaveEvent(event);
}

void GRVFunctionButton::mousePressEvent(QMouseEvent *event)
{
    // Dropping the hover flag here means that after the release the button shows its normal look
    // until the pointer enters again or setIsEntered is called.
    setIsEntered(false);
    QPushButton::mousePressEvent(event);
}
