/*
 * Runs the photo page of one device: three tabs over list or grid views, an optional quick list
 * below them, and refresh, export and delete of photos. PhotoPageState decides which view is
 * current and whether a click or refresh is accepted; the page then applies the answer to its
 * widgets, largely through switchDevice and placeDivider. Device reads and deletes run off the GUI
 * thread under m_work, so invalidating it keeps late results away from the page. A refresh deletes
 * the view controllers, reads the model again and builds new ones. Dialog answers return through
 * signals.
 */
#include "GRVPhotoClassViewController.h"

#include "GRVAlbumsMainViewController.h"
#include "GRVAlbumsViewController.h"
#include "GRVBlankDraggableCollectionView.h"
#include "GRVCameraRollViewController.h"
#include "GRVPhotoCollectionViewController.h"
#include "GRVPhotoDeleteDevice.h"
#include "GRVPhotoRecords.h"
#include "GRVPhotoSplitView.h"
#include "GRVPhotosPreviewWindowController.h"
#include "GRVSplitCollectionViewController.h"
#include "PageWidgets.h"
#include "PagesLog.h"
#include "PhotoExportMap.h"
#include "ThumbnailCache.h"
#include "ThumbnailLoader.h"

#include <AlbumTileModel.h>
#include <DesktopServices.h>
#include <GRVAlertOperationViewController.h>
#include <GRVAnimateProgressBar.h>
#include <GRVCustomHeaderTableView.h>
#include <GRVIPod.h>
#include <GRVIndicatorView.h>
#include <GRVInformationManager.h>
#include <GRVProgressViewController.h>
#include <GRVRunNotices.h>
#include <GRVSelectedAllBtn.h>
#include <GRVSignOutButton.h>
#include <GRVToolBarButton.h>
#include <GRVWhiteView.h>
#include <ImageStore.h>
#include <NotificationCenter.h>
#include <OffGuiThread.h>
#include <StringTable.h>
#include <Theme.h>

#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QThreadPool>

namespace R = GRVPhotoRecords;
using State = PhotoPageState;
using Category = PhotoPageState::Category;
using Dialog = GRVAlertOperationViewController;

using PageWidgets::kPageHeight;
using PageWidgets::kPageWidth;
using PageWidgets::localized;

namespace {

constexpr int kTopHeight = 40;
constexpr int kRefreshFailedHeight = 44;
// The tool bar fills rows 0 to 39 and the separator row 40, so the split view starts at 42, clear
// of both.
constexpr int kSplitTop = 42;
// Centres a 14 pixel button in the 40 pixel tool bar: 13 above, 14 for the button, 13 below.
constexpr int kSmallButtonY = 13;
// The kind of the albums the photo sync makes.
constexpr int kSyncedAlbumType = 7;


QColor deviceGrey(int value)
{
    return QColor(value, value, value);
}


// The stored model of this device object; a new one (not stored) when the store has none or
// one made for an earlier attach of the device.
std::shared_ptr<GRVInformation> informationOf(const std::shared_ptr<GRVIPod> &ipod)
{
    if (!ipod)
        return nullptr;
    auto information = GRVInformationManager::shareInstance().information(ipod->uniqueKey());
    return information && information->isFor(ipod) ? information : GRVInformation::initWith(ipod);
}

// The selected tiles of an album grid, in grid order.
GRVPhotoList selectedTiles(const GRVAlbumsViewController *grid)
{
    GRVPhotoList tiles;
    // A missing grid or model counts as nothing selected, so gatherExportMap can pass a null grid
    // without testing it. Checked tiles without a record are left out below, and callers get no
    // null entries.
    if (!grid || !grid->model())
        return tiles;
    for (const GRVAlbumTile &tile : grid->model()->tiles()) {
        if (tile.checked && tile.record)
            tiles.push_back(tile.record);
    }
    return tiles;
}

} // namespace

GRVPhotoClassViewController::GRVPhotoClassViewController(std::shared_ptr<GRVIPod> ipod,
                                                         std::shared_ptr<GRVInformation> information,
                                                         GRVMainWindowDelegate *delegate, QObject *parent)
    : QObject(parent)
    , m_iPod(std::move(ipod))
    , m_information(std::move(information))
    , m_delegate(delegate)
{
    // The two default starters differ in threading: startProgress is called on the caller's
    // thread, while the flat export is put on the global thread pool here. The pool's lambda holds
    // its own shared pointer, so the run lives until CarmerdoProgress returns, even if the page
    // lets go of it.
    m_runner.startCategorised = [](const std::shared_ptr<GRVPhotoFileExport> &run) { run->startProgress(); };
    m_runner.startFlat = [](const std::shared_ptr<GRVPhotoFileExport> &run) {
        QThreadPool::globalInstance()->start([run] { run->CarmerdoProgress(); });
    };
    // Goes through setRunner because that fills in the delete device factory, which the lines
    // above leave empty.
    setRunner(m_runner);
    awakeFromNib();
    // An import adds to the device's photo library and albums: what the page shows follows
    // without a refresh. The pointer is made here, on the page's thread, and only read there.
    NotificationCenter::defaultCenter().addObserver(
        GRVTransferNotification::Complete,
        [self = QPointer<GRVPhotoClassViewController>(this)](const Notification &note) {
            // Exports and imports that added nothing are ignored. A note without a count gives an
            // invalid QVariant, whose toInt is 0, so it is dropped as well.
            if (note.userInfo.value(GRVTransferNotification::Type).toString() != QLatin1String("import")
                || note.userInfo.value(GRVTransferNotification::SuccessNum).toInt() <= 0)
                return;
            const QString key = note.userInfo.value(GRVTransferNotification::IPodUniqueKey).toString();
            ImportedInto into;
            // Without a title key, into.album stays empty and showImported has no single album to
            // open. A title that is present but empty still counts as an album.
            if (note.userInfo.contains(GRVTransferNotification::AlbumTitle))
                into.album = ImportedInto::Album{note.userInfo.value(GRVTransferNotification::AlbumTitle).toString(),
                                                 note.userInfo.value(GRVTransferNotification::AlbumUUID).toString()};
            // Handed to the GUI thread whichever thread posted the note. The page may be deleted
            // before the queued call runs, so self is tested inside it.
            QMetaObject::invokeMethod(qApp, [self, key, into] {
                if (self)
                    self->reloadAfterImport(key, into);
            }, Qt::QueuedConnection);
        },
        this);
}

void GRVPhotoClassViewController::setRunner(Runner runner)
{
    m_runner = std::move(runner);
    // A runner without this factory gets the real one, so a caller may replace the export starters
    // alone. The lambda reads the device, the model and the export folder when a delete starts,
    // and so follows a change of device. Its null answer makes removePhoto give up and close the
    // dialogs.
    if (!m_runner.deleteDevice) {
        m_runner.deleteDevice = [this]() -> std::shared_ptr<PhotoDelete::Device> {
            if (!m_information)
                return nullptr;
            return std::make_shared<GRVPhotoDeleteDevice>(m_iPod, m_information->source(), exportFolder());
        };
    }
}

GRVPhotoClassViewController::~GRVPhotoClassViewController()
{
    // First of all, while the views and members are still whole: it leaves unread notices for the
    // next page, drops pending work and tells the runs to stop. It does nothing if the page was
    // already torn down.
    teardown();
    PageWidgets::stopAndRelease(std::exchange(m_progress, nullptr));
    delete m_preview.data();
    if (m_rootView)
        m_rootView->removeEventFilter(this);
    // The pointer is null when something else has deleted the view already, and deleting null does
    // nothing.
    delete m_rootView.data();
}

std::shared_ptr<GRVPhotoPage> GRVPhotoClassViewController::make(const std::shared_ptr<GRVIPod> &ipod,
                                                                const GRVPhotoLoadResult &load,
                                                                GRVMainWindowDelegate *delegate)
{
    // The load result is not used: the model comes from the store by way of informationOf.
    Q_UNUSED(load)
    auto information = informationOf(ipod);
    if (!information)
        information = GRVInformation::initWith(ipod);
    return std::make_shared<GRVPhotoClassViewController>(ipod, information, delegate);
}

QString GRVPhotoClassViewController::uniqueKey() const
{
    // Read from the model rather than from m_iPod, and empty without a model. Unread notices,
    // thumbnails and export runs are all filed under this key, so the two must change together, as
    // in retLoadNewDataiPod.
    return m_information ? m_information->source().uniqueKey : QString();
}

QWidget *GRVPhotoClassViewController::view()
{
    return m_rootView;
}

// ---------------------------------------------------------------------------------------------
// Set-up

void GRVPhotoClassViewController::awakeFromNib()
{
    // The root holds m_swithView, with the whole library and its tool bar, and beside it the
    // loading view and, during an export, the progress view. Keeping the library in one child lets
    // startExportView hide it in one step and backView bring it back unchanged.
    auto *root = new GRVWhiteView(QRect(0, 0, kPageWidth, kPageHeight));
    root->setObjectName(QStringLiteral("GRVPhotoClassViewController"));
    root->setBackgroundColor(Qt::white);
    m_rootView = root;
    // Show and Hide events of the root reach eventFilter, which decides again whether the window
    // is held.
    root->installEventFilter(this);
    // The model and the controller are asked for through lambdas instead of being passed once,
    // because a change of device replaces the model and a reload deletes and rebuilds the
    // controllers.
    PageWidgets::keepChoicesOnThePage(root, [this] { return m_information; }, [this] { return shownPhotoController(); },
                                      [this] { showQuickListView(); });

    m_swithView = new QWidget(root);
    m_swithView->setObjectName(QStringLiteral("swithView"));
    m_swithView->setGeometry(0, 0, kPageWidth, kPageHeight);

    m_topView = new GRVWhiteView(QRect(0, 0, kPageWidth, kTopHeight), m_swithView);
    m_topView->setObjectName(QStringLiteral("topView"));
    m_topView->setIsRegistedTextView(true);

    m_leftHornView = new GRVWhiteView(QRect(0, 0, 10, kTopHeight), m_topView);
    m_rigthHornView = new GRVWhiteView(QRect(kPageWidth - 10, 0, 10, kTopHeight), m_topView);
    m_leftHornView->setIsBommt(true);
    m_rigthHornView->setIsBommt(true);

    // m_operation carries the delete question and its progress, m_operation1 the results and run
    // notices. Both are wired to the same slots, which act on both dialogs or on the running
    // delete and so ignore which one sent the signal.
    m_operation = new GRVAlertOperationViewController(this);
    m_operation1 = new GRVAlertOperationViewController(this);
    for (GRVAlertOperationViewController *dialog : {m_operation.data(), m_operation1.data()}) {
        dialog->setDelegate(this);
        connect(dialog, &Dialog::okBtnOperationRequested, this, &GRVPhotoClassViewController::okBtnOperation);
        connect(dialog, &Dialog::cancelBtnOperationRequested, this, &GRVPhotoClassViewController::cancelBtnOperation);
        connect(dialog, &Dialog::removePhotoRequested, this, &GRVPhotoClassViewController::removePhoto);
        connect(dialog, &Dialog::doingStopBtnOperationRequested, this,
                &GRVPhotoClassViewController::doingStopBtnOperation);
    }
    // Only showRunNotices gives a dialog a link, and it does so on m_operation1, storing the
    // folder first. With an empty folder a click does nothing.
    connect(m_operation1, &Dialog::noticeLinkActivated, this, [this] {
        if (!m_noticeFolder.isEmpty())
            DesktopServices::current().openFolderOrSay(m_noticeFolder);
    });

    // The stored choice has to be in m_state before switchDevice and placeDivider run below, since
    // both read it to show the quick list and to place the divider.
    if (m_information)
        m_state.setIsQuickList(m_information->isQuickList());

    m_splitView = new GRVPhotoSplitView(m_swithView);
    m_splitView->setObjectName(QStringLiteral("splitView"));
    m_splitView->setGeometry(0, kSplitTop, kPageWidth, kPageHeight - kSplitTop);
    m_topCustomView = new QWidget;
    m_topCustomView->setObjectName(QStringLiteral("topCustomView"));
    m_bottomCustomView = new QWidget;
    m_bottomCustomView->setObjectName(QStringLiteral("bottomCustomView"));
    m_splitView->addWidget(m_topCustomView);
    m_splitView->addWidget(m_bottomCustomView);
    connect(m_splitView, &QSplitter::splitterMoved, this, [this](int position) { dividerMoved(position); });

    m_lineView = new GRVWhiteView(QRect(0, kTopHeight, kPageWidth, 1), m_swithView);
    m_lineView->setObjectName(QStringLiteral("lineView"));
    m_lineView->setBackgroundColor(deviceGrey(213));

    // The line view and the split view must exist by now: loadTopViewBtn ends with currentToolBar,
    // which reads the line, and applyToolBar, which may move the divider.
    loadTopViewBtn();
    loadPageKeys();
    m_backBtn->hide();
    m_topVIewLineView->hide();

    // A refresh that did not happen: what is shown is the library read before, and why, with a
    // way to try again. It stays until a refresh goes through or another device is shown, and it
    // belongs to the library view: a run's page shown over the library hides it with the library.
    m_refreshFailedBar = new QLabel(m_swithView);
    m_refreshFailedBar->setObjectName(QStringLiteral("refreshFailedBar"));
    // Starts at 41, under the separator, and is 44 high, so it reaches row 84 and covers the top
    // of the split view, which begins at 42. It pushes nothing down, which is why it is raised
    // each time it is shown.
    m_refreshFailedBar->setGeometry(0, kTopHeight + 1, kPageWidth, kRefreshFailedHeight);
    m_refreshFailedBar->setWordWrap(true);
    // Rich text is needed for the retry link, and so whatever else goes into this label has to be
    // escaped, as showRefreshOutcome does.
    m_refreshFailedBar->setTextFormat(Qt::RichText);
    m_refreshFailedBar->setContentsMargins(12, 4, 12, 4);
    m_refreshFailedBar->setFont(Theme::helveticaNeue(12));
    m_refreshFailedBar->setStyleSheet(QStringLiteral("background: rgb(255, 244, 214); color: rgb(102, 70, 0);"));
    connect(m_refreshFailedBar, &QLabel::linkActivated, this, [this] { retryRefresh(); });
    m_refreshFailedBar->hide();

    m_loadingView = new QWidget(root);
    m_loadingView->setObjectName(QStringLiteral("loadingView"));
    m_loadingView->setGeometry(0, 0, kPageWidth, kPageHeight);
    m_loadingView->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 180);"));
    m_loadAnimaView = new GRVIndicatorView(QRect(kPageWidth / 2 - 20, kPageHeight / 2 - 20, 40, 40), m_loadingView);
    m_loadingView->hide();

    // Comes after all the widgets, as it uses the tool bar, the line and the panes without null
    // tests. It sizes the new controller to the pane as it is now; placeDivider on the next line
    // sets the final height and fits the controllers to it.
    switchDevice();
    placeDivider(m_state.dividerPosition());
    if (m_delegate)
        m_delegate->addMenuItemToPopUpBtn(0);
    showRunNotice();
    // Shown by the window (at first, or again after another page): the keys work at once.
    PageWidgets::whenShown(root, [this] { focusShownView(); });
}

QWidget *GRVPhotoClassViewController::keyView() const
{
    return PageWidgets::keyView(m_rootView, m_swithView, m_progressController, shownPhotoController());
}

void GRVPhotoClassViewController::focusShownView()
{
    // This also runs from queued calls and after reloads, when the page may be closed or another
    // page may be on the screen. Taking the keyboard then would pull it away from what the user
    // sees.
    if (m_closed || !m_rootView || !m_rootView->isVisible())
        return;
    PageWidgets::giveKeysTo(keyView());
}

void GRVPhotoClassViewController::showRunNotice()
{
    // A page shown for a device starts clean: no run of this page holds the bottom bar.
    if (m_delegate && !m_progress)
        m_delegate->applyBar(GRVBarRequest().withChoicesEnabled(true));
    // The runs of this device that its unplugging cut short say how far they got, once.
    PageWidgets::takeRunNotices(this, m_work, m_iPod, uniqueKey(),
                                [this](const QList<GRVRunNotice> &notices) { showRunNotices(notices); });
}

void GRVPhotoClassViewController::showRunNotices(const QList<GRVRunNotice> &notices)
{
    const PageWidgets::NoticeText notice = PageWidgets::noticeText(notices);
    m_noticeFolder = notice.folder;
    // Kept until OK or Cancel clears them. If the page closes or changes device first, leaveUnread
    // hands them on, so a notice is not lost unanswered.
    m_unread = notices;
    for (GRVRunNotice &unread : m_unread)
        unread.settle = nullptr;   // what they say was settled for this page
    m_operation1->showNoSelectStatus(notice.text, localized("Confirm_Window_Ok"), notice.linkText);
    m_operation1->loadViewController(m_rootView, GRVPanelCode::NoticeIn);
}

void GRVPhotoClassViewController::showResult(const QString &text)
{
    // Stored as unread before it is shown, so a page that goes away before the answer leaves the
    // text for the device's next page.
    m_unread = {GRVRunNotice{text, {}, {}}};
    showNotice(m_operation1, text, localized("Confirm_Window_Ok"));
}

void GRVPhotoClassViewController::leaveUnread()
{
    // An export's result still on the page is unread too, unless the user read it on the screen:
    // one about to show, shown while another page showed or on the screen a moment only, not.
    if (const auto done = m_progressController ? m_progressController->completion() : std::nullopt;
        done && !m_progressController->resultSeen())
        m_unread.prepend(done->notice());
    const QString key = uniqueKey();
    // The exchange empties m_unread before the loop, so these notices are handed over once even if
    // this method runs again. Without a device key there is nothing to file them under, and they
    // are dropped.
    for (GRVRunNotice &notice : std::exchange(m_unread, {})) {
        if (!key.isEmpty())
            GRVRunNotices::singleton().leave(key, std::move(notice));
    }
}

void GRVPhotoClassViewController::loadTopViewBtn()
{
    auto tab = [this](const char *key, int x, const char *name) {
        auto *button = new GRVToolBarButton(QRect(x, 0, 110, kTopHeight), m_topView);
        button->setObjectName(QString::fromLatin1(name));
        button->setTitleStr(localized(key));
        button->setColor(deviceGrey(51));
        button->setPointColor(QColor(49, 105, 187));
        return button;
    };
    // The three tabs touch and are centred as a group, each 110 pixels wide: hence the offsets 0,
    // 110 and 220 from this point.
    const int tabsLeft = (kPageWidth - 3 * 110) / 2;
    m_cameraBtn = tab("Show_CameraRoll_Btn", tabsLeft, "cameraBtn");
    m_libraryBtn = tab("Show_PhotoLibrary_Btn", tabsLeft + 110, "libraryBtn");
    m_albumsBtn = tab("Show_Albums_Btn", tabsLeft + 220, "albumsBtn");
    connect(m_cameraBtn, &QAbstractButton::clicked, this, &GRVPhotoClassViewController::cameraClickBtn);
    connect(m_libraryBtn, &QAbstractButton::clicked, this, &GRVPhotoClassViewController::photoLibraryBtn);
    connect(m_albumsBtn, &QAbstractButton::clicked, this, &GRVPhotoClassViewController::albumsBtn);

    const auto imageButton = [this](const QRect &frame, const char *name, const char *face, const char *down,
                                    const char *tip) {
        return PageWidgets::imageButton(m_topView, frame, name, face, down, tip);
    };
    m_backBtn = imageButton(QRect(0, 0, 40, 40), "backBtn", "backAllBtn", "backAllBtn3", "Tip_Back");
    m_topVIewLineView = new GRVWhiteView(QRect(40, 8, 1, 24), m_topView);
    m_topVIewLineView->setBackgroundColor(deviceGrey(213));
    m_relodDataBtn = imageButton(QRect(20, kSmallButtonY, 14, 14), "relodDataBtn", "refresh-def", "refresh-hover", "Tip_Refresh");
    m_removeBtn = imageButton(QRect(42, kSmallButtonY, 14, 14), "removeBtn", "delete-def", "delete-hover", "Tip_Delete");
    m_listBtn = imageButton(QRect(kPageWidth - 70, 10, 20, 20), "listBtn", "list_def", "list_down", "Tip_ListView");
    m_collectionBtn = imageButton(QRect(kPageWidth - 42, 10, 20, 20), "collectionBtn", "conntectionView_def",
                                  "conntectionView_hover", "Tip_GridView");
    m_listBtn->setIsPhoto(true);
    m_collectionBtn->setIsPhoto(true);
    m_collectionBtn->setIsDown(true);
    connect(m_backBtn, &QAbstractButton::clicked, this, &GRVPhotoClassViewController::backBtn);
    connect(m_relodDataBtn, &QAbstractButton::clicked, this, &GRVPhotoClassViewController::relodData);
    connect(m_removeBtn, &QAbstractButton::clicked, this, &GRVPhotoClassViewController::deleted);
    connect(m_listBtn, &QAbstractButton::clicked, this, &GRVPhotoClassViewController::tolistView);
    connect(m_collectionBtn, &QAbstractButton::clicked, this, &GRVPhotoClassViewController::toCollectionView);

    m_selectedAll = PageWidgets::selectAllBox(m_topView, QRect(64, kSmallButtonY, 14, 14), "selectedAll");
    connect(m_selectedAll, &QAbstractButton::clicked, this, &GRVPhotoClassViewController::selectAllItem);

    // A round trip: currentToolBar reads the frames just set, photoTabToolBar works out the photo
    // tabs' layout from them, and applyToolBar writes it back. All the buttons have to exist
    // before this.
    applyToolBar(State::photoTabToolBar(currentToolBar()));
    applyTabs();
}

void GRVPhotoClassViewController::loadPageKeys()
{
    // The keys do what the tool bar's buttons do, and only while those are offered.
    const auto offered = [this](QWidget *button) {
        return m_swithView->isVisible() && !m_state.isBusy() && button->isVisible() && button->isEnabled();
    };
    // A list takes Ctrl+A itself (it selects, and so ticks, every row); the grid leaves it here.
    PageWidgets::addPageKey(m_rootView, QKeySequence(QKeySequence::SelectAll), [this] {
        // No button is tested here, unlike for the other keys: in list view the select-all box is
        // hidden, yet the shortcut still has to work.
        if (!m_swithView->isVisible() || m_state.isBusy())
            return;
        // Lists tick their own rows. For anything else the menu handler gets state 1, which sets
        // the box along with the tiles and also covers the albums grid.
        if (auto *list = qobject_cast<GRVCameraRollViewController *>(shownPhotoController()))
            list->menuselectAll();
        else
            memuChangeSelectBtnCheckState(1);
    });
    // An opened album or burst has no trash button, but its photos' menus offer Delete: so does
    // the key.
    PageWidgets::addPageKey(m_rootView, QKeySequence(Qt::Key_Delete), [this, offered] {
        const GRVViewCode view = m_state.curentView();
        const bool inAlbum = (view == State::kAlbum || view == State::kBurst) && shownPhotoController();
        if (offered(m_removeBtn) || (inAlbum && m_swithView->isVisible() && !m_state.isBusy()))
            deleted();
    });
    PageWidgets::addPageKey(m_rootView, QKeySequence(Qt::Key_F5), [this, offered] {
        if (offered(m_relodDataBtn))
            relodData();
    });
}

// ---------------------------------------------------------------------------------------------
// Tabs, tool bar, list and grid

void GRVPhotoClassViewController::applyTabs()
{
    m_cameraBtn->setIsDown(m_state.isTabDown(State::Tab::CameraRoll));
    m_libraryBtn->setIsDown(m_state.isTabDown(State::Tab::PhotoLibrary));
    m_albumsBtn->setIsDown(m_state.isTabDown(State::Tab::Albums));
}

PhotoPageState::ToolBar GRVPhotoClassViewController::currentToolBar() const
{
    State::ToolBar bar;
    bar.back = m_backBtn->geometry();
    bar.refresh = m_relodDataBtn->geometry();
    bar.trash = m_removeBtn->geometry();
    bar.selectAll = m_selectedAll->geometry();
    // isHidden and not isVisible: the latter is also false while the page itself is off the
    // screen, so reading the bar then and applying it again would hide every control.
    bar.backHidden = m_backBtn->isHidden();
    bar.refreshHidden = m_relodDataBtn->isHidden();
    bar.trashHidden = m_removeBtn->isHidden();
    bar.selectAllHidden = m_selectedAll->isHidden();
    bar.listButtonsHidden = m_listBtn->isHidden();
    bar.lineViewHidden = m_lineView->isHidden();
    return bar;
}

void GRVPhotoClassViewController::applyToolBar(const PhotoPageState::ToolBar &bar)
{
    m_backBtn->setGeometry(bar.back);
    m_relodDataBtn->setGeometry(bar.refresh);
    m_removeBtn->setGeometry(bar.trash);
    m_selectedAll->setGeometry(bar.selectAll);
    m_backBtn->setHidden(bar.backHidden);
    m_topVIewLineView->setHidden(bar.backHidden);
    // The separator has no entry in ToolBar and follows the back button. QRect::right is the last
    // column inside the rectangle, so a button at 0 with width 40 gives 39, and the line goes to
    // 40.
    m_topVIewLineView->move(bar.back.right() + 1, m_topVIewLineView->y());
    m_relodDataBtn->setHidden(bar.refreshHidden);
    m_removeBtn->setHidden(bar.trashHidden);
    m_selectedAll->setHidden(bar.selectAllHidden);
    m_listBtn->setHidden(bar.listButtonsHidden);
    m_collectionBtn->setHidden(bar.listButtonsHidden);
    m_lineView->setHidden(bar.lineViewHidden);
    // The flag works in one direction: false leaves the quick list as it is. photoTabClicked shows
    // it again by itself.
    if (bar.hideQuickList)
        setQuickList(true);
}

void GRVPhotoClassViewController::cameraClickBtn()
{
    qCInfo(lcPages) << "getinto cameraController";
    photoTabClicked(State::Tab::CameraRoll);
}

void GRVPhotoClassViewController::photoLibraryBtn()
{
    qCInfo(lcPages) << "getinto photoLibrary";
    photoTabClicked(State::Tab::PhotoLibrary);
}

void GRVPhotoClassViewController::photoTabClicked(PhotoPageState::Tab tab)
{
    const State::TabClick click = m_state.clickTab(tab);
    // Done even when the click is refused, so the buttons show the tab the state is really on,
    // whatever the click did to them.
    applyTabs();
    if (!click.accepted)
        return;
    if (m_delegate)
        m_delegate->applyBar(GRVBarRequest().withQuickListHidden(false));
    applyToolBar(State::photoTabToolBar(currentToolBar()));
    // Without a rebuild the controllers on show stay, with their contents; only the tool bar and
    // the divider are set again.
    if (click.rebuild)
        switchDevice();
    placeDivider(m_state.dividerPosition());
}

void GRVPhotoClassViewController::albumsBtn()
{
    qCInfo(lcPages) << "getinto albums";
    const State::TabClick click = m_state.clickTab(State::Tab::Albums);
    applyTabs();
    if (!click.accepted)
        return;
    if (click.enterAlbums) {
        // The count goes back to 0, and the controls are changed before switchDevice because its
        // albums branch calls changeBtnRext, which works out the new layout from the tool bar as
        // it stands. The select-all box takes over the place of the hidden trash button.
        postCount(0, QStringLiteral("album"));
        m_listBtn->setHidden(!click.keepListButton);
        m_collectionBtn->hide();
        m_removeBtn->hide();
        m_selectedAll->setGeometry(m_removeBtn->geometry());
        switchDevice();
    }
    // Sent for each accepted click, also when the page was already in the albums and nothing had
    // to be rebuilt.
    if (m_delegate)
        m_delegate->applyBar(GRVBarRequest().withQuickListHidden(true));
}

void GRVPhotoClassViewController::changeBtnRext()
{
    // Views other than the albums, an opened album and an opened burst are left alone, so callers
    // need not test the view first.
    const GRVViewCode view = m_state.curentView();
    if (view != State::kBurst && view != State::kAlbums && view != State::kAlbum)
        return;
    applyToolBar(State::changeBtnRext(currentToolBar(), view, m_state.isListView()));
    if (!m_albumMainView)
        return;
    if (view == State::kBurst) {
        if (auto *burst = m_albumMainView->continuousShootingViewMainAlbum())
            burst->selectAllCollectItem();
    } else if (view == State::kAlbums) {
        m_albumMainView->selectAllCollectItem();
    }
}

void GRVPhotoClassViewController::setCurentView(GRVViewCode view)
{
    m_state.setCurentView(view);
    // An album or a burst opened, or the albums again: their grid or list comes up after this,
    // and takes the keys then.
    QMetaObject::invokeMethod(
        this, [this] { focusShownView(); }, Qt::QueuedConnection);
}

void GRVPhotoClassViewController::tolistView()
{
    qCInfo(lcPages) << "tolistView";
    switchListView(true);
}

void GRVPhotoClassViewController::toCollectionView()
{
    qCInfo(lcPages) << "toCollectionView";
    switchListView(false);
}

void GRVPhotoClassViewController::switchListView(bool list)
{
    setHornBottomLines(!list);
    m_selectedAll->setHidden(list);
    m_listBtn->setIsDown(list);
    m_collectionBtn->setIsDown(!list);
    // An opened album or burst is switched in place by its own controller, so the user stays
    // inside it. In the other cases switchDevice shows the list or grid of the category, building
    // it only if it is missing.
    switch (m_state.setListView(list)) {
    case State::ListSwitch::RedrawAlbum: {
        m_lineView->setHidden(list);
        // The view of an opened burst belongs to a second albums controller nested in the first.
        // With none open the pointer becomes null, which the test before swicthView catches.
        GRVAlbumsMainViewController *album = m_albumMainView;
        if (album && m_state.curentView() == State::kBurst)
            album = album->continuousShootingViewMainAlbum();
        if (album)
            album->swicthView(list, nullptr, true);
        break;
    }
    case State::ListSwitch::Rebuild:
    case State::ListSwitch::Nothing:
        switchDevice();
        break;
    }
    focusShownView();
}

void GRVPhotoClassViewController::backBtn()
{
    if (!m_albumMainView)
        return;
    // Set by hand to the height of a pane without the quick list, because layoutPanes leaves the
    // albums view alone unless the state lets it resize with the split view.
    m_albumMainView->resize(m_albumMainView->width(), State::kDividerNoQuickList);
    m_albumMainView->backmainBtn();
}

// ---------------------------------------------------------------------------------------------
// Category view

void GRVPhotoClassViewController::releaseControllers()
{
    // Deletes the controllers of all categories and the quick list. The tracked pointers turn null
    // by themselves, which is how switchDevice and showQuickListView see that new ones are needed;
    // null entries are harmless here.
    for (QWidget *controller : std::initializer_list<QWidget *>{m_cameraRollView, m_libRollView, m_cameraCollectionView,
                                                                 m_libCollectionView, m_albumMainView,
                                                                 m_splitCollectionView}) {
        delete controller;
    }
}

// Brings up the controller of the current view. Photo controllers are hidden rather than deleted,
// so going back to a tab finds the same object again, while the albums controller is made anew
// each time.
void GRVPhotoClassViewController::switchDevice()
{
    qCInfo(lcPages) << "switchDevice start";
    for (QWidget *controller : std::initializer_list<QWidget *>{m_cameraRollView, m_libRollView, m_cameraCollectionView,
                                                                 m_libCollectionView, m_albumMainView}) {
        if (controller)
            controller->hide();
    }
    m_backBtn->hide();
    m_topVIewLineView->hide();

    const GRVViewCode view = m_state.curentView();
    const QRect pane(QPoint(0, 0), m_topCustomView->size());
    if (State::isPhotoCategory(view) && m_information) {
        if (m_state.isListView()) {
            m_lineView->hide();
            setHornBottomLines(false);
            m_selectedAll->hide();
            // A reference to the member, so a controller made below is stored there for the next
            // switch and for shownPhotoController.
            auto &list = view == State::kCameraRoll ? m_cameraRollView : m_libRollView;
            if (!list)
                list = new GRVCameraRollViewController(m_information, view, this, m_topCustomView);
            list->setGeometry(pane);
            list->show();
            list->setTableViewHeaderState();
            if (list->isFree())
                m_lineView->show();
        } else {
            m_selectedAll->show();
            setHornBottomLines(true);
            m_lineView->show();
            auto &grid = view == State::kCameraRoll ? m_cameraCollectionView : m_libCollectionView;
            if (!grid)
                grid = new GRVPhotoCollectionViewController(m_information, view, this, m_topCustomView);
            grid->setGeometry(pane);
            grid->show();
            grid->setTableViewHeaderState();
        }
        // Needs the controller on show to exist already, since the quick list is filled with what
        // is chosen in it.
        showQuickListView();
    } else if (view == State::kAlbums) {
        m_selectedAll->setButtonType(0);
        // Whatever was open inside the albums goes with the old controller. relodView therefore
        // reads openedPath before it gets here and opens the same place again afterwards.
        delete m_albumMainView.data();
        m_albumMainView = new GRVAlbumsMainViewController(m_information, this, State::kAlbums, m_topCustomView);
        placeDivider(State::kDividerNoQuickList);
        removeSplitCollectionView();
        m_albumMainView->setGeometry(pane);
        m_albumMainView->show();
        m_albumMainView->loadselfView();
        changeBtnRext();
    }
    focusShownView();
    qCInfo(lcPages) << "switchDevice end";
}

void GRVPhotoClassViewController::releaseView()
{
    PageWidgets::stopAndRelease(std::exchange(m_progress, nullptr));
    // A progress view means that startExportView hid the library, so it has to be shown again
    // here. backView, which does it otherwise, is not called on this way.
    if (m_progressController) {
        delete m_progressController.data();
        m_swithView->show();
    }
    releaseControllers();
}

// Puts a fresh load, of the same or another device, on the existing page. The old state has to go
// first: unread notices are filed under the old key, and running work and the views are let go
// before m_iPod and m_information change.
void GRVPhotoClassViewController::retLoadNewDataiPod(const std::shared_ptr<GRVIPod> &ipod, const GRVPhotoLoadResult &load)
{
    Q_UNUSED(load)
    // What the user has not read yet is shown again with this load's notices.
    leaveUnread();
    // Without this, the result of a reload or delete begun for the earlier device could still
    // arrive and be shown on the new one.
    m_work.invalidate();
    releaseView();
    m_iPod = ipod;
    if (auto information = informationOf(ipod))
        m_information = information;
    if (m_information)
        m_state.setIsQuickList(m_information->isQuickList());
    if (m_deleteDevice)
        m_deleteDevice->stop();
    m_deleteDevice.reset();
    // finishReload and finishDelete will not come for the work dropped above, so what they would
    // reset is reset by hand. A flag left set would make closeDialogs keep the page busy.
    m_deleting = false;
    m_reloading = false;
    m_pendingJump.reset();
    m_importedInto = {};
    // Equal counters mean that no import is waiting to be read; they start again together.
    m_importsSeen = m_importsRead = 0;
    m_failedRefresh.clear();
    m_refreshFailedBar->hide();
    m_deleteAry.clear();
    m_operation->loadViewController(m_rootView, GRVPanelCode::ConfirmationOut);
    m_operation1->loadViewController(m_rootView, GRVPanelCode::ConfirmationOut);
    setBusy(false);
    m_loadingView->hide();
    m_loadAnimaView->stopAnimating();
    switchDevice();
    placeDivider(m_state.dividerPosition());
    // Last, when the page shows the new device: what leaveUnread filed at the top is picked up
    // again here if the key is the same.
    showRunNotice();
}

// ---------------------------------------------------------------------------------------------
// Quick list and split view

GRVBaseViewController *GRVPhotoClassViewController::shownPhotoController() const
{
    // Maps the view and the list mode to one controller. The answer is null for the albums and
    // bursts grids, which hold tiles and not photos, and for a controller not built yet, so
    // callers have to test it.
    const bool list = m_state.isListView();
    switch (m_state.curentView()) {
    case State::kCameraRoll:
        return list ? static_cast<GRVBaseViewController *>(m_cameraRollView.data()) : m_cameraCollectionView.data();
    case State::kPhotoLibrary:
        return list ? static_cast<GRVBaseViewController *>(m_libRollView.data()) : m_libCollectionView.data();
    case State::kAlbum:
    case State::kBurst: {
        GRVAlbumsMainViewController *album = m_albumMainView;
        if (album && m_state.curentView() == State::kBurst)
            album = album->continuousShootingViewMainAlbum();
        if (!album)
            return nullptr;
        return list ? static_cast<GRVBaseViewController *>(album->camerRollView()) : album->photoCollection();
    }
    default:
        return nullptr;
    }
}

GRVPhotoList GRVPhotoClassViewController::chosenRecords() const
{
    const GRVBaseViewController *controller = shownPhotoController();
    return controller ? controller->selectedItems() : GRVPhotoList{};
}

void GRVPhotoClassViewController::showQuickListView()
{
    qCInfo(lcPages) << "show quicklistview";
    GRVBaseViewController *controller = shownPhotoController();
    const GRVPhotoList chosen = controller ? controller->selectedItems() : GRVPhotoList{};
    if (m_state.isQuickList() && m_state.curentView() != State::kAlbums && m_information) {
        if (m_splitCollectionView) {
            // An existing quick list is refilled and not made again; it may only have been hidden
            // by removeSplitCollectionView.
            m_splitCollectionView->addObjectToCollectionView(chosen);
        } else {
            m_splitCollectionView = new GRVSplitCollectionViewController(m_information->source(), chosen,
                                                                         m_bottomCustomView);
        }
        m_splitCollectionView->setGeometry(QRect(QPoint(0, 0), m_bottomCustomView->size()));
        m_splitCollectionView->show();
        // Set on each call, because the quick list may still point at the controller of another
        // tab. It may also be null when no photo controller is on show.
        m_splitCollectionView->setBaseViewController(controller);
    } else {
        removeSplitCollectionView();
    }
    // Posted whether or not the quick list is on, since the count is shown elsewhere too.
    postCount(int(chosen.size()), QStringLiteral("other"));
}

void GRVPhotoClassViewController::hiddenQuickListVeiw(int state)
{
    qCInfo(lcPages) << "hidden quicklistview";
    // State 1 turns the quick list on and any other value turns it off. The model keeps the choice
    // as well, and awakeFromNib and retLoadNewDataiPod read it back from there.
    m_state.setIsQuickList(state == 1);
    if (m_information)
        m_information->setIsQuickList(state == 1);
    placeDivider(m_state.dividerPosition());
    showQuickListView();
}

void GRVPhotoClassViewController::setQuickList(bool hidden)
{
    // True hides the quick list. The choice in m_state is not touched, so a later call with false
    // finds the divider position that belongs to it.
    if (m_delegate)
        m_delegate->applyBar(GRVBarRequest().withQuickListHidden(hidden));
    placeDivider(hidden ? State::kDividerNoQuickList : m_state.dividerPosition());
}

void GRVPhotoClassViewController::removeSplitCollectionView()
{
    // Only hidden, so that showQuickListView can use it again; releaseControllers is what deletes
    // it.
    if (m_splitCollectionView)
        m_splitCollectionView->hide();
}

int GRVPhotoClassViewController::dividerPosition() const
{
    const QList<int> sizes = m_splitView->sizes();
    return sizes.isEmpty() ? 0 : sizes.first();
}

void GRVPhotoClassViewController::placeDivider(int position)
{
    // The handle takes part of the height, and the two panes share the rest. The lower size stops
    // at 0: a total of 500 with a position of 520 gives 520 and 0, which QSplitter then scales to
    // fit.
    const int total = m_splitView->height() - m_splitView->handleWidth();
    m_placingDivider = true;
    m_splitView->setSizes({position, std::max(0, total - position)});
    m_placingDivider = false;
    // Called directly because dividerMoved returns at once while m_placingDivider is set.
    layoutPanes();
}

void GRVPhotoClassViewController::dividerMoved(int position)
{
    if (m_placingDivider)
        return;
    // A drag beyond the allowed range is put back through placeDivider, which also lays out the
    // panes; one within the range needs the layout alone.
    const int clamped = m_state.clampDivider(position);
    if (clamped != position)
        placeDivider(clamped);
    else
        layoutPanes();
}

void GRVPhotoClassViewController::layoutPanes()
{
    // The controllers sit in their panes without a layout, so they have to be resized after each
    // move. Hidden ones are resized too and fit at once when their tab comes back.
    const QRect top(QPoint(0, 0), m_topCustomView->size());
    for (QWidget *controller : std::initializer_list<QWidget *>{m_cameraRollView, m_libRollView, m_cameraCollectionView,
                                                                 m_libCollectionView}) {
        if (controller)
            controller->setGeometry(top);
    }
    if (m_albumMainView && m_state.panesResizeWithSplitView())
        m_albumMainView->setGeometry(top);
    if (m_splitCollectionView)
        m_splitCollectionView->setGeometry(QRect(QPoint(0, 0), m_bottomCustomView->size()));
}

// ---------------------------------------------------------------------------------------------
// AlbumsHost

PageWidgets::HostControls GRVPhotoClassViewController::hostControls() const
{
    // The order in this list decides which button answers to which Control, so it has to match
    // what HostControls expects.
    return {m_backBtn, m_topVIewLineView, m_relodDataBtn, m_selectedAll, m_listBtn, m_collectionBtn, m_lineView};
}

void GRVPhotoClassViewController::setControlHidden(Control control, bool hidden)
{
    hostControls().setHidden(control, hidden);
}

QRect GRVPhotoClassViewController::controlFrame(Control control) const
{
    return hostControls().frame(control);
}

void GRVPhotoClassViewController::setControlFrame(Control control, const QRect &frame)
{
    hostControls().setFrame(control, frame);
}

void GRVPhotoClassViewController::setHornBottomLines(bool on)
{
    m_leftHornView->setIsBommt(on);
    m_rigthHornView->setIsBommt(on);
}

QRect GRVPhotoClassViewController::topViewFrame() const
{
    // The frame of the pane above the divider, not of m_topView, which is the tool bar.
    return m_topCustomView->geometry();
}

// ---------------------------------------------------------------------------------------------
// Selection

void GRVPhotoClassViewController::changeSelectBtnCheckState(int state)
{
    // Changes the box alone and leaves the photos' ticks as they are. The views call it to show
    // what their selection amounts to; memuChangeSelectBtnCheckState changes both.
    m_selectedAll->setButtonType(state);
    m_selectedAll->update();
}

void GRVPhotoClassViewController::selectAllItem()
{
    // The box's own state after the click says what to do: for the tile views 1 selects all and
    // anything else selects none. Photo lists are not handled, because the box is hidden while a
    // list shows.
    const int state = m_selectedAll->buttonType();
    const GRVViewCode view = m_state.curentView();
    if (view == State::kBursts || view == State::kAlbums) {
        m_selectedAll->setState(state);
        if (m_albumMainView)
            m_albumMainView->selectAllItem(view, state == 1);
        return;
    }
    if (auto *grid = qobject_cast<GRVPhotoCollectionViewController *>(shownPhotoController()))
        grid->changeCollectionViewCheckState(state);
}

void GRVPhotoClassViewController::memuChangeSelectBtnCheckState(int state)
{
    changeSelectBtnCheckState(state);
    if (m_state.curentView() == State::kAlbums) {
        if (m_albumMainView)
            m_albumMainView->selectAllItem(State::kAlbums, state == 1);
        return;
    }
    if (auto *grid = qobject_cast<GRVPhotoCollectionViewController *>(shownPhotoController()))
        grid->changeCollectionViewCheckState(state);
}

void GRVPhotoClassViewController::postCount(int count, const QString &tagType)
{
    NotificationCenter::defaultCenter().postNotification(R::kStatisticsCount, {},
                                                         {{R::kTotalCount, count}, {R::kTagType, tagType}});
}

void GRVPhotoClassViewController::showPhotoPreview(const GRVPhotoList &photos, const GRVPhotoEntityPtr &entity)
{
    if (!m_information)
        return;
    // One preview at a time. WA_DeleteOnClose deletes the window when the user closes it, the
    // tracked pointer then turns null, and this delete and the destructor's do nothing.
    delete m_preview.data();
    m_preview = new GRVPhotosPreviewWindowController(m_information->source(), photos, entity);
    m_preview->setAttribute(Qt::WA_DeleteOnClose);
    m_preview->show();
}

// ---------------------------------------------------------------------------------------------
// Refresh

void GRVPhotoClassViewController::setBusy(bool busy)
{
    // The state comes first, as holdWindowWhileBusy works from it.
    m_state.setBusy(busy);
    holdWindowWhileBusy();
}

void GRVPhotoClassViewController::holdWindowWhileBusy()
{
    // The window is held (no navigation, no action) only while the user sees the busy page: a
    // reload the page runs out of sight (after an import) keeps the other pages usable.
    const bool hold = m_state.isBusy() && !m_closed && m_rootView && m_rootView->isVisible();
    // m_holdsWindow is what the delegate was told last, so the many calls from events and state
    // changes reach it only when the answer changes. The delegate gets true while the window is to
    // be held.
    if (hold == m_holdsWindow)
        return;
    m_holdsWindow = hold;
    if (m_delegate)
        m_delegate->setIsCanTagAllBtn(hold);
}

bool GRVPhotoClassViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_rootView && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        holdWindowWhileBusy();
    return QObject::eventFilter(watched, event);
}

void GRVPhotoClassViewController::relodData()
{
    qCInfo(lcPages) << "relodData GRVPhotoClassViewController";
    // An empty answer means that no refresh may begin now, and the page is left as it is.
    const std::optional<Category> category = m_state.beginRefresh();
    if (!category)
        return;
    setBusy(true);
    relodView({*category});
}

// Reads the categories again off the GUI thread and rebuilds the views from them. The caller must
// have put the state into a refresh, with beginRefresh or reloadAll, and have made the page busy;
// finishReload ends both.
void GRVPhotoClassViewController::relodView(QList<PhotoPageState::Category> categories)
{
    qCInfo(lcPages) << "relodView";
    m_reloading = true;
    // Where the user stood inside the albums: the rebuilt albums page opens it again.
    QList<GRVAlbumsMainViewController::Step> stoodIn;
    // Has to be read before releaseControllers deletes the albums controller.
    if (!State::isPhotoCategory(m_state.curentView()) && m_albumMainView)
        stoodIn = m_albumMainView->openedPath();
    // The imports this reload reads.
    const int imports = m_importsSeen;
    m_loadingView->show();
    m_loadingView->raise();
    // A question or notice of the page stays in front of the loading view, answerable.
    for (GRVAlertOperationViewController *dialog : {m_operation.data(), m_operation1.data()}) {
        if (dialog && dialog->view()->parentWidget() == m_rootView)
            dialog->view()->raise();
    }
    m_loadAnimaView->stopAnimating();
    m_loadAnimaView->startAnimating();
    // The views go before the worker starts, so none of them works on the model while it is being
    // refreshed.
    releaseControllers();
    if (m_state.isListView()) {
        m_lineView->show();
        setHornBottomLines(false);
    }

    // The worker's lambda holds the model and not the page, so it can finish after the page is
    // gone. The second lambda touches the page and runs back on its thread, for as long as m_work
    // has not moved on.
    runOffGuiThread(
        this, m_work.current(),
        [information = m_information, categories] {
            // Starts out as a success and takes the first failure. The loop goes on after one, so
            // the remaining categories are still read.
            GRVPhotoLoadResult failed;
            if (!information)
                return failed;
            for (Category category : categories) {
                GRVPhotoLoadResult result;
                switch (category) {
                case Category::CameraRoll: result = information->refreshCameraRoll(); break;
                case Category::PhotoLibrary: result = information->refreshPhotoLibrary(); break;
                case Category::Albums: result = information->refreshMyAlbum(); break;
                }
                // A category that could not be read keeps what was read before.
                if (!result.ok() && failed.ok())
                    failed = result;
            }
            // Only while the device is still the one the store knows: a device that left
            // meanwhile must not get its model back for its next attach to find.
            GRVInformationManager::shareInstance().putBack(information->source().uniqueKey, information);
            return failed;
        },
        [this, stoodIn, imports, categories](const GRVPhotoLoadResult &failed) {
            switchDevice();
            placeDivider(m_state.dividerPosition());
            const auto finish = [this, imports, categories, failed] {
                // After a failure the old count is passed on, so the imports stay marked as unread
                // and jumpView will read them again.
                finishReload(failed.ok() ? imports : m_importsRead);
                showRefreshOutcome(categories, failed);
            };
            if (m_state.curentView() == State::kAlbums && m_albumMainView && !stoodIn.isEmpty()) {
                // Finding the opened album again may take a while, and the loading view stays
                // until it is done. The page can go in the meantime, hence the guarded pointer.
                m_albumMainView->reopen(stoodIn, [self = QPointer<GRVPhotoClassViewController>(this), finish](bool) {
                    if (self)
                        finish();
                });
            } else {
                finish();
            }
        });
}

void GRVPhotoClassViewController::finishReload(int imports)
{
    m_loadingView->hide();
    m_loadAnimaView->stopAnimating();
    m_selectedAll->update();
    m_reloading = false;
    // The larger value wins, so the count of read imports cannot go back.
    m_importsRead = std::max(m_importsRead, imports);
    m_state.endRefresh();
    setBusy(false);
    if (m_state.isListView())
        setHornBottomLines(false);
    Q_EMIT reloaded();
    // At the very end, when the page is no longer busy: jumpView may have left its request here
    // because a reload was running.
    if (m_pendingJump)
        showImported();
}

void GRVPhotoClassViewController::showRefreshOutcome(const QList<Category> &categories, const GRVPhotoLoadResult &failed)
{
    if (failed.ok()) {
        m_failedRefresh.clear();
        m_refreshFailedBar->hide();
        return;
    }
    qCWarning(lcPages).noquote() << "the refresh did not happen:" << failed.message;
    // The result does not say which category failed, so all that were asked for are kept for the
    // retry, each of them once even after several failures.
    for (Category category : categories) {
        if (!m_failedRefresh.contains(category))
            m_failedRefresh << category;
    }
    const QString reason = failed.message.isEmpty() ? localized("MSG_SystemError_Unknown_Error") : failed.message;
    // The reason may hold characters that mean something in HTML, so it is escaped and only the
    // link is markup. Both values go into one arg call, so a %2 inside the reason is not taken for
    // a place to fill.
    m_refreshFailedBar->setText(
        QStringLiteral("%1 <a href=\"retry\">%2</a>")
            .arg(localized("Refresh_Failed_Text").arg(reason).toHtmlEscaped(), localized("Refresh_Try_Again").toHtmlEscaped()));
    m_refreshFailedBar->show();
    m_refreshFailedBar->raise();
}

void GRVPhotoClassViewController::retryRefresh()
{
    // The empty test stands first on purpose: beginRefresh changes the state, and with no
    // categories to read nothing would be there to end that refresh.
    if (m_failedRefresh.isEmpty() || !m_state.beginRefresh())
        return;
    setBusy(true);
    relodView(m_failedRefresh);
}

void GRVPhotoClassViewController::reloadAfterImport(const QString &iPodKey, const ImportedInto &into)
{
    // A note without a device key is taken as meant for this page.
    if (m_closed || !m_information || (!iPodKey.isEmpty() && iPodKey != uniqueKey()))
        return;
    // Recorded before the busy test, so an import whose reload is refused is not forgotten:
    // m_importsSeen stays ahead of m_importsRead until a successful reload catches up.
    m_importedInto = into;
    ++m_importsSeen;
    if (!m_state.beginRefresh()) {
        qCInfo(lcPages) << "busy: the imported photos show with the next refresh";
        return;
    }
    qCInfo(lcPages) << "import complete: reloading the photo library and albums";
    setBusy(true);
    relodView({Category::PhotoLibrary, Category::Albums});
}

void GRVPhotoClassViewController::jumpView(bool toPhotoLibrary)
{
    qCInfo(lcPages) << "import complete Controller to corresponding View GRVPhotoClassViewController";
    if (m_delegate)
        m_delegate->importBackMain();
    m_pendingJump = toPhotoLibrary;
    // The reload after the import shows them when it ends; a page busy otherwise shows them
    // after its own reload.
    if (m_reloading || m_state.isBusy())
        return;
    // With two imports seen and one read, 1 < 2 starts a reload, and finishReload makes the jump
    // when it ends. With equal counts the photos are already in the model and the jump is made at
    // once.
    if (m_importsRead < m_importsSeen) {
        // The import's photos were not read yet (the page was busy when it ended).
        m_state.beginRefresh();
        setBusy(true);
        relodView({Category::PhotoLibrary, Category::Albums});
        return;
    }
    showImported();
}

void GRVPhotoClassViewController::showImported()
{
    const bool toPhotoLibrary = m_pendingJump.value_or(true);
    // Cleared before the tabs change, so that a later reload does not jump again.
    m_pendingJump.reset();
    // The library was asked for, or the import named no album; in the second case the Albums tab
    // itself is the target.
    if (toPhotoLibrary || !m_importedInto.album) {
        toPhotoLibrary ? photoLibraryBtn() : albumsBtn();
        return;
    }
    // The album the pictures went into, opened as a double click on its tile would.
    albumsBtn();
    // An album may still be open, as albumsBtn does not rebuild when the page is already in the
    // albums. The path given to reopen starts at the tiles, so the page goes back to them first.
    if (m_state.curentView() != State::kAlbums)
        backBtn();
    if (!m_albumMainView)
        return;
    GRVAlbumsViewController::TileKey key;
    key.uuid = m_importedInto.album->uuid;
    key.type = kSyncedAlbumType;
    key.title = m_importedInto.album->title;
    m_albumMainView->reopen({GRVAlbumsMainViewController::Step{GRVViewCode::MyAlbums, key}}, [](bool found) {
        if (!found)
            qCInfo(lcPages) << "the album of the import is not among the albums";
    });
}

// ---------------------------------------------------------------------------------------------
// Export

QString GRVPhotoClassViewController::exportFolder() const
{
    if (!m_information)
        return {};
    const QString current = m_information->currentExportPath();
    // The user's folder, or the default one while none is set. Deletes use it too, by way of the
    // delete device.
    return current.isEmpty() ? m_information->defautExportPath() : current;
}

GRVPhotoTracks GRVPhotoClassViewController::gatherExportMap() const
{
    // Groups the chosen records by the name they are exported under. Photo views give their
    // selected items and tile grids their ticked tiles; an empty map means that nothing is chosen
    // or that the needed controller is missing.
    const GRVViewCode view = m_state.curentView();
    switch (view) {
    case State::kCameraRoll:
        return PhotoExportMap::forChosen(QStringLiteral("CameraRoll"), chosenRecords());
    case State::kPhotoLibrary:
        return PhotoExportMap::forChosen(QStringLiteral("PhotoLibrary"), chosenRecords());
    case State::kAlbum:
    case State::kBurst: {
        const GRVBaseViewController *controller = shownPhotoController();
        if (!controller)
            return {};
        const GRVPhotoEntityPtr entity = controller->curPhotoEntity();
        QString title;
        // An album's title is in the entity's photoName, a burst's in its albumTitle. Without a
        // current entity the title stays empty and titleOrUnknown supplies one.
        if (entity)
            title = view == State::kAlbum ? entity->photoName() : entity->albumTitle();
        return PhotoExportMap::forChosen(PhotoExportMap::titleOrUnknown(title), controller->selectedItems());
    }
    case State::kBursts: {
        if (!m_albumMainView || !m_information)
            return {};
        const GRVAlbumsMainViewController *burst = m_albumMainView->continuousShootingViewMainAlbum();
        // Bursts are listed by the nested controller when there is one, otherwise by the page's
        // own albums controller.
        const GRVAlbumsViewController *grid = burst ? burst->continuousShootingViewController()
                                                    : m_albumMainView->continuousShootingViewController();
        return PhotoExportMap::forBursts(selectedTiles(grid), *m_information);
    }
    case State::kAlbums:
        if (!m_albumMainView || !m_information)
            return {};
        return PhotoExportMap::forAlbums(selectedTiles(m_albumMainView->albumViewController()),
                                         selectedTiles(m_albumMainView->photoShareViewController()), *m_information);
    default:
        return {};
    }
}

void GRVPhotoClassViewController::showNotice(GRVAlertOperationViewController *dialog, const QString &text,
                                             const QString &button)
{
    dialog->showNoSelectStatus(text, button);
    dialog->loadViewController(m_rootView, GRVPanelCode::NoticeIn);
}

void GRVPhotoClassViewController::raiseSignBtn()
{
    if (m_delegate)
        m_delegate->applyBar(GRVBarRequest::raise());
}

void GRVPhotoClassViewController::exportToMac()
{
    qCInfo(lcPages) << "exportToMac start GRVPhotoClassViewController";
    const GRVPhotoTracks map = gatherExportMap();
    if (map.isEmpty()) {
        // Fixed texts: the notice predates the string table.
        showNotice(m_operation, QStringLiteral("Please select at least one picture."), QStringLiteral("OK"));
    } else {
        if (m_delegate)
            m_delegate->applyBar(GRVBarRequest::destinationHidden().withQuickListHidden(true));
        auto run = std::make_shared<GRVPhotoFileExport>(uniqueKey(), map, exportFolder());
        // Before the run starts, so the progress view is there for its first reports and stopbtn
        // finds the run in m_progress. toMac keeps the same order.
        startExportView(run);
        m_runner.startCategorised(run);
    }
    raiseSignBtn();
    qCInfo(lcPages) << "exportToMac end GRVPhotoClassViewController";
}

void GRVPhotoClassViewController::toMac(const QString &folder, const GRVPhotoList &records)
{
    // Nothing to copy or nowhere to put it: the call ends without a notice, unlike exportToMac.
    if (records.empty() || folder.isEmpty())
        return;
    if (m_delegate)
        m_delegate->applyBar(GRVBarRequest().withPopUpLabelHidden(false));
    auto run = std::make_shared<GRVPhotoFileExport>(uniqueKey(), records, folder);
    startExportView(run);
    m_runner.startFlat(run);
}

void GRVPhotoClassViewController::startExportView(const std::shared_ptr<GRVPhotoFileExport> &run)
{
    if (m_progress)
        m_progress->setIsCloseView(true);
    // The exchange puts the new run in place before the earlier one is released, so m_progress
    // does not point at a released run in between. The earlier progress view goes next, before its
    // successor is made.
    PageWidgets::release(std::exchange(m_progress, run));
    delete m_progressController.data();
    m_progressController = PageWidgets::progressView(m_iPod, uniqueKey(), this, m_rootView);
    PageWidgets::showRunning(m_delegate);
    if (m_delegate)
        m_delegate->setToMacPageState(GRVPageState::Running);
    m_swithView->hide();
    m_progressController->show();
    focusShownView();
}

void GRVPhotoClassViewController::stopbtn()
{
    qCInfo(lcPages) << "Down StopBtn";
    // This only asks the run to stop. m_progress is kept, so waitUntilSafe can still wait for its
    // end.
    if (m_progress)
        m_progress->setThreadBreak(true);
}

void GRVPhotoClassViewController::backView(const std::optional<QString> &title)
{
    Q_UNUSED(title)
    qCInfo(lcPages) << "Export backView GRVPhotoClassViewController";
    if (m_delegate) {
        m_delegate->setToMacPageState(GRVPageState::Idle);
        m_delegate->applyBar(GRVBarRequest::action(QStringLiteral("MainButton_Export")));
    }
    delete m_progressController.data();
    m_swithView->show();
    // The bar is worked out for the view the user left when the export began, as m_state did not
    // change in the meantime.
    applyToolBar(State::backViewToolBar(currentToolBar(), m_state.curentView()));
    focusShownView();
}

// ---------------------------------------------------------------------------------------------
// Dialog answers and delete

void GRVPhotoClassViewController::deleted()
{
    qCInfo(lcPages) << "deleted start GRVPhotoClassViewController";
    if (m_state.isBusy())
        return;
    // Busy from the question on and not only from the delete: no refresh or second delete can
    // begin while the dialog is open. removePhoto relies on it, and an answer clears it through
    // closeDialogs, also after the notice that nothing is selected.
    setBusy(true);
    // The destination's label stays with its pop-up (shown or hidden as it is).
    if (m_delegate)
        m_delegate->applyBar(GRVBarRequest().withChoicesEnabled(false));
    const GRVPhotoList chosen = chosenRecords();
    if (chosen.empty()) {
        showNotice(m_operation1, localized("Show_No_Item_Selected"), localized("Confirm_Window_Ok"));
    } else {
        // The choice is fixed here. What gets deleted is what the question counted, even if the
        // selection changes before the answer.
        m_deleteAry = chosen;
        m_operation->getProgressBar()->reInit();
        m_operation->showCleanBeforeStatus2(localized("Delete_Transfer_prompt_Txt").arg(chosen.size()),
                                            localized("Confirm_Window_No"), localized("Confirm_Window_Yes"));
        m_operation->loadViewController(m_rootView, GRVPanelCode::ConfirmationIn);
    }
    raiseSignBtn();
    qCInfo(lcPages) << "deleted end GRVPhotoClassViewController";
}

void GRVPhotoClassViewController::removePhoto()
{
    qCInfo(lcPages) << "remove Photo start";
    // Only the confirmed records, once: a second answer of the same dialog does nothing.
    if (m_deleting || !m_state.isBusy() || m_deleteAry.empty())
        return;
    m_deleteDevice = m_runner.deleteDevice ? m_runner.deleteDevice() : nullptr;
    if (!m_deleteDevice) {
        // Without a device nothing is deleted, and the page and its choices are freed as after a
        // cancel.
        closeDialogs();
        return;
    }
    // From here until finishDelete, cancelBtnOperation does nothing and closeDialogs leaves the
    // page busy.
    m_deleting = true;
    m_operation->showCleanDoingStatus(localized("Delete_Transfer_Txt2"), nullptr, QString(), localized("MainButton_Stop"),
                                      QString());
    m_operation->loadViewController(m_rootView, GRVPanelCode::ProgressIn);
    raiseSignBtn();

    const PhotoDelete::Plan plan = PhotoDelete::plan(m_deleteAry);
    qCInfo(lcPages) << "delete:" << plan.camera.size() << "through the camera," << plan.photoSync.size()
                    << "through the photo sync";
    QPointer<QWidget> host = m_rootView;
    std::shared_ptr<PhotoDelete::Device> device = m_deleteDevice;
    // The panel's bar follows the run; what the run reports reaches it on the GUI thread.
    QPointer<GRVAnimateProgressBar> bar = m_operation->getProgressBar();
    device->setProgress([bar](int percent) {
        QMetaObject::invokeMethod(qApp, [bar, percent] {
            if (bar)
                bar->setProgress(float(percent));
        });
    });
    // A delete cut short by its device's unplug, or whose page went meanwhile, leaves its result
    // for the device's next page, checked again there when the device went before its check.
    const auto leaveForNextPage = [key = uniqueKey()](const PhotoDelete::Run &done) {
        // The key was copied when the delete began, because by now the page may be gone or may
        // show another device.
        GRVRunNotices::singleton().leave(key, GRVPhotoDeleteDevice::runNotice(done.attempts, done.report));
    };
    // The worker shares ownership of the device and has its own copy of the plan, so the delete
    // can finish without the page. Its result goes to the second lambda while m_work is unchanged
    // and otherwise to leaveForNextPage.
    runOffGuiThreadOrHandOver(
        this, m_work.current(), [host, device, plan] { return PhotoDelete::run(plan, *device, host.data()); },
        [this, leaveForNextPage](const PhotoDelete::Run &done) {
            // This page goes with its device: the next one says it.
            if (done.deviceLeft)
                leaveForNextPage(done);
            finishDelete(done.report, done.replaced);
        },
        leaveForNextPage);
}

void GRVPhotoClassViewController::finishDelete(const PhotoDelete::Report &report, const GRVPhotoList &replaced)
{
    m_deleting = false;
    m_deleteDevice.reset();
    m_lastDeleteReport = report;
    // The thumbnails of deleted photos go (the photo sync gives their names to the next
    // pictures), and those of photos the sync put back as they were synced.
    QSet<QString> gone;
    // Only items reported as deleted lose their thumbnail here; the photo of a failed item is
    // still on the device. Paths are collected in a set, so one that also appears among the
    // replaced records is dropped once.
    for (const PhotoDelete::ItemReport &item : report.items) {
        if (item.record && item.outcome == PhotoDelete::Outcome::Deleted)
            gone.insert(ThumbnailLoader::devicePathOf(*item.record));
    }
    for (const GRVPhotoEntityPtr &record : replaced) {
        if (record)
            gone.insert(ThumbnailLoader::devicePathOf(*record));
    }
    ThumbnailCache::forDevice(uniqueKey())->dropPicturesAt(gone);
    if (GRVAnimateProgressBar *bar = m_operation->getProgressBar()) {
        // Back to 0 at once, so the next delete does not begin with the bar of this one.
        bar->setProgressWithOutAnimation(0);
        bar->stopAnimation();
    }
    // The progress goes at once: the report's notice comes in its place, never over it.
    m_operation->removeAllAlertView();
    m_operation->loadViewController(m_rootView, GRVPanelCode::ConfirmationOut);
    if (m_delegate) {
        m_delegate->loadDeviceSize();
        m_delegate->applyBar(GRVBarRequest().withChoicesEnabled(true));
    }
    // Shown before relodView, which raises an open dialog above its loading view, so the report
    // can be read and answered during the reload.
    showResult(PhotoDelete::summary(report));
    raiseSignBtn();
    // A delete may touch every category: reload them all, so no list shows a photo that is gone.
    m_state.reloadAll();
    relodView({Category::CameraRoll, Category::PhotoLibrary, Category::Albums});
    qCInfo(lcPages) << "remove Photo end";
    // The reload begun above is still running at this point; its own end is told by reloaded.
    Q_EMIT deleteFinished();
}

void GRVPhotoClassViewController::doingStopBtnOperation(GRVAlertOperationViewController *)
{
    // Only asks the delete to stop. The run still ends in the usual way, and finishDelete reports
    // what was done.
    if (m_deleteDevice)
        m_deleteDevice->stop();
}

void GRVPhotoClassViewController::closeDialogs()
{
    // A running delete or reload owns the busy state, and finishReload gives it up. An OK on the
    // delete report, which shows during the reload, therefore does not free the page too early.
    if (!m_reloading && !m_deleting)
        setBusy(false);
    if (m_delegate)
        m_delegate->applyBar(GRVBarRequest().withChoicesEnabled(true));
}

void GRVPhotoClassViewController::okBtnOperation(GRVAlertOperationViewController *)
{
    // An answer counts as read, so leaveUnread has none of these to hand on later.
    m_unread.clear();
    closeDialogs();
    // Either dialog may have been answered, so both are closed.
    m_operation->loadViewController(m_rootView, GRVPanelCode::NoticeOut);
    m_operation1->loadViewController(m_rootView, GRVPanelCode::NoticeOut);
    focusShownView();
}

void GRVPhotoClassViewController::cancelBtnOperation(GRVAlertOperationViewController *)
{
    if (m_deleting)
        return;
    m_unread.clear();
    closeDialogs();
    m_operation->loadViewController(m_rootView, GRVPanelCode::ConfirmationOut);
    m_operation1->loadViewController(m_rootView, GRVPanelCode::ConfirmationOut);
    focusShownView();
}

// ---------------------------------------------------------------------------------------------
// Lifetime

void GRVPhotoClassViewController::teardown()
{
    if (m_closed)
        return;
    // Set before holdWindowWhileBusy, which then lets go of the window even if the page is busy
    // and visible.
    m_closed = true;
    leaveUnread();
    holdWindowWhileBusy();
    // Comes before the delete is told to stop, so its result goes to the device's next page and
    // not to finishDelete on this one.
    m_work.invalidate();
    if (m_progress) {
        m_progress->setIsCloseView(true);
        // The run is asked to stop but kept in m_progress, because waitUntilSafe may be called
        // after this to wait for it.
        m_progress->setThreadBreak(true);
    }
    if (m_deleteDevice)
        m_deleteDevice->stop();
    if (m_operation)
        m_operation->setDelegate(nullptr);
    if (m_operation1)
        m_operation1->setDelegate(nullptr);
}

bool GRVPhotoClassViewController::waitUntilSafe(int timeoutMs)
{
    // True at once when there is no export run, otherwise the answer of the wait. A delete is not
    // waited for: it shares ownership of its device and can end without the page.
    return !m_progress || m_progress->waitUntilFinished(timeoutMs);
}
