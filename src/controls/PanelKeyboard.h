#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QKeyEvent;
class QWidget;

// The keyboard of a panel laid over a host widget, as the in-window dialog uses it. While a
// panel has the keys, it has the focus (its first widget); Return presses its default button,
// Esc its cancel button, Tab and Shift+Tab go round its widgets and Space presses the button Tab
// went to. The view the panels lie in takes every key they leave, so none reaches the host's
// widgets behind, and a focus moved to the host (or to a widget holding it) comes back to the
// panel. When the keys are given back, the focus returns to where it was before (to the host
// when that widget is gone).
//
// GUI thread only. The widgets it is given are not owned; a rebuilt view is watched anew.
class PanelKeyboard : public QObject
{
    Q_OBJECT

public:
    // What the keys do on one panel.
    struct Roles
    {
        QWidget *defaultButton = nullptr;   // Return, Enter
        QWidget *cancelButton = nullptr;   // Esc
        QWidget *first = nullptr;   // takes the focus when the panel comes
        QList<QWidget *> order;   // Tab's round, left to right
        // False for a panel that only informs: a focus moved to the host stays there.
        bool holdsFocus = true;
    };

    // isDialogWidget: whether a widget belongs to a dialog's view (any dialog, on any host): a
    // focus moved there is left alone.
    explicit PanelKeyboard(std::function<bool(const QWidget *)> isDialogWidget, QObject *parent = nullptr);

    // The view that ends every key, and the panel widgets that can have the focus.
    void watch(QWidget *view, const QList<QWidget *> &keyWidgets);
    // The widget the panels are laid over; null when none.
    void setHost(QWidget *host) { m_host = host; }

    // Remembers where the focus is now, outside the view, to give it back later.
    void rememberFocus();
    // A panel takes the keys and the focus.
    void take(const Roles &roles);
    // No panel has the keys any longer; the focus stays where it is until giveFocusBack().
    void release();
    bool hasKeys() const { return m_hasKeys; }
    // Return's and Esc's buttons while a panel has the keys (null when none).
    QWidget *defaultButton() const { return m_hasKeys ? m_roles.defaultButton.data() : nullptr; }
    QWidget *cancelButton() const { return m_hasKeys ? m_roles.cancelButton.data() : nullptr; }
    // The focus, when it is still in the view, goes back where it was remembered.
    void giveFocusBack();
    // The view went: nothing is remembered.
    void forget();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Held
    {
        QPointer<QWidget> defaultButton, cancelButton, first;
        QList<QPointer<QWidget>> order;
        bool holdsFocus = true;
    };
    void focusFirst();
    void moveFocus(bool forward);
    bool keyEvent(QObject *watched, QKeyEvent *event);
    void focusChanged(QWidget *now);

    std::function<bool(const QWidget *)> m_isDialogWidget;
    QPointer<QWidget> m_view;
    QList<QPointer<QWidget>> m_keyWidgets;
    QPointer<QWidget> m_host;
    QPointer<QWidget> m_focusBefore;
    Held m_roles;
    bool m_hasKeys = false;
};
