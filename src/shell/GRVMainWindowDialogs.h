#pragma once

#include "GRVShellSeams.h"

#include <QPointer>

class QMessageBox;
class QWidget;
class GRVWhiteView;

// The main window's own answers to its controller's questions: a question panel inside the
// window for ejecting, message boxes for closing and for locked devices, the system's folder
// chooser and a text question for album names.
class GRVMainWindowDialogs : public GRVShellQuestions
{
public:
    // window: the main window; panelHost: where the in-window question panel goes.
    GRVMainWindowDialogs(QWidget *window, QWidget *panelHost);
    ~GRVMainWindowDialogs() override;

    bool askToCloseWhileRunning(const QString &question) override;
    void askToEject(const QString &question, std::function<void(bool yes)> answer) override;
    void showUnlockAlert(const QString &udid, const QString &message, std::function<void()> onContinue) override;
    std::optional<QString> askNewAlbumName() override;
    std::optional<QString> chooseFolder() override;
    void showWarningAlert(const QString &message) override;

    // The close question as a box, for callers that show it themselves (the tour).
    QMessageBox *makeCloseQuestion(const QString &question);
    // The eject panel while it is shown.
    QWidget *ejectPanel() const { return m_ejectPanel; }

private:
    QWidget *m_window;
    QWidget *m_panelHost;
    QPointer<QWidget> m_ejectPanel;
};
