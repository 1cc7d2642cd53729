#pragma once

#include "GRVAppDelegate.h"
#include "GRVMainWindow.h"
#include "GRVUpdateWindowHost.h"

#include <QObject>
#include <QPointer>

#include <memory>

class GRVDesktop;
class GRVUpgradeWindowController;

// The application delegate's windows: the main window (with the menu's commands wired to the
// delegate and its running work registered as a quit-time stop hook), the modal About window
// and the update window of the manual check.
class GRVAppWindowSide : public QObject, public GRVUpdateWindowHost
{
    Q_OBJECT
public:
    // windowServices: what the main window works over (empty fields: the process-wide ones).
    explicit GRVAppWindowSide(GRVAppDelegate &delegate, const GRVMainWindow::Services &windowServices = {},
                              QObject *parent = nullptr);
    ~GRVAppWindowSide() override;

    // Plugs the windows into the delegate (window hooks, update window host, and the message
    // that tells where a log bundle was saved or that it could not be).
    void attach();

    bool showMainWindow();
    void runAboutWindow();
    GRVMainWindow *mainWindow() const;
    GRVUpgradeWindowController *upgradeWindow() const;

    void newUpdateWindow() override;
    void runUpdateWindow() override;
    void updaterStatus(int status, std::shared_ptr<const GRVUpdateInfo> UpdateInfo) override;
    void showUpdatewindowByBackGround(std::shared_ptr<const GRVUpdateInfo> UpdateInfo) override;

private:
    void showLogBundleResult(bool ok, const QString &path);

    GRVAppDelegate &m_delegate;
    GRVMainWindow::Services m_windowServices;
    std::unique_ptr<GRVDesktop> m_desktop;
    QPointer<GRVMainWindow> m_mainWindow;
    QPointer<GRVUpgradeWindowController> m_upgradeWindowController;
};
