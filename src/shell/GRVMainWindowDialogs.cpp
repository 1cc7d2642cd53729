/*
 * Puts the main window's questions and notices on screen and hands the answers back in two ways.
 * The close question, the album name and the folder chooser hold their caller until there is a
 * result; the eject question and the unlock alert return at once and answer later through a
 * callback. Closing and ejecting share one in-window dialog, so m_closeQuestionUp and
 * m_ejectAnswer tell the code which question is waiting. Warnings have a second dialog, and the
 * text kept in m_shownWarning is the key for withdrawing them.
 */
#include "GRVMainWindowDialogs.h"

#include "GRVAlert.h"
#include "GRVAlertOperationViewController.h"
#include "GRVOpenPanel.h"
#include "StringTable.h"

#include <QAbstractButton>
#include <QWidget>

namespace {
QString localized(const char *key)
{
    return StringTable::localizedString(QString::fromLatin1(key));
}
} // namespace

GRVMainWindowDialogs::GRVMainWindowDialogs(QWidget *window, QWidget *pageHost)
    : m_window(window)
    , m_pageHost(pageHost)
    , m_alertOperation(new GRVAlertOperationViewController(this))
    , m_warning(new GRVAlertOperationViewController(this))
{
    m_warning->setObjectName(QStringLiteral("warning"));
    m_warning->setDelegate(this);
    // Its notices only inform: the page, its Back and the device list stay usable beside them.
    m_warning->setLeavesHostUsable(true);
    // The lambda reads m_shownWarning at the click, not at the connection, so OK takes down
    // whichever warning is current by then.
    connect(m_warning, &GRVAlertOperationViewController::okBtnOperationRequested, this,
            [this] { withdrawWarningAlert(m_shownWarning); });
    m_alertOperation->setObjectName(QStringLiteral("alertOperation"));
    m_alertOperation->setDelegate(this);
    connect(m_alertOperation, &GRVAlertOperationViewController::cleanBtnOperationRequested, this,
            &GRVMainWindowDialogs::cleanBtnOperation);
    connect(m_alertOperation, &GRVAlertOperationViewController::cancelBtnOperationRequested, this,
            &GRVMainWindowDialogs::cancelBtnOperation);
}

GRVMainWindowDialogs::~GRVMainWindowDialogs() = default;

bool GRVMainWindowDialogs::askToCloseWhileRunning(const QString &question)
{
    m_alertOperation->setIsBackPhotoManage(true);
    m_alertOperation->loadViewController(m_window, GRVPanelCode::ConfirmationIn);
    // Raised only around the blocking showAlert call. Timers and device reports still run during
    // that wait, and one of them may call withdrawCloseQuestion, which needs the flag to know that
    // there is a question to cancel.
    m_closeQuestionUp = true;
    const int answer = m_alertOperation->showAlert(question, QStringLiteral("NO"), QStringLiteral("YES"));
    m_closeQuestionUp = false;
    // The panel is taken out here for every answer but Ok; after Ok it is left as it is and the
    // caller goes on with closing.
    if (answer != GRVAlertOperationViewController::Ok)
        m_alertOperation->loadViewController(m_window, GRVPanelCode::ConfirmationOut);
    m_alertOperation->setIsBackPhotoManage(false);
    return answer == GRVAlertOperationViewController::Ok;
}

void GRVMainWindowDialogs::withdrawCloseQuestion()
{
    if (m_closeQuestionUp)
        m_alertOperation->cancelAction();
}

void GRVMainWindowDialogs::askToEject(const QString &question, std::function<void(bool)> answer)
{
    // Stored before the panel appears, because the button handlers treat an empty m_ejectAnswer as
    // a click that does not concern them.
    m_ejectAnswer = std::move(answer);
    m_alertOperation->loadViewController(m_pageHost, GRVPanelCode::ConfirmationIn);
    m_alertOperation->showCleanBeforeStatus(question, localized("Confirm_Window_No"), localized("Confirm_Window_Yes"));
}

void GRVMainWindowDialogs::cleanBtnOperation(GRVAlertOperationViewController *dialog)
{
    Q_UNUSED(dialog)
    if (!m_ejectAnswer)
        return;   // not the eject question's button
    m_alertOperation->loadViewController(m_pageHost, GRVPanelCode::NoticeOut);
    // The member is emptied before the callback runs. The callback may therefore ask a new eject
    // question without its stored answer being wiped afterwards, and a second click finds nothing
    // to answer.
    if (auto answer = std::exchange(m_ejectAnswer, nullptr))
        answer(true);
}

void GRVMainWindowDialogs::cancelBtnOperation(GRVAlertOperationViewController *dialog)
{
    Q_UNUSED(dialog)
    if (!m_ejectAnswer)
        return;
    m_alertOperation->loadViewController(m_pageHost, GRVPanelCode::ConfirmationOut);
    if (auto answer = std::exchange(m_ejectAnswer, nullptr))
        answer(false);
}

void GRVMainWindowDialogs::showUnlockAlert(const QString &udid, const QString &message, std::function<void()> onContinue)
{
    // One alert per report, each for its own device, none of them blocking the window.
    std::unique_ptr<GRVAlert> made = GRVAlert::alertWithMessageText(message, localized("Unlock_Device_Continue"),
                                                                   QString(), QString(), QString(), m_window);
    // open() returns while the alert is still showing, so the unique_ptr must let go here or it
    // would destroy the alert at the end of this function. WA_DeleteOnClose takes over the
    // deletion.
    GRVAlert *alert = made.release();
    alert->setObjectName(QStringLiteral("unlockAlert_%1").arg(udid));
    alert->setWindowTitle(QStringLiteral("CorvoPhoto"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::ApplicationModal);
    QAbstractButton *proceed = alert->defaultButtonWidget();
    // buttonClicked reports whichever button was pressed, so the pointer comparison limits
    // onContinue to the default one. With the alert as context object, the connection ends when
    // the alert is deleted.
    connect(alert, &QMessageBox::buttonClicked, alert, [proceed, onContinue](QAbstractButton *button) {
        if (button == proceed)
            onContinue();
    });
    alert->open();
}

std::optional<QString> GRVMainWindowDialogs::askNewAlbumName()
{
    // A dialog of its own, not the window's: the window's may be showing something else.
    GRVAlertOperationViewController dialog;
    dialog.loadViewController(m_pageHost, GRVPanelCode::NewAlbumIn);
    const int answer = dialog.showAddNewAlbum(localized("AddNewAlbum"), localized("Confirm_Window_Cancel"),
                                              localized("Confirm_Window_Yes"));
    // Read before NewAlbumOut, so the result does not depend on what taking the panel out does to
    // the field. The text is not checked here: on Ok it is returned as it stands, and nullopt
    // means only that the answer was not Ok.
    const QString name = dialog.getAlbumNewName();
    dialog.loadViewController(m_pageHost, GRVPanelCode::NewAlbumOut);
    if (answer != GRVAlertOperationViewController::Ok)
        return std::nullopt;
    return name;
}

std::optional<QString> GRVMainWindowDialogs::chooseFolder(const QString &startFolder)
{
    std::unique_ptr<GRVOpenPanel> panel = GRVOpenPanel::openPanel(m_window);
    panel->setWindowTitle(localized("OpenPanel_ExportFolder_Title"));
    panel->setDirectoryURL(QUrl::fromLocalFile(startFolder));
    panel->setCanChooseDirectories(true);
    panel->setCanChooseFiles(false);
    panel->setAllowsMultipleSelection(false);
    // A choice that is not a local file counts as no choice, since toLocalFile() would turn it
    // into an empty path.
    if (panel->runModal() != GRVOpenPanel::OK || !panel->URL().isLocalFile())
        return std::nullopt;
    return panel->URL().toLocalFile();
}

void GRVMainWindowDialogs::showWarningAlert(const QString &message)
{
    // The page area's notice, as every other notice of the window: it waits for nobody, so the
    // window's keys (Quit), its reports (the device answers again) and the page beside it go on
    // while it shows.
    m_shownWarning = message;
    m_warning->showNoSelectStatus(message, localized("Confirm_Window_Ok"));
    m_warning->loadViewController(m_pageHost, GRVPanelCode::NoticeIn);
}

void GRVMainWindowDialogs::withdrawWarningAlert(const QString &message)
{
    // The text must match, so a late withdrawal cannot remove a newer notice: if "A" was shown and
    // then replaced by "B", withdrawing "A" compares it with "B" and returns.
    if (m_shownWarning.isEmpty() || message != m_shownWarning)
        return;
    // The OK handler passes m_shownWarning itself by reference, so message may be empty from here
    // on and must not be read after this line.
    m_shownWarning.clear();
    m_warning->loadViewController(m_pageHost, GRVPanelCode::NoticeOut);
}
