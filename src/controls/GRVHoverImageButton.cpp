/*
 * Picks one of three pictures from two facts, Qt's own isDown() and the m_hovered flag, and draws
 * it fitted to the button. The flag is set on entry as the hover policy allows and cleared on
 * leave, press and release. Painting asks currentImage(), which follows look(), so a change of
 * state needs only an update().
 */
#include "GRVHoverImageButton.h"

#include "DrawnButton.h"
#include "ImageStore.h"

#include <QMouseEvent>
#include <QPainter>

GRVHoverImageButton::GRVHoverImageButton(Hover hover, QWidget *parent)
    : QAbstractButton(parent)
    , m_hoverPolicy(hover)
{
    setFocusPolicy(Qt::NoFocus);
}

void GRVHoverImageButton::loadImages(const QString &normal, const QString &hover, const QString &pressed)
{
    const ImageStore &images = ImageStore::shared();
    m_normal = images.named(normal);
    // An empty name leaves a null picture, which look() passes over.
    m_hover = hover.isEmpty() ? QPixmap() : images.named(hover);
    m_pressed = pressed.isEmpty() ? QPixmap() : images.named(pressed);
    update();
}

void GRVHoverImageButton::set_mouseExitImage(const QPixmap &image)
{
    m_normal = image;
    update();
}

void GRVHoverImageButton::set_mouseEnterImage(const QPixmap &image)
{
    m_hover = image;
    update();
}

void GRVHoverImageButton::set_mouseDownImage(const QPixmap &image)
{
    m_pressed = image;
    update();
}

GRVHoverImageButton::Look GRVHoverImageButton::look() const
{
    // Pressed outranks hover, and a look without a picture falls through to the next. With no
    // pressed picture, a held button normally shows the normal one, as the press has already
    // cleared m_hovered.
    if (isDown() && !m_pressed.isNull())
        return Look::Pressed;
    if (m_hovered && !m_hover.isNull())
        return Look::Hover;
    return Look::Normal;
}

QPixmap GRVHoverImageButton::currentImage() const
{
    switch (look()) {
    case Look::Pressed:
        return m_pressed;
    case Look::Hover:
        return m_hover;
    case Look::Normal:
        break;
    }
    return m_normal;
}

QSize GRVHoverImageButton::sizeHint() const
{
    // Without a normal picture, layouts still get a usable 24 by 24 hint.
    return m_normal.isNull() ? QSize(24, 24) : ImageStore::naturalSize(m_normal);
}

bool GRVHoverImageButton::event(QEvent *event)
{
    // Enter and leave are handled here so a button that hovers while disabled sees them too.
    switch (event->type()) {
    case QEvent::Enter:
        // The policy is tested only at entry: under WhileEnabled, a button enabled while the
        // pointer is already inside stays unlit until the next entry.
        m_hovered = m_hoverPolicy == Hover::Always || (m_hoverPolicy == Hover::WhileEnabled && isEnabled());
        update();
        break;
    case QEvent::Leave:
        m_hovered = false;
        update();
        break;
    default:
        break;
    }
    // The base class must still get the event, since it hands paint and mouse events on to their
    // handlers.
    return QAbstractButton::event(event);
}

void GRVHoverImageButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    DrawnButton::drawImageFitted(painter, rect(), currentImage());
}

void GRVHoverImageButton::mousePressEvent(QMouseEvent *event)
{
    m_hovered = false;
    QAbstractButton::mousePressEvent(event);
}

void GRVHoverImageButton::mouseReleaseEvent(QMouseEvent *event)
{
    // Cleared before the base call, because that call emits clicked and a connected slot may ask
    // for look().
    m_hovered = false;
    QAbstractButton::mouseReleaseEvent(event);
    update();
}
