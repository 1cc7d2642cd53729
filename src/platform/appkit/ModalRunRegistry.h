#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QDialog;
class QEventLoop;
class QWidget;

// The application's modal runs, innermost last: blocking questions (a nested event loop) and
// dialogs run with QDialog::exec. Whoever must end "the current modal run" from outside (a
// device that goes, a main window that closes) calls stopCurrent(), which ends the innermost
// run only and does nothing when none is active.
//
// While a question loop is the current run, mouse, key and wheel input to every top-level
// window except the question's own is refused; timers, queued calls and notifications go on
// being served inside the wait. A question's run also ends with Stopped when its window is
// closed, hidden or destroyed, so a wait never outlives the window it was asked in.
//
// GUI thread only.
class ModalRunRegistry : public QObject
{
    Q_OBJECT

public:
    // What a run that was stopped from outside returns (the toolkit's "stop" response).
    static constexpr int Stopped = -1000;

    static ModalRunRegistry &shared();

    ModalRunRegistry();
    ~ModalRunRegistry() override;

    // Runs the loop as the current modal run and returns the code it exits with: the one the
    // caller's own answer passes to loop.exit(), or the code given to stopCurrent(). window: the
    // top-level window (or any widget in it) that keeps receiving input; null refuses input to
    // every window.
    int runLoop(QEventLoop &loop, QWidget *window);
    // Runs the dialog with exec() as the current modal run; stopCurrent(code) ends it with
    // done(code). Returns what exec() returns.
    int exec(QDialog *dialog);

    // Ends the innermost modal run with the code; no effect when no run is active.
    void stopCurrent(int code = Stopped);
    bool isRunning() const { return !m_runs.empty(); }
    int depth() const { return int(m_runs.size()); }

Q_SIGNALS:
    void runStarted(int depth);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Run
    {
        std::function<void(int)> stop;
        QPointer<QWidget> window;   // the question's window; null for a dialog run
        bool isQuestion = false;
        bool stopped = false;
    };
    int push(Run run);
    void pop(int index);
    bool refusesInput(QObject *receiver) const;

    std::vector<Run> m_runs;
    bool m_filterInstalled = false;
};
