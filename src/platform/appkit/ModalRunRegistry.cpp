/*
 * Keeps a stack of modal runs so that outside code can end the innermost one. Each run is pushed
 * with a function that ends it, waits in its nested loop, and is popped when that loop returns.
 * While a question is anywhere on the stack, an application-wide event filter is installed, but it
 * acts only when the innermost run is a question. Runs must end in reverse order of their start.
 */
#include "ModalRunRegistry.h"

#include "AppKitLog.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

// Types not listed, such as paint, timer and close events, still reach the windows a question
// shuts out.
bool isInputEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::ContextMenu:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

} // namespace

ModalRunRegistry &ModalRunRegistry::shared()
{
    static ModalRunRegistry registry;
    return registry;
}

ModalRunRegistry::ModalRunRegistry() = default;

ModalRunRegistry::~ModalRunRegistry()
{
    // The shared registry is a static and can outlive the application object, hence the check of
    // qApp.
    if (m_filterInstalled && qApp)
        qApp->removeEventFilter(this);
}

int ModalRunRegistry::push(Run run)
{
    m_runs.push_back(std::move(run));
    const bool anyQuestion = std::any_of(m_runs.begin(), m_runs.end(), [](const Run &r) { return r.isQuestion; });
    if (anyQuestion && !m_filterInstalled && qApp) {
        qApp->installEventFilter(this);
        m_filterInstalled = true;
    }
    Q_EMIT runStarted(depth());
    // The index is the run's place in the stack, which pop() needs back: the first run gets 0
    // while runStarted reports depth 1.
    return depth() - 1;
}

void ModalRunRegistry::pop(int index)
{
    // Runs end innermost first; an outer run cannot return while an inner one is on the stack.
    Q_ASSERT(index == depth() - 1);
    m_runs.resize(std::size_t(index));
    // An outer question may still be waiting, so the filter goes only when no question is left.
    const bool anyQuestion = std::any_of(m_runs.begin(), m_runs.end(), [](const Run &r) { return r.isQuestion; });
    if (!anyQuestion && m_filterInstalled && qApp) {
        qApp->removeEventFilter(this);
        m_filterInstalled = false;
    }
}

int ModalRunRegistry::runLoop(QEventLoop &loop, QWidget *window)
{
    QWidget *topLevel = window ? window->window() : nullptr;
    // The stop function may hold on to the loop longer than the loop lives; the guard then makes
    // it do nothing.
    QPointer<QEventLoop> guardedLoop(&loop);
    Run run;
    run.isQuestion = true;
    run.window = topLevel;
    run.stop = [guardedLoop](int code) {
        if (guardedLoop)
            guardedLoop->exit(code);
    };
    const int index = push(std::move(run));
    QMetaObject::Connection gone;
    // Covers a window deleted without a close or hide event that the filter could act on.
    if (topLevel)
        gone = connect(topLevel, &QObject::destroyed, &loop, [&loop] { loop.exit(Stopped); });
    const int code = loop.exec(QEventLoop::AllEvents);
    // Without a window the connection is empty and this has no effect.
    disconnect(gone);
    pop(index);
    return code;
}

// The run is not marked as a question, so the filter refuses no input and the dialog's own
// modality applies.
int ModalRunRegistry::exec(QDialog *dialog)
{
    if (!dialog)
        return Stopped;
    QPointer<QDialog> guarded(dialog);
    Run run;
    run.stop = [guarded](int code) {
        if (guarded)
            guarded->done(code);
    };
    const int index = push(std::move(run));
    const int code = dialog->exec();
    pop(index);
    return code;
}

void ModalRunRegistry::stopCurrent(int code)
{
    if (m_runs.empty()) {
        qCDebug(lcAppKit) << "no modal run to stop";
        return;
    }
    Run &run = m_runs.back();
    if (run.stopped)
        return;
    // Set before stopping, so the first code wins: a window that closes and then hides asks twice,
    // and the second request is ignored. The run stays on the stack until its loop returns.
    run.stopped = true;
    qCDebug(lcAppKit) << "stopping modal run" << depth() << "with" << code;
    run.stop(code);
}

bool ModalRunRegistry::refusesInput(QObject *receiver) const
{
    if (m_runs.empty() || !m_runs.back().isQuestion)
        return false;
    const QWidget *allowed = m_runs.back().window;
    // With no allowed window the comparison differs for every widget, so all of them are refused.
    if (auto *widget = qobject_cast<QWidget *>(receiver))
        return widget->window() != allowed;
    if (auto *window = qobject_cast<QWindow *>(receiver)) {
        // Popups of the allowed window (menus, completers) are separate windows of their own.
        if (!allowed)
            return true;
        const QWindow *handle = allowed->windowHandle();
        // Follows the transient parents upward, so a window opened on behalf of the allowed one
        // also keeps its input.
        for (const QWindow *w = window; w; w = w->transientParent())
            if (w == handle)
                return false;
        return window->type() != Qt::Popup;
    }
    return false;
}

bool ModalRunRegistry::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_runs.empty() && m_runs.back().isQuestion) {
        const Run &run = m_runs.back();
        const QEvent::Type type = event->type();
        // A window minimised by the user gets a spontaneous hide; only a real hide or close ends it.
        const bool gone = type == QEvent::Close || (type == QEvent::Hide && !event->spontaneous());
        if (gone && run.window && watched == run.window.data()) {
            // The window the question waits in goes away: the question cannot be answered.
            stopCurrent(Stopped);
        } else if (isInputEvent(type) && refusesInput(watched)) {
            return true;
        }
    }
    // A close or hide that has just ended the question is passed on, so the window still handles
    // it.
    return QObject::eventFilter(watched, event);
}
