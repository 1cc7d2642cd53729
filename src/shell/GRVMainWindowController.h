#pragma once

#include "GRVDeviceArc.h"
#include "GRVDeviceList.h"
#include "GRVMainWindowBar.h"
#include "GRVPage.h"
#include "GRVShellSeams.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class GRVBaseInfo;
class GRVDesktop;
class GRVPageFactory;
class NotificationCenter;
struct Notification;

// The main window's rules, without widgets: the connected devices and the shown one, their
// photo models, the four pages and their states, the busy flag, navigation, the action
// button's dispatch, the bottom bar, the destination pop-up, the capacity ring's figures and
// closing. The window's widgets (GRVMainWindow) draw this state and forward the user's clicks;
// tests drive it with fakes of the devices, the questions and the pages.
//
// Lives on the GUI thread. Device and transfer reports may be posted on other threads; the
// handlers move to the GUI thread first. Model loads and space reads run on workers and come
// back queued; a result for a device that left (or was plugged in again meanwhile) is dropped.
class GRVMainWindowController : public QObject, public GRVMainWindowDelegate
{
    Q_OBJECT
public:
    enum class WindowMode {
        NoDevice,   // the no-device view with the link text
        Loading,    // the no-device view with the loading text
        Device,     // the device view with a page
    };

    // The capacity ring as the window shows it.
    struct Ring
    {
        QString freeFieldStr;
        QString sizeFieldStr;
        std::optional<GRVDeviceArc> arc;   // none until the first space read
    };

    // Delays of the window's timed steps, in milliseconds (tests set them to 0).
    struct Timings
    {
        int removeAfterSwap = 400;
        int loadSizeAfterShow = 400;
        int transComplete = 2000;
        int safePointWait = 10000;
    };

    // How a worker job is run; the default uses the global thread pool.
    using WorkerRunner = std::function<void(std::function<void()>)>;

    GRVMainWindowController(NotificationCenter &center, GRVShellDevices &devices, GRVShellQuestions &questions,
                            GRVDesktop &desktop, const GRVPageFactory &pages, QObject *parent = nullptr);
    ~GRVMainWindowController() override;

    void setTimings(const Timings &timings) { m_timings = timings; }
    void setWorkerRunner(WorkerRunner runner) { m_runWorker = std::move(runner); }

    // Window set-up: observers, the bar's start state, device watching starts.
    void awakeFromNib();

    // --- devices ------------------------------------------------------------------------
    void deviceConnected(const Notification &note);
    void ipodCreateComplete(const Notification &note);
    void deviceDisconnected(const Notification &note);
    void devicePwdProtected(const Notification &note);
    // A device plugged in did not answer while it was connected: it is told as one that stopped
    // answering (a replug may help), never asked to unlock.
    void deviceSilentAtConnect(const Notification &note);
    void deviceSilentAtConnectEnded(const Notification &note);
    // A loaded device stopped answering: its page asks the user to plug it in again, now when
    // it is shown, else whenever it is shown next while the device stays connected.
    void deviceStoppedAnswering(const Notification &note);
    // It answers again: it is used as before, and its page no longer asks for a replug.
    void deviceAnswersAgain(const Notification &note);
    // The unlock alert of a device ended with "Continue".
    void alertDidEnd(const QString &udid);
    // The device button: opens (or closes) the device chooser, unless refused.
    void changeDevice();
    void closeChooser();
    void onItemClicked(const QString &key);
    void onItemExitClicked() {}
    // A chooser row's eject button.
    void backdrive(const QString &key);
    void cleanBtnOperation();
    void cancelBtnOperation();
    // The notice panel's OK; the window never shows that panel.
    void okBtnOperation() {}
    // Hides the eject question and asks the pool to connect the device again.
    void resCheckConnect(const QString &udid);
    void isDisConnectedSwitchDevice();

    // --- navigation, action button, bar ---------------------------------------------------
    // The four navigation buttons. False when the switch was refused.
    bool signOneBtn();
    bool signTwoBtn();
    bool signThreeBtn();
    bool signFourBtn();
    void selectiveMode();
    void transComplete(const Notification &note);
    // The quick-list toggle was clicked: it has flipped its state already.
    void isQiuckList();
    void setTheNumberOfStatistics(const Notification &note);
    void setSizeOfStatistics(const Notification &note);
    void showWarningAlert(const QString &message);
    // The user picked an entry of the destination pop-up.
    void doPopUpBtn(int index);

    // --- window ----------------------------------------------------------------------------
    // The window's close button. True when the window may close (asks first while a page runs;
    // then stops running work and waits for it, bounded).
    bool closeWindow();
    // Quitting by other ways than the window (the session ends, the application is told to
    // quit): every page's work is told to stop (its teardown), at once.
    void stopWorkForQuit();
    // Waits until the deadline at most for the pages' work to reach a safe point; true when
    // all of it did.
    bool waitUntilWorkStopped(QDeadlineTimer deadline);
    // The no-device view's guide button and link.
    void toguideBtn();
    void textViewClickedOnLink();

    // --- the bottom bar, for the window's widgets ------------------------------------------
    GRVBarButton *signBtn() { return &m_signBtn; }
    GRVBarPopUp *getPopUpButton() { return &m_popUpButton; }
    GRVBarLabel *getPupoBtnHeadTo() { return &m_pupoBtnHeadTo; }
    GRVBarLabel *getSelectPhotoLabel() { return &m_selectPhotoLabel; }
    GRVBarToggle *getQuickListBtn() { return &m_qiuckListBtn; }
    GRVBarLabel *trashTotalSizeTextField() { return &m_trashTotalSizeTextField; }

    // --- GRVMainWindowDelegate ------------------------------------------------------------
    void applyBar(const GRVBarRequest &request) override;
    std::optional<GRVBarChoice> selectedPopUpChoice() const override;
    GRVPageState toMacPageState() const override { return m_toMacPageState; }
    void setToMacPageState(GRVPageState state) override { pageStateChanged(m_toMacPageState = state); }
    GRVPageState importPageState() const override { return m_importPageState; }
    void setImportPageState(GRVPageState state) override { pageStateChanged(m_importPageState = state); }
    GRVPageState convertPageState() const override { return m_convertPageState; }
    void setConvertPageState(GRVPageState state) override { pageStateChanged(m_convertPageState = state); }
    GRVPageState cleanPageState() const override { return m_cleanPageState; }
    void setCleanPageState(GRVPageState state) override { pageStateChanged(m_cleanPageState = state); }
    bool isCanTagAllBtn() const override { return m_isCanTagAllBtn; }
    void setIsCanTagAllBtn(bool busy) override;
    GRVPageCode swicthView() const override { return m_swicthView; }
    void loadDeviceSize() override;
    void addMenuItemToPopUpBtn(int mode) override;
    void importBackMain() override;
    void importJumpView(bool toPhotoLibrary) override;

    // --- state the widgets draw -------------------------------------------------------------
    WindowMode windowMode() const { return m_windowMode; }
    QList<std::shared_ptr<GRVBaseInfo>> allDevice() const { return m_deviceList.entries(); }
    QString shownKey() const { return m_deviceList.shownKey(); }
    QString uniqKey() const { return m_deviceList.uniqKey(); }
    QString deviceButtonTitle() const { return m_deviceButtonTitle; }
    // The device's class ("iPhone", "iPad", "iPod"): the chooser's picture.
    QString deviceClass(const QString &key) const { return m_devices.deviceClass(key); }
    bool isDeviceButtonDisabled() const { return m_deviceButtonDisabled; }
    bool isNavigationEnabled() const { return m_navigationEnabled; }
    bool isNavigationDown(GRVPageCode page) const { return m_navDown[static_cast<int>(page)]; }
    bool isChooserShown() const { return m_chooserShown; }
    bool isChooseBtnHidden() const { return m_chooseBtnHidden; }
    bool isQuickListLabelHidden() const { return m_quickListLabelHidden; }
    const Ring &ring() const { return m_ring; }
    // The page whose view the right content area shows; null on the no-device view.
    GRVPage *shownPage() const;
    GRVPhotoPage *photoViewController() const { return m_photoViewController.get(); }
    GRVImportPage *importView() const { return m_importView.get(); }
    GRVConvertPage *backUpController() const { return m_backUpController.get(); }
    GRVPhotoJunkPage *photoCleanController() const { return m_photoCleanController.get(); }
    // The load outcome of a device's library; nothing before it was loaded.
    std::optional<GRVPhotoLoadResult> loadResult(const QString &key) const { return m_deviceList.loadResult(key); }
    bool isBusyWithWork() const;

    // Texts of the window, built from the string table.
    static QString selectionSummary(int count, const QString &tagType);
    static QString sizeSummary(qint64 size);
    // The no-device text and where its link is (empty range: no link).
    struct LinkText
    {
        QString text;
        int linkStart = 0;
        int linkLength = 0;
    };
    static LinkText noDeviceLinkText();
    static QUrl unrecognisedDeviceSupportUrl();
    // Width of a pop-up title: its text at 12 px plus 30.
    static int popUpTitleWidth(const QString &title);
    // The five standard export folders, in their fixed order (pictures, desktop, documents,
    // movies, downloads): each is the user's own folder of that kind, titled by its real name.
    static QList<GRVBarPopUp::Item> standardExportEntries();

Q_SIGNALS:
    // Anything the widgets draw changed (device list, bar, marks, device button).
    void changed();
    void windowModeChanged(WindowMode mode);
    // The right content area shows another page view (null: none).
    void shownPageChanged();
    void ringChanged();
    void chooserShownChanged(bool shown);
    // Close approved and work stopped: the window goes.
    void closeAccepted();

private:
    void onMain(std::function<void()> fn);
    void runOnWorker(std::function<void()> job);

    void deviceLoaded(const QString &key);
    void loadImage(const std::shared_ptr<GRVBaseInfo> &entry);
    void modelLoaded(const std::shared_ptr<GRVBaseInfo> &entry, const GRVPhotoLoadResult &result);
    void presentShownDevice();
    void afterShownDeviceLeft(bool wasShown, bool unplugged);

    // Shared steps of the device changes.
    void tearDownSecondaryPages();
    void resetToPhotoPage();
    void restoreBottomBar();
    void showPhotoPageOfNewDevice();
    void bringBackNoDeviceView();
    void releasePage(std::shared_ptr<GRVPage> page);
    void releaseAllPages();
    // The pages that exist, photo page first.
    QList<GRVPage *> livePages() const;
    void setWindowMode(WindowMode mode);
    void setShownPage(GRVPage *page);
    void setNavigationDown(GRVPageCode page);
    bool navigationRefused() const;
    bool anyPageRunning() const;
    void setActionTitleForState(GRVPageCode code, GRVPageState state);
    // The selection summary, the destination pop-up and its label, together.
    void setDestinationHidden(bool hidden);
    // Hides or shows the quick-list label and toggle together.
    void setHiddenQuickList(bool hidden);
    // True (and the navigation marks redrawn) when a page switch may not happen now.
    bool switchRefused(bool alreadyShown);
    void setDeviceButtonTitle(const QString &title);
    void setChooserShown(bool shown);
    void setNewAlbumQuestionUp(bool up);
    void choosePopUpEntryForImport(GRVInformation &record, const GRVBarPopUp::Item &item);
    void choosePopUpEntryForExport(GRVInformation &record, const GRVBarPopUp::Item &item);
    void selectPopUpEntry(int tag, const QString &title, int width);

    NotificationCenter &m_nc;
    GRVShellDevices &m_devices;
    GRVShellQuestions &m_questions;
    GRVDesktop &m_desktop;
    const GRVPageFactory &m_pages;
    Timings m_timings;
    WorkerRunner m_runWorker;
    QList<quint64> m_observers;
    // Lives as long as the controller; jobs and delayed steps hold it weakly.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);

    // The connected devices, the shown one and their load outcomes.
    GRVDeviceList m_deviceList;

    WindowMode m_windowMode = WindowMode::NoDevice;
    Ring m_ring;
    QString m_deviceButtonTitle;
    bool m_deviceButtonDisabled = false;
    bool m_navigationEnabled = true;
    bool m_navDown[4] = {true, false, false, false};
    bool m_chooserShown = false;
    bool m_chooseBtnHidden = true;
    bool m_quickListLabelHidden = false;
    bool m_ejectQuestionUp = false;
    // Connected devices that stopped answering, by key: their page says so whenever it is shown.
    QSet<QString> m_silentKeys;
    // The notice up for each device (by UDID) that did not answer while it was connected; it goes
    // when that device connects or is unplugged.
    QHash<QString, QString> m_silentAtConnect;
    void tellIfStoppedAnswering(const QString &key);
    // The "stopped answering" notice of the device goes when its reason does.
    void withdrawStoppedAnswering(const QString &key);
    // A page's state changed: the close question goes once no work it warned about runs.
    void pageStateChanged(GRVPageState state);

    GRVPageCode m_swicthView = GRVPageCode::Photo;
    GRVPageState m_toMacPageState = GRVPageState::Idle;
    GRVPageState m_importPageState = GRVPageState::Idle;
    GRVPageState m_convertPageState = GRVPageState::Idle;
    GRVPageState m_cleanPageState = GRVPageState::Idle;
    bool m_isCanTagAllBtn = false;
    bool m_isImportResultView = false;
    int m_popUpMode = -1;

    std::shared_ptr<GRVPhotoPage> m_photoViewController;
    std::shared_ptr<GRVImportPage> m_importView;
    std::shared_ptr<GRVConvertPage> m_backUpController;
    std::shared_ptr<GRVPhotoJunkPage> m_photoCleanController;
    GRVPage *m_shownPage = nullptr;

    GRVBarButton m_signBtn;
    GRVBarPopUp m_popUpButton;
    GRVBarLabel m_pupoBtnHeadTo;
    GRVBarLabel m_selectPhotoLabel;
    GRVBarLabel m_trashTotalSizeTextField;
    GRVBarToggle m_qiuckListBtn;
};
