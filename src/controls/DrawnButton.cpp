/*
 * Replaces QAbstractButton's mouse and key handling with hooks for the subclasses. The handlers
 * filter for the left button, track whether it is held and pass presses and releases to
 * mousePressed and mouseReleased. A subclass can then ask firesOn whether its policy lets the
 * action out and call sendAction, which emits clicked(). The static drawing helpers serve the
 * subclasses' painting.
 */
#include "DrawnButton.h"

#include "ImageStore.h"

#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

// Only two policies look at the enabled state: a release outside an enabled button fires
// OnAnyRelease and OnReleaseWhileEnabled, but not OnReleaseInside.
bool DrawnButton::fires(FirePolicy policy, MouseAction action, bool inside, bool enabled)
{
    switch (policy) {
    case FirePolicy::OnPress:
        return action == MouseAction::Press;
    case FirePolicy::OnReleaseInside:
        return action == MouseAction::Release && inside && enabled;
    case FirePolicy::OnAnyRelease:
        return action == MouseAction::Release;
    case FirePolicy::OnReleaseWhileEnabled:
        return action == MouseAction::Release && enabled;
    }
    return false;
}

DrawnButton::DrawnButton(FirePolicy policy, QWidget *parent)
    : QAbstractButton(parent)
    , m_policy(policy)
{
    // The controls are pointer-driven, as on the desktop they were designed for.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover, false);
}

bool DrawnButton::hasAction() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&QAbstractButton::clicked));
}

QSize DrawnButton::sizeHint() const
{
    // A button that already has a size proposes that size to a layout; 80 by 22 stands in only for
    // an empty one.
    return size().isValid() && !size().isEmpty() ? size() : QSize(80, 22);
}

bool DrawnButton::firesOn(MouseAction action, bool inside) const
{
    return fires(m_policy, action, inside, isEnabled());
}

bool DrawnButton::sendAction()
{
    // A receiver may delete the button during the emit, so the caller must not touch members after
    // a false return.
    QPointer<DrawnButton> self(this);
    Q_EMIT clicked(isChecked());
    return !self.isNull();
}

void DrawnButton::drawTitle(QPainter &painter, const QString &title, const QRectF &rect, const QFont &font,
                            const QColor &colour)
{
    const QString text = title.trimmed();
    if (text.isEmpty())
        return;
    painter.save();
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip, text);
    painter.restore();
}

void DrawnButton::drawImage(QPainter &painter, const QPointF &at, const QPixmap &pixmap)
{
    if (pixmap.isNull())
        return;
    // The target is in logical units and the source in the pixmap's own pixels, so a high-density
    // picture is drawn whole.
    painter.drawPixmap(QRectF(at, ImageStore::naturalSize(pixmap)), pixmap, QRectF(pixmap.rect()));
}

void DrawnButton::drawImageFitted(QPainter &painter, const QRectF &rect, const QPixmap &pixmap)
{
    if (pixmap.isNull() || rect.isEmpty())
        return;
    // A 40 by 20 picture in a 30 by 30 rectangle becomes 30 by 15, placed 7.5 below the top.
    const QSizeF fitted = QSizeF(ImageStore::naturalSize(pixmap)).scaled(rect.size(), Qt::KeepAspectRatio);
    const QRectF target(rect.x() + (rect.width() - fitted.width()) / 2, rect.y() + (rect.height() - fitted.height()) / 2,
                        fitted.width(), fitted.height());
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, pixmap, QRectF(pixmap.rect()));
    painter.restore();
}

bool DrawnButton::event(QEvent *event)
{
    // The base class would swallow these events while disabled, so they go straight to the
    // handlers. Moves are not forwarded.
    if (!isEnabled() && m_eventsWhileDisabled) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            mousePressEvent(static_cast<QMouseEvent *>(event));
            return true;
        case QEvent::MouseButtonDblClick:
            mouseDoubleClickEvent(static_cast<QMouseEvent *>(event));
            return true;
        case QEvent::MouseButtonRelease:
            mouseReleaseEvent(static_cast<QMouseEvent *>(event));
            return true;
        default:
            break;
        }
    }
    return QAbstractButton::event(event);
}

bool DrawnButton::hitButton(const QPoint &pos) const
{
    return rect().contains(pos);
}

void DrawnButton::enterEvent(QEnterEvent *event)
{
    event->accept();
    mouseEntered();
}

void DrawnButton::leaveEvent(QEvent *event)
{
    event->accept();
    mouseExited();
}

void DrawnButton::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    m_leftHeld = true;
    mousePressed(event, 1);
}

void DrawnButton::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt sends press, release, double-click, release: the double-click stands for the
    // second press, with a click count of 2.
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    m_leftHeld = true;
    mousePressed(event, 2);
}

void DrawnButton::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // A release counts only after a left press seen here, so each press yields at most one
    // mouseReleased.
    if (event->button() != Qt::LeftButton || !m_leftHeld)
        return;
    m_leftHeld = false;
    // Qt keeps sending the mouse to the pressed widget, so the release can lie outside it.
    mouseReleased(event, hitButton(event->position().toPoint()));
}

void DrawnButton::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

void DrawnButton::keyPressEvent(QKeyEvent *event)
{
    // Ignored keys travel on to the parent, and the space bar does not click the button.
    event->ignore();
}

void DrawnButton::keyReleaseEvent(QKeyEvent *event)
{
    event->ignore();
}
