#pragma once

#include "GRVSendLogFile.h"
#include "GRVUpdateListener.h"
#include "ShellServices.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <vector>

class GRVCheckUpdater;
class GRVDesktop;
class GRVUpdateWindowHost;
class QNetworkAccessManager;

// The application's delegate, without windows: quit cleanup, the log bundle, the manual
// update check and the web links of the menu. The window side (main window, About window,
// update window, menu) plugs in through GRVUpdateWindowHost, the window hooks and the stop
// hooks; the desktop through GRVDesktop. GUI thread only.
class GRVAppDelegate : public QObject, public GRVUpdateListener
{
    Q_OBJECT

public:
    struct Environment
    {
        GRVDesktop *desktop = nullptr;               // empty: the delegate's own GRVSystemDesktop
        ShellServices services;                      // empty fields: the process-wide ones
        QString documentsFolder;                     // empty: the user's Documents folder
        // The log bundle's sources and device facts (its services are these).
        std::function<void(GRVSendLogFileEnvironment &)> prepareLogBundle;
        // The update check's network (empty: the checker's own) and time limit.
        QNetworkAccessManager *network = nullptr;
        int updateTimeoutMs = 30000;
        // How long quitting waits for the stop hooks, in all.
        int stopTimeoutMs = 15000;
    };

    // The window side's part of the menu commands and of launching. Unset hooks do nothing.
    struct WindowHooks
    {
        // Creates and shows the main window; false when it could not be made.
        std::function<bool()> showMainWindow;
        // Shows the About window modally.
        std::function<void()> runAboutWindow;
    };

    // Work that must reach a safe point before the temporary folder goes at quit (a run that
    // holds the device's sync lock, a database write-back). requestStop is called on the GUI
    // thread and returns at once; waitUntilStopped returns true once the work has stopped,
    // false when the deadline passed first.
    struct StopHook
    {
        QString name;
        std::function<void()> requestStop;
        std::function<bool(QDeadlineTimer deadline)> waitUntilStopped;
    };
    using StopHookId = quint64;

    // A menu item's outlet name and its title.
    struct MenuTitle
    {
        QString item;
        QString title;
    };

    static constexpr char kBundleFolderName[] = "DovuraDezuVur";

    explicit GRVAppDelegate(QObject *parent = nullptr);
    explicit GRVAppDelegate(Environment environment, QObject *parent = nullptr);
    ~GRVAppDelegate() override;

    void setUpdateWindowHost(GRVUpdateWindowHost *host) { m_updateWindowHost = host; }
    void setWindowHooks(WindowHooks hooks) { m_windowHooks = std::move(hooks); }
    StopHookId addStopHook(StopHook hook);
    void removeStopHook(StopHookId id);

    // Makes every text lookup of the run use the English table ("AppleLanguages" = ("en")).
    void awakeFromNib();
    // The seven menu items and their titles (string-table texts, the key where none).
    QList<MenuTitle> loadToolBarTitle() const;
    bool applicationDidFinishLaunching();
    static bool applicationShouldTerminateAfterLastWindowClosed() { return true; }
    // Stops the registered work (bounded), then removes the temporary folder. Runs on the
    // application's aboutToQuit; calling it again does no harm.
    void applicationWillTerminate();

    void aboutMeneItem();
    void checkUpMenuItem();
    // Builds the log bundle on a worker and leaves it in Documents/DovuraDezuVur, shown in
    // the file manager; ignored while a bundle is being built. logBundleFinished tells the end.
    void sendLogitem();
    bool isSendingLog() const { return m_sendingLog; }
    void homeMenuItem();
    void OnlineGuideMuneItem();
    void VelnorOnFacebookMuneItem();

    void UpdaterStatus(int status, std::shared_ptr<const GRVUpdateInfo> UpdateInfo, bool Manual) override;

    // Where a finished bundle goes.
    QString logBundleFolder() const;

Q_SIGNALS:
    // ok: the bundle is at path (in the bundle folder) and was handed to the file manager.
    void logBundleFinished(bool ok, const QString &path);

private:
    struct BundleResult
    {
        bool ok = false;
        QString path;
    };
    // On the bundle worker.
    static BundleResult buildAndPlaceLogBundle(const GRVSendLogFileEnvironment &environment, const QString &folder);
    void openWebLink(const char *key);

    Environment m_env;
    std::unique_ptr<GRVDesktop> m_ownDesktop;
    GRVUpdateWindowHost *m_updateWindowHost = nullptr;
    WindowHooks m_windowHooks;
    std::vector<std::pair<StopHookId, StopHook>> m_stopHooks;
    StopHookId m_lastStopHookId = 0;
    std::unique_ptr<GRVCheckUpdater> m_checker;
    bool m_hasCheckUpdateBymanual = false;
    bool m_sendingLog = false;
    QThreadPool m_bundlePool;
};
