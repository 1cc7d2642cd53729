/*
 * Creates, shows and destroys the main, About and update windows on the delegate's behalf.
 * attach() must run before the delegate's launch call, which otherwise finds no hook and returns
 * false. After that, menu commands travel from the main window to the delegate, and the delegate
 * calls back here to open the update window, pass it a status and run it. The main and update
 * windows are held in QPointers, which turn null when a window is destroyed elsewhere.
 */
#include "GRVAppWindowSide.h"

#include "GRVGRVShowAboutWindowController.h"
#include "GRVSystemDesktop.h"
#include "GRVUpgradeWindowController.h"
#include "CopyableMessage.h"
#include "ModalRunRegistry.h"
#include "StringTable.h"

GRVAppWindowSide::GRVAppWindowSide(GRVAppDelegate &delegate, const GRVMainWindow::Services &windowServices,
                                   QObject *parent)
    : QObject(parent)
    , m_delegate(delegate)
    , m_windowServices(windowServices)
    , m_desktop(std::make_unique<GRVSystemDesktop>())
{
}

GRVAppWindowSide::~GRVAppWindowSide()
{
    // The update window goes before the main window it was created over. Deleting the main window
    // emits destroyed, whose handler removes the stop hook, so the delegate must still exist at
    // this point.
    delete m_upgradeWindowController.data();
    delete m_mainWindow.data();
}

GRVMainWindow *GRVAppWindowSide::mainWindow() const
{
    return m_mainWindow;
}

GRVUpgradeWindowController *GRVAppWindowSide::upgradeWindow() const
{
    return m_upgradeWindowController;
}

void GRVAppWindowSide::attach()
{
    m_delegate.setUpdateWindowHost(this);
    m_delegate.setWindowHooks({[this] { return showMainWindow(); }, [this] { runAboutWindow(); }});
    connect(&m_delegate, &GRVAppDelegate::logBundleFinished, this, &GRVAppWindowSide::showLogBundleResult);
}

void GRVAppWindowSide::showLogBundleResult(bool ok, const QString &path)
{
    // The file manager may show nothing: the message says where the file is, to copy.
    showCopyableMessage(ok ? QMessageBox::Information : QMessageBox::Warning,
                        StringTable::localizedString(ok ? QStringLiteral("SendLog_Saved") : QStringLiteral("SendLog_Failed")),
                        ok ? path : QString(), m_mainWindow, QStringLiteral("logBundleMessage"));
}

bool GRVAppWindowSide::showMainWindow()
{
    // Closing the window destroys it and clears the pointer, so a later call builds a new one with
    // its own hook and connections. While it is open, a call only brings it to the front.
    if (!m_mainWindow) {
        m_mainWindow = new GRVMainWindow(m_windowServices);
        m_mainWindow->setAttribute(Qt::WA_DeleteOnClose);
        // Quitting without the window's close (the session ends, the application is told to
        // quit) stops the pages' work the same way before the temporary folder goes.
        QPointer<GRVMainWindow> window = m_mainWindow;
        // The hook holds its own guarded pointer instead of reading m_mainWindow, and counts a
        // destroyed window as stopped.
        const GRVAppDelegate::StopHookId hook = m_delegate.addStopHook(
            {QStringLiteral("main window"),
             [window] {
                 if (window)
                     window->controller().stopWorkForQuit();
             },
             [window](QDeadlineTimer deadline) { return !window || window->controller().waitUntilWorkStopped(deadline); }});
        connect(m_mainWindow, &QObject::destroyed, this, [this, hook] { m_delegate.removeStopHook(hook); });
        const auto titles = m_delegate.loadToolBarTitle();
        if (!titles.isEmpty())
            m_mainWindow->loadToolBarTitle(titles.first().title);
        connect(m_mainWindow, &GRVMainWindow::menuCommand, this, [this](GRVMainWindow::MenuCommand command) {
            using Command = GRVMainWindow::MenuCommand;
            switch (command) {
            case Command::About: m_delegate.aboutMeneItem(); break;
            case Command::CheckUpdates: m_delegate.checkUpMenuItem(); break;
            case Command::SendLog: m_delegate.sendLogitem(); break;
            case Command::HomePage: m_delegate.homeMenuItem(); break;
            case Command::ContactUs: m_delegate.OnlineGuideMuneItem(); break;
            case Command::Facebook: m_delegate.VelnorOnFacebookMuneItem(); break;
            }
        });
    }
    m_mainWindow->show();
    m_mainWindow->raise();
    m_mainWindow->activateWindow();
    return true;
}

void GRVAppWindowSide::runAboutWindow()
{
    GRVGRVShowAboutWindowController about(*m_desktop, m_mainWindow);
    ModalRunRegistry::shared().exec(&about);
}

void GRVAppWindowSide::newUpdateWindow()
{
    // A manual check starts with a fresh window, so nothing from an earlier check is left showing.
    delete m_upgradeWindowController.data();
    m_upgradeWindowController = new GRVUpgradeWindowController(*m_desktop, m_mainWindow);
}

void GRVAppWindowSide::runUpdateWindow()
{
    if (m_upgradeWindowController)
        ModalRunRegistry::shared().exec(m_upgradeWindowController);
}

void GRVAppWindowSide::updaterStatus(int status, std::shared_ptr<const GRVUpdateInfo> UpdateInfo)
{
    // A status that arrives after the window is gone is dropped.
    if (m_upgradeWindowController)
        m_upgradeWindowController->updaterStatus(status, std::move(UpdateInfo));
}

void GRVAppWindowSide::showUpdatewindowByBackGround(std::shared_ptr<const GRVUpdateInfo> UpdateInfo)
{
    delete m_upgradeWindowController.data();
    // The result is already known here, so the window gets it on construction and no updaterStatus
    // call is needed.
    m_upgradeWindowController = new GRVUpgradeWindowController(*m_desktop, std::move(UpdateInfo), m_mainWindow);
    runUpdateWindow();
}
