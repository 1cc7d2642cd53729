#pragma once
#include "AlbumsHost.h"
#include "GRVAlbumsMainViewController.h"
#include "GRVPhotosPreviewWindowController.h"
#include "GRVSplitCollectionViewController.h"
#include "PageWidgets.h"
#include "PhotoDelete.h"
#include "PhotoPageState.h"

#include <GRVAlertOperationViewController.h>
#include <GRVInformation.h>
#include <GRVPage.h>
#include <GRVPhotoFileExport.h>
#include <GRVProgressViewController.h>
#include <GRVRunNotices.h>
#include <OffGuiThread.h>

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class GRVBaseViewController;
class GRVIndicatorView;
class GRVPhotoSplitView;
class GRVSelectedAllBtn;
class GRVSignOutButton;
class GRVToolBarButton;
class GRVWhiteView;
class QLabel;
class QWidget;

// The photo page (main page 0): one device's camera roll, photo library and albums, with the
// tool bar above and the quick-list strip below, the export to the computer and the delete
// from the device. What it shows and when it may change is PhotoPageState; this class keeps
// the widgets in line with it.
//
// The page is a QObject that owns its view (the window places the view; the page deletes it).
// Every worker result comes back through a QPointer to the page and carries the generation it
// was started in: a device switch or teardown bumps the generation, so late results are dropped.
class GRVPhotoClassViewController : public QObject, public GRVPhotoPage, public AlbumsHost
{
    Q_OBJECT

public:
    // How a run is started: the default starts the categorised export on its own queue and the
    // flat one on the thread pool. Tests record instead.
    struct Runner
    {
        std::function<void(const std::shared_ptr<GRVPhotoFileExport> &run)> startCategorised;
        std::function<void(const std::shared_ptr<GRVPhotoFileExport> &run)> startFlat;
        // The device behind a delete; the connected device unless set.
        std::function<std::shared_ptr<PhotoDelete::Device>()> deleteDevice;
    };

    // ipod may be null (tests): the device's progress view then follows the key alone.
    GRVPhotoClassViewController(std::shared_ptr<GRVIPod> ipod, std::shared_ptr<GRVInformation> information,
                                GRVMainWindowDelegate *delegate, QObject *parent = nullptr);
    ~GRVPhotoClassViewController() override;

    // The maker the application registers with the window's page factory.
    static std::shared_ptr<GRVPhotoPage> make(const std::shared_ptr<GRVIPod> &ipod, const GRVPhotoLoadResult &load,
                                              GRVMainWindowDelegate *delegate);

    void setRunner(Runner runner);
    const PhotoPageState &state() const { return m_state; }
    std::shared_ptr<GRVInformation> information() const { return m_information; }
    QString uniqueKey() const;

    // GRVPage
    QWidget *view() override;
    GRVViewCode curentView() const override { return m_state.curentView(); }
    void backView(const std::optional<QString> &title) override;
    void stopbtn() override;
    void teardown() override;
    bool waitUntilSafe(int timeoutMs) override;

    // GRVPhotoPage
    void exportToMac() override;
    void showQuickListView() override;
    void changeBtnRext() override;
    void hiddenQuickListVeiw(int state) override;
    void retLoadNewDataiPod(const std::shared_ptr<GRVIPod> &ipod, const GRVPhotoLoadResult &load) override;
    void jumpView(bool toPhotoLibrary) override;

    // GRVPhotoControllerHost
    void changeSelectBtnCheckState(int state) override;
    void memuChangeSelectBtnCheckState(int state) override;
    void deleted() override;
    void relodData() override;
    void reloadData() override {}
    void convertToMac() override {}
    void toMac(const QString &folder, const GRVPhotoList &records) override;
    void showPhotoPreview(const GRVPhotoList &photos, const GRVPhotoEntityPtr &entity) override;

    // AlbumsHost
    void setControlHidden(Control control, bool hidden) override;
    QRect controlFrame(Control control) const override;
    void setControlFrame(Control control, const QRect &frame) override;
    void setHornBottomLines(bool on) override;
    QRect topViewFrame() const override;
    bool isListView() const override { return m_state.isListView(); }
    void setCurentView(GRVViewCode view) override;
    void setQuickList(bool hidden) override;
    void removeSplitCollectionView() override;

    // Actions of the page's own controls.
    void cameraClickBtn();
    void photoLibraryBtn();
    void albumsBtn();
    void tolistView();
    void toCollectionView();
    void selectAllItem();
    void backBtn();

    // The export map of what is shown and chosen (empty when nothing is).
    GRVPhotoTracks gatherExportMap() const;
    // The chosen records of the shown list or grid (8, 29, 63, 14); empty elsewhere.
    GRVPhotoList chosenRecords() const;
    // The controller whose choice the page reads; null on the albums page itself.
    GRVBaseViewController *shownPhotoController() const;

    // Widgets, for the page's sub-controllers and tests.
    GRVToolBarButton *cameraBtn() const { return m_cameraBtn; }
    GRVToolBarButton *libraryBtn() const { return m_libraryBtn; }
    GRVToolBarButton *albumsTabBtn() const { return m_albumsBtn; }
    GRVSignOutButton *backButton() const { return m_backBtn; }
    GRVSignOutButton *listBtn() const { return m_listBtn; }
    GRVSignOutButton *collectionBtn() const { return m_collectionBtn; }
    GRVSignOutButton *relodDataBtn() const { return m_relodDataBtn; }
    GRVSignOutButton *removeBtn() const { return m_removeBtn; }
    GRVSelectedAllBtn *selectedAll() const { return m_selectedAll; }
    GRVWhiteView *lineView() const { return m_lineView; }
    GRVPhotoSplitView *splitView() const { return m_splitView; }
    QWidget *getTopCustomView() const { return m_topCustomView; }
    QWidget *bottomCustomView() const { return m_bottomCustomView; }
    QWidget *swithView() const { return m_swithView; }
    QWidget *loadingView() const { return m_loadingView; }
    GRVProgressViewController *progressController() const { return m_progressController; }
    GRVAlertOperationViewController *operation() const { return m_operation; }
    GRVAlertOperationViewController *operation1() const { return m_operation1; }
    GRVCameraRollViewController *cameraRollView() const { return m_cameraRollView; }
    GRVCameraRollViewController *libRollView() const { return m_libRollView; }
    GRVPhotoCollectionViewController *cameraCollectionView() const { return m_cameraCollectionView; }
    GRVPhotoCollectionViewController *libCollectionView() const { return m_libCollectionView; }
    GRVAlbumsMainViewController *albumMainView() const { return m_albumMainView; }
    GRVSplitCollectionViewController *splitCollectionView() const { return m_splitCollectionView; }
    std::shared_ptr<GRVPhotoFileExport> progress() const { return m_progress; }
    int dividerPosition() const;
    GRVPhotoList deleteAry() const { return m_deleteAry; }
    const PhotoDelete::Report &lastDeleteReport() const { return m_lastDeleteReport; }
    // Shown while the last refresh did not happen (its reason and "Try again").
    QLabel *refreshFailedBar() const { return m_refreshFailedBar; }

Q_SIGNALS:
    // A reload started by the refresh, an import or a delete has been rebuilt.
    void reloaded();
    // A delete ended; lastDeleteReport() tells what became of each record.
    void deleteFinished();

public:
    // Dialog answers, wired to the in-window dialogs' operations.
    void okBtnOperation(GRVAlertOperationViewController *dialog);
    void cancelBtnOperation(GRVAlertOperationViewController *dialog);
    // The delete confirmation's confirm button.
    void removePhoto();
    // Stop on the delete's progress panel.
    void doingStopBtnOperation(GRVAlertOperationViewController *dialog);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void awakeFromNib();
    PageWidgets::HostControls hostControls() const;
    void loadTopViewBtn();
    // Ctrl+A selects all on the shown page, Delete is the trash button, F5 the refresh button.
    void loadPageKeys();
    void switchDevice();
    void releaseView();
    void releaseControllers();
    void applyTabs();
    void applyToolBar(const PhotoPageState::ToolBar &bar);
    PhotoPageState::ToolBar currentToolBar() const;
    void photoTabClicked(PhotoPageState::Tab tab);
    void switchListView(bool list);
    void placeDivider(int position);
    void dividerMoved(int position);
    void layoutPanes();
    // Reloads the given model categories on a worker, then rebuilds on the GUI thread; a page
    // that stood inside an album or a burst opens it again.
    void relodView(QList<PhotoPageState::Category> categories);
    // The end of a reload that read the imports counted up to imports.
    void finishReload(int imports);
    // After a reload: a refresh that failed is told on the page with its reason, over the
    // library read before, and can be tried again; one that went through takes that away.
    void showRefreshOutcome(const QList<PhotoPageState::Category> &categories, const GRVPhotoLoadResult &failed);
    void retryRefresh();
    // Where an import put its pictures: an album (title, sync-list UUID) or the photo library.
    struct ImportedInto
    {
        struct Album
        {
            QString title;
            QString uuid;
        };
        std::optional<Album> album;
    };
    // After an import into this device: the photo library and the albums are read again.
    void reloadAfterImport(const QString &iPodKey, const ImportedInto &into);
    // Shows what the last import added (the jump asked for), once the page has read it.
    void showImported();
    // The window's busy flag follows the page's while the page is shown.
    void holdWindowWhileBusy();
    void showNotice(GRVAlertOperationViewController *dialog, const QString &text, const QString &button);
    void showRunNotice();
    void showRunNotices(const QList<GRVRunNotice> &notices);
    // Shows a run's result in the page's notice, unread until the user answers it.
    void showResult(const QString &text);
    // Leaves the unread results for the device's next page.
    void leaveUnread();
    void startExportView(const std::shared_ptr<GRVPhotoFileExport> &run);
    QString exportFolder() const;
    void raiseSignBtn();
    void postCount(int count, const QString &tagType);
    void setBusy(bool busy);
    void finishDelete(const PhotoDelete::Report &report, const GRVPhotoList &replaced);
    void closeDialogs();
    // The view the keys act on: the export's page while it is shown, else the shown grid or
    // list, else the page itself.
    QWidget *keyView() const;
    // Gives that view the focus, unless a question (the page's or the window's) has it: the
    // page's keys work after every switch of view, tab, album or page, run and question.
    void focusShownView();

    std::shared_ptr<GRVIPod> m_iPod;
    std::shared_ptr<GRVInformation> m_information;
    GRVMainWindowDelegate *m_delegate = nullptr;
    PhotoPageState m_state;
    Runner m_runner;
    WorkGeneration m_work;   // the reloads and deletes under way: a new device or a close drops them
    bool m_closed = false;

    QPointer<QWidget> m_rootView;
    QWidget *m_swithView = nullptr;
    GRVWhiteView *m_topView = nullptr;
    GRVToolBarButton *m_cameraBtn = nullptr;
    GRVToolBarButton *m_libraryBtn = nullptr;
    GRVToolBarButton *m_albumsBtn = nullptr;
    GRVSignOutButton *m_backBtn = nullptr;
    GRVSignOutButton *m_listBtn = nullptr;
    GRVSignOutButton *m_collectionBtn = nullptr;
    GRVSignOutButton *m_relodDataBtn = nullptr;
    GRVSignOutButton *m_removeBtn = nullptr;
    GRVSelectedAllBtn *m_selectedAll = nullptr;
    GRVWhiteView *m_lineView = nullptr;
    GRVWhiteView *m_topVIewLineView = nullptr;
    GRVWhiteView *m_leftHornView = nullptr;
    GRVWhiteView *m_rigthHornView = nullptr;
    GRVPhotoSplitView *m_splitView = nullptr;
    QWidget *m_topCustomView = nullptr;
    QWidget *m_bottomCustomView = nullptr;
    QWidget *m_loadingView = nullptr;
    QLabel *m_refreshFailedBar = nullptr;
    QList<PhotoPageState::Category> m_failedRefresh;   // what the failed refreshes were to read
    GRVIndicatorView *m_loadAnimaView = nullptr;
    bool m_placingDivider = false;

    QPointer<GRVCameraRollViewController> m_cameraRollView, m_libRollView;
    QPointer<GRVPhotoCollectionViewController> m_cameraCollectionView, m_libCollectionView;
    QPointer<GRVAlbumsMainViewController> m_albumMainView;
    QPointer<GRVSplitCollectionViewController> m_splitCollectionView;
    QPointer<GRVPhotosPreviewWindowController> m_preview;

    QPointer<GRVAlertOperationViewController> m_operation, m_operation1;
    QString m_noticeFolder;   // the folder the shown run notice's link reveals
    // The run results shown and not yet answered: a page that goes with its device before the
    // user answers leaves them for the device's next page.
    QList<GRVRunNotice> m_unread;
    std::shared_ptr<GRVPhotoFileExport> m_progress;
    GRVPhotoList m_deleteAry;
    std::shared_ptr<PhotoDelete::Device> m_deleteDevice;
    PhotoDelete::Report m_lastDeleteReport;
    bool m_deleting = false;
    bool m_reloading = false;
    bool m_holdsWindow = false;
    // Imports into this device that ended, and how many of them a finished reload has read.
    int m_importsSeen = 0;
    int m_importsRead = 0;
    ImportedInto m_importedInto;
    // The import result's link asked to show the imported photos (true: the photo library).
    std::optional<bool> m_pendingJump;
    QPointer<GRVProgressViewController> m_progressController;
};
