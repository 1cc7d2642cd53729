#include "PanelKeyboard.h"

#include "GRVGeneralButton.h"

#include <QApplication>
#include <QKeyEvent>

namespace {

// A widget of a panel the keyboard can use now: shown in its panel and enabled.
bool usable(const QWidget *w)
{
    return w && !w->isHidden() && w->isEnabled();
}

// The application's Quit: never held by a panel.
bool isQuit(const QKeyEvent *event)
{
    return event->matches(QKeySequence::Quit) || event->keyCombination() == QKeyCombination(Qt::CTRL, Qt::Key_Q);
}

void pressForKey(QWidget *button)
{
    auto *b = qobject_cast<GRVGeneralButton *>(button);
    if (b && b->isVisible() && b->isEnabled())
        b->click();
}

}   // namespace

PanelKeyboard::PanelKeyboard(std::function<bool(const QWidget *)> isDialogWidget, QObject *parent)
    : QObject(parent)
    , m_isDialogWidget(std::move(isDialogWidget))
{
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        connect(app, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { focusChanged(now); });
}

void PanelKeyboard::watch(QWidget *view, const QList<QWidget *> &keyWidgets)
{
    // Return and Esc reach the view from whatever has the focus in a panel (a name field takes
    // only the keys it types with); Tab and Space are taken from the focused widget itself,
    // before Qt's own focus chain or the field sees them.
    m_view = view;
    m_keyWidgets.clear();
    for (QWidget *w : keyWidgets) {
        w->installEventFilter(this);
        m_keyWidgets.append(w);
    }
    view->installEventFilter(this);
}

void PanelKeyboard::rememberFocus()
{
    if (!m_view)
        return;
    QWidget *focus = m_view->window()->focusWidget();
    m_focusBefore = focus && focus != m_view && !m_view->isAncestorOf(focus) ? focus : nullptr;
}

void PanelKeyboard::take(const Roles &roles)
{
    m_roles = {roles.defaultButton, roles.cancelButton, roles.first, {}, roles.holdsFocus};
    for (QWidget *w : roles.order)
        m_roles.order.append(w);
    m_hasKeys = true;
    focusFirst();
}

void PanelKeyboard::release()
{
    m_hasKeys = false;
    m_roles = {};
}

void PanelKeyboard::forget()
{
    release();
    m_focusBefore = nullptr;
    m_host = nullptr;
}

void PanelKeyboard::giveFocusBack()
{
    QWidget *before = m_focusBefore;
    m_focusBefore = nullptr;
    if (!m_view)
        return;
    QWidget *focus = m_view->window()->focusWidget();
    if (!focus || (focus != m_view && !m_view->isAncestorOf(focus)))
        return;   // the focus is somewhere else already
    if (before && before->isVisible() && before->isEnabled() && before->window() == m_view->window())
        before->setFocus(Qt::OtherFocusReason);
    else if (m_host && m_host->isVisible())
        m_host->setFocus(Qt::OtherFocusReason);   // keys go on reaching the host's own keys
    else
        focus->clearFocus();
}

void PanelKeyboard::focusFirst()
{
    QWidget *target = usable(m_roles.first) ? m_roles.first.data() : nullptr;
    for (const QPointer<QWidget> &w : std::as_const(m_roles.order)) {
        if (!target && usable(w))
            target = w;
    }
    // A panel without a button to focus keeps the keys itself.
    if (QWidget *focus = target ? target : m_view.data())
        focus->setFocus(Qt::OtherFocusReason);
}

void PanelKeyboard::moveFocus(bool forward)
{
    QList<QWidget *> round;
    for (const QPointer<QWidget> &w : std::as_const(m_roles.order)) {
        if (usable(w))
            round.append(w);
    }
    if (round.isEmpty() || !m_view)
        return;
    const qsizetype at = round.indexOf(m_view->window()->focusWidget());
    const qsizetype n = round.size();
    const qsizetype next = at < 0 ? (forward ? 0 : n - 1) : (at + (forward ? 1 : n - 1)) % n;
    round[next]->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

bool PanelKeyboard::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        if (m_view && (watched == m_view || m_keyWidgets.contains(qobject_cast<QWidget *>(watched))))
            return keyEvent(watched, static_cast<QKeyEvent *>(event));
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

bool PanelKeyboard::keyEvent(QObject *watched, QKeyEvent *event)
{
    const bool press = event->type() == QEvent::KeyPress;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    const bool tab = (key == Qt::Key_Tab || key == Qt::Key_Backtab) && !(modifiers & ~Qt::ShiftModifier);
    if (watched != m_view) {
        // A panel's own widget: Tab and Space are taken here, the rest goes on to the field
        // (typing) and then up to the view.
        if (!press || !m_hasKeys)
            return false;
        if (tab) {
            moveFocus(key == Qt::Key_Tab && !(modifiers & Qt::ShiftModifier));
            return true;
        }
        // Space presses the button Tab went to (the one with the ring), never the default one
        // the panel started on: a Space meant for the page behind must not answer Yes.
        if (key == Qt::Key_Space && modifiers == Qt::NoModifier) {
            if (auto *button = qobject_cast<GRVGeneralButton *>(watched)) {
                if (button->showsFocusRing())
                    pressForKey(button);
                return true;
            }
        }
        return false;
    }
    // Quit is the window's, whichever panel shows (the window asks first while work runs).
    if (isQuit(event))
        return false;
    // The view: what its panels leave ends here, so no key reaches the host's widgets.
    event->accept();
    if (!press || !m_hasKeys)
        return true;
    if (tab)
        moveFocus(key == Qt::Key_Tab && !(modifiers & Qt::ShiftModifier));
    else if (key == Qt::Key_Escape && modifiers == Qt::NoModifier)
        pressForKey(m_roles.cancelButton);
    else if ((key == Qt::Key_Return || key == Qt::Key_Enter) && modifiers == Qt::NoModifier)
        pressForKey(m_roles.defaultButton);
    return true;
}

void PanelKeyboard::focusChanged(QWidget *now)
{
    if (!m_hasKeys || !m_roles.holdsFocus || !m_view || !m_host || !now || !m_host->isVisible())
        return;
    if (now->window() != m_view->window() || now == m_view || m_view->isAncestorOf(now) ||
        (m_isDialogWidget && m_isDialogWidget(now)))
        return;
    // The focus went to the host's widgets (or to a widget holding the host) while the panel is
    // shown: it comes back, so the keys stay with the panel.
    if (now == m_host || m_host->isAncestorOf(now) || now->isAncestorOf(m_host))
        focusFirst();
}
