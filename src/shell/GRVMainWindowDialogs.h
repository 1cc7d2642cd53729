#pragma once

#include "GRVShellSeams.h"

#include <QObject>
#include <QPointer>

class GRVAlertOperationViewController;
class QWidget;

// The main window's own answers to its controller's questions: the in-window dialog for
// closing, ejecting and naming a new album, an alert per locked device, the folder chooser and
// warnings. The blocking questions keep the window live (timers, device reports) while they
// wait.
class GRVMainWindowDialogs : public QObject, public GRVShellQuestions
{
    Q_OBJECT
public:
    // window: the main window (the close question's host); pageHost: the page area (the eject
    // and new-album panels' host).
    GRVMainWindowDialogs(QWidget *window, QWidget *pageHost);
    ~GRVMainWindowDialogs() override;

    bool askToCloseWhileRunning(const QString &question) override;
    void withdrawCloseQuestion() override;
    void askToEject(const QString &question, std::function<void(bool yes)> answer) override;
    void showUnlockAlert(const QString &udid, const QString &message, std::function<void()> onContinue) override;
    std::optional<QString> askNewAlbumName() override;
    std::optional<QString> chooseFolder(const QString &startFolder) override;
    void showWarningAlert(const QString &message) override;
    void withdrawWarningAlert(const QString &message) override;

    // The window's in-window dialog (close and eject questions).
    GRVAlertOperationViewController &alertOperation() const { return *m_alertOperation; }
    // The warnings' own in-window dialog, over the page area.
    GRVAlertOperationViewController &warning() const { return *m_warning; }
    // The warning shown now; empty when none is.
    QString shownWarning() const { return m_shownWarning; }

    // The in-window dialog's buttons, wired to its operations.
    void cleanBtnOperation(GRVAlertOperationViewController *dialog);
    void cancelBtnOperation(GRVAlertOperationViewController *dialog);

private:
    QWidget *m_window;
    QWidget *m_pageHost;
    GRVAlertOperationViewController *m_alertOperation;
    GRVAlertOperationViewController *m_warning;
    std::function<void(bool)> m_ejectAnswer;
    bool m_closeQuestionUp = false;
    QString m_shownWarning;
};
