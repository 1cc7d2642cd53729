#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QPixmap>

class QPainter;

// Base of the buttons that paint their whole face and send their action themselves. Qt's own
// press tracking never runs: each button records the mouse state it needs and decides when
// its action goes out by its firing policy. The action is the clicked() signal; "a target
// that answers the action" is a connected clicked().
class DrawnButton : public QAbstractButton
{
    Q_OBJECT

public:
    enum class FirePolicy {
        OnPress,               // the action goes out as the button is pressed
        OnReleaseInside,       // on a release inside the button while it is enabled
        OnAnyRelease,          // on every release, wherever it happens
        OnReleaseWhileEnabled, // on every release while the button is enabled
    };
    enum class MouseAction { Press, Release };

    // Whether a mouse action sends the action under a policy.
    static bool fires(FirePolicy policy, MouseAction action, bool inside, bool enabled);

    FirePolicy firePolicy() const { return m_policy; }
    // True when something listens to the action.
    bool hasAction() const;

    QSize sizeHint() const override;

    // Centred one-line title, trimmed of white space at both ends, in a rectangle.
    static void drawTitle(QPainter &painter, const QString &title, const QRectF &rect, const QFont &font,
                          const QColor &colour);
    // Picture at its natural size with its top-left corner at a point.
    static void drawImage(QPainter &painter, const QPointF &at, const QPixmap &pixmap);
    // Picture scaled proportionally (up or down) to fit a rectangle, centred in it.
    static void drawImageFitted(QPainter &painter, const QRectF &rect, const QPixmap &pixmap);

protected:
    DrawnButton(FirePolicy policy, QWidget *parent);

    bool firesOn(MouseAction action, bool inside) const;
    // Sends the action. Returns false when the button was destroyed by its receiver.
    bool sendAction();
    // Qt hands no mouse events to a disabled widget; a button that must still see them
    // (one that acts while disabled) turns this on.
    void setReceivesEventsWhileDisabled(bool on) { m_eventsWhileDisabled = on; }

    // Hooks, called with the left mouse button only.
    virtual void mouseEntered() {}
    virtual void mouseExited() {}
    virtual void mousePressed(QMouseEvent *event, int clickCount) { Q_UNUSED(event) Q_UNUSED(clickCount) }
    virtual void mouseReleased(QMouseEvent *event, bool inside) { Q_UNUSED(event) Q_UNUSED(inside) }

    bool event(QEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    FirePolicy m_policy;
    bool m_eventsWhileDisabled = false;
    bool m_leftHeld = false;
};
