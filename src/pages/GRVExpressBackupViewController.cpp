/*
 * Drives a page that shows albums as tiles or one opened album as grid or list, and converts what
 * is chosen there. The constructor builds the whole widget tree; the albums controller fills the
 * upper split pane and the quick list strip the lower one. m_curentView and m_isListView together
 * decide which view supplies the selection, the keys and the tool bar layout. A conversion
 * collects that selection into a run, hides the content behind a progress view and stays there
 * until backView(). teardown() has to come before the members go, and the destructor sees to it.
 */
#include "GRVExpressBackupViewController.h"

#include "GRVAlbumsViewController.h"
#include "GRVPhotoRecords.h"
#include "GRVPhotoSplitView.h"
#include "PageWidgets.h"
#include "PagesLog.h"
#include "PhotoExportMap.h"
#include "PhotoPageState.h"

#include <AlbumTileModel.h>
#include <GRVIndicatorView.h>
#include <GRVInformationManager.h>
#include <GRVSelectedAllBtn.h>
#include <GRVSignOutButton.h>
#include <GRVWhiteView.h>
#include <ImageStore.h>
#include <NotificationCenter.h>
#include <OffGuiThread.h>
#include <StringTable.h>

#include <QThreadPool>

namespace R = GRVPhotoRecords;
using PageWidgets::imageButton;
using PageWidgets::kPageHeight;
using PageWidgets::kPageWidth;
using PageWidgets::localized;

namespace {

constexpr int kTopHeight = 40;
constexpr int kGap = 8;
constexpr int kDividerQuickList = PhotoPageState::kDividerQuickList;
constexpr int kDividerNoQuickList = PhotoPageState::kDividerNoQuickList;



} // namespace

GRVExpressBackupViewController::GRVExpressBackupViewController(std::shared_ptr<GRVIPod> ipod,
                                                               std::shared_ptr<GRVInformation> information,
                                                               GRVMainWindowDelegate *delegate, QObject *parent)
    : QObject(parent)
    , m_iPod(std::move(ipod))
    , m_information(std::move(information))
    , m_delegate(delegate)
{
    // The two ways to start a run differ in thread: the categorised one is entered on the calling
    // thread, the flat one on the global pool, where the lambda's copy of the shared pointer keeps
    // the run alive until it returns.
    m_runner.startCategorised = [](const std::shared_ptr<GRVMovFileConvert> &run) { run->startProgress(); };
    m_runner.startFlat = [](const std::shared_ptr<GRVMovFileConvert> &run) {
        QThreadPool::globalInstance()->start([run] { run->CarmerdoProgress(); });
    };

    auto *root = new GRVWhiteView(QRect(0, 0, kPageWidth, kPageHeight));
    root->setObjectName(QStringLiteral("GRVExpressBackupViewController"));
    m_rootView = root;
    // These are passed as callables because no controller exists yet, and the opened one changes
    // with every switch of view.
    PageWidgets::keepChoicesOnThePage(root, [this] { return m_information; }, [this] { return openedController(); },
                                      [this] { showQuickListView(); });
    m_contentView = new GRVWhiteView(QRect(0, 0, kPageWidth, kPageHeight), root);
    m_contentView->setObjectName(QStringLiteral("contentView"));

    m_topCustomView = new GRVWhiteView(QRect(0, 0, kPageWidth, kTopHeight), m_contentView);
    m_topCustomView->setObjectName(QStringLiteral("topCustomView"));
    m_topCustomView->setIsRegistedTextView(true);
    m_backBtn = imageButton(m_topCustomView, QRect(0, 0, 40, 40), "backBtn", "backAllBtn", "backAllBtn3", "Tip_Back");
    m_backLineView = new GRVWhiteView(QRect(40, 8, 1, 24), m_topCustomView);
    m_backLineView->setBackgroundColor(QColor(213, 213, 213));
    m_reloadBtn = imageButton(m_topCustomView, QRect(20, 13, 14, 14), "reloadBtn", "refresh-def", "refresh-hover", "Tip_Refresh");
    m_listViewBtn = imageButton(m_topCustomView, QRect(kPageWidth - 70, 10, 20, 20), "listViewBtn", "list_def", "list_down", "Tip_ListView");
    m_collectionVeiwBtn = imageButton(m_topCustomView, QRect(kPageWidth - 42, 10, 20, 20), "collectionVeiwBtn",
                                      "conntectionView_def", "conntectionView_hover", "Tip_GridView");
    m_listViewBtn->setIsPhoto(true);
    m_collectionVeiwBtn->setIsPhoto(true);
    m_collectionVeiwBtn->setIsDown(true);
    m_selectAllBtn = PageWidgets::selectAllBox(m_topCustomView, QRect(42, 13, 14, 14), "selectAllBtn");
    connect(m_backBtn, &QAbstractButton::clicked, this, &GRVExpressBackupViewController::backBtn);
    connect(m_reloadBtn, &QAbstractButton::clicked, this, &GRVExpressBackupViewController::reloadData);
    connect(m_listViewBtn, &QAbstractButton::clicked, this, &GRVExpressBackupViewController::tolistView);
    connect(m_collectionVeiwBtn, &QAbstractButton::clicked, this, &GRVExpressBackupViewController::toCollectionView);
    connect(m_selectAllBtn, &QAbstractButton::clicked, this, &GRVExpressBackupViewController::selectAllItem);
    // The page starts on the tiles, where there is nothing to go back to and no list form, so
    // these four stay hidden until changeBtnRext() sees an opened album.
    m_listViewBtn->hide();
    m_collectionVeiwBtn->hide();
    m_backBtn->hide();
    m_backLineView->hide();
    m_splitLineView = new GRVWhiteView(QRect(0, kTopHeight, kPageWidth, 1), m_contentView);
    m_splitLineView->setBackgroundColor(QColor(213, 213, 213));

    m_splitView = new GRVPhotoSplitView(m_contentView);
    m_splitView->setGeometry(0, kTopHeight + 2, kPageWidth, kPageHeight - kTopHeight - 2);
    m_topSplitView = new QWidget;
    m_bottomCustomView = new QWidget;
    m_splitView->addWidget(m_topSplitView);
    m_splitView->addWidget(m_bottomCustomView);
    // Holds a dragged divider in its range: between the smallest and the quick list position while
    // the strip is in use, otherwise fixed at the position without a strip. A position that is
    // already allowed is left as the splitter set it.
    connect(m_splitView, &QSplitter::splitterMoved, this, [this](int position) {
        const bool quickList = m_information && m_information->isQuickList() && m_curentView != kTiles;
        const int clamped = quickList ? std::clamp(position, PhotoPageState::kDividerSmallest, kDividerQuickList) : kDividerNoQuickList;
        if (clamped != position)
            placeDivider(clamped);
    });

    // A child of the root rather than of the content view, so it can cover the whole page while a
    // reload runs.
    m_loadingView = new QWidget(root);
    m_loadingView->setGeometry(0, 0, kPageWidth, kPageHeight);
    m_loadingView->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 180);"));
    m_indicator = new GRVIndicatorView(QRect(kPageWidth / 2 - 20, kPageHeight / 2 - 20, 40, 40), m_loadingView);
    m_loadingView->hide();

    m_operation = new GRVAlertOperationViewController(this);
    m_operation->setDelegate(this);
    connect(m_operation, &GRVAlertOperationViewController::okBtnOperationRequested, this,
            &GRVExpressBackupViewController::okBtnOperation);
    connect(m_operation, &GRVAlertOperationViewController::cancelBtnOperationRequested, this,
            &GRVExpressBackupViewController::cancelBtnOperation);

    // The divider is placed before loadData(), which takes the top pane's size for the new albums
    // controller.
    setQuickList(true);
    if (m_delegate)
        m_delegate->addMenuItemToPopUpBtn(2);
    loadData();
    // Shown by the window: the keys work at once.
    PageWidgets::whenShown(root, [this] { focusShownView(); });
}

// The order matters: teardown() tells the run to stop and cuts the callbacks before the run is
// given up and the widgets are deleted. The root was made without a parent, so the page deletes it
// itself.
GRVExpressBackupViewController::~GRVExpressBackupViewController()
{
    teardown();
    PageWidgets::stopAndRelease(std::exchange(m_progress, nullptr));
    delete m_rootView.data();
}

// The information object is looked up by the device's unique key in the shared manager, not
// created for this page, so choices stored in it are not tied to the page's lifetime.
std::shared_ptr<GRVConvertPage> GRVExpressBackupViewController::make(const std::shared_ptr<GRVIPod> &ipod,
                                                                     GRVMainWindowDelegate *delegate)
{
    const QString key = GRVInformation::photoSourceOf(ipod).uniqueKey;
    return std::make_shared<GRVExpressBackupViewController>(ipod, GRVInformationManager::shareInstance().information(key),
                                                            delegate);
}

// Builds the albums controller only when there is none, so a further call just returns the page
// state to the tiles. Without an information object none is built, which is why the other methods
// test the pointer first.
void GRVExpressBackupViewController::loadData()
{
    if (!m_convertController && m_information) {
        m_convertController = new GRVAlbumsMainViewController(m_information, this, kTiles, m_topSplitView);
        m_convertController->setGeometry(QRect(QPoint(0, 0), m_topSplitView->size()));
        m_convertController->show();
        m_convertController->loadselfView();
    }
    m_curentView = kTiles;
    removeSplitCollectionView();
}

// ---------------------------------------------------------------------------------------------
// Tool bar, list and grid, quick list

void GRVExpressBackupViewController::changeBtnRext()
{
    // Expects m_curentView to be set already, as it lays out the bar for that state. Positions run
    // from left to right, each taken from the control before it, so the order of the move() calls
    // has to stay.
    if (m_curentView == kTiles) {
        m_backBtn->hide();
        m_backLineView->hide();
        m_reloadBtn->show();
        m_selectAllBtn->show();
        m_listViewBtn->hide();
        m_collectionVeiwBtn->hide();
        m_splitLineView->show();
        setQuickList(true);
        m_reloadBtn->move(20, m_reloadBtn->y());
        // QRect::right() is the last pixel inside, hence the + 1: a reload button at 20, 14 wide,
        // ends at 33, and the box lands at 33 + 1 + 8 = 42.
        m_selectAllBtn->move(m_reloadBtn->geometry().right() + 1 + kGap, m_selectAllBtn->y());
        if (m_convertController)
            m_convertController->selectAllCollectItem();
    } else if (m_curentView == kOpened) {
        m_backBtn->show();
        m_backLineView->show();
        m_reloadBtn->show();
        // In list form the table's own header carries the overall check state, so the box and the
        // line in the bar give way.
        m_splitLineView->setHidden(m_isListView);
        m_selectAllBtn->setHidden(m_isListView);
        m_listViewBtn->show();
        m_collectionVeiwBtn->show();
        m_backBtn->move(0, 0);
        // With the back button 40 wide at 0, reload moves to 39 + 1 + 8 = 48 and the box to 61 + 1
        // + 8 = 70.
        m_reloadBtn->move(m_backBtn->geometry().right() + 1 + kGap, m_reloadBtn->y());
        m_selectAllBtn->move(m_reloadBtn->geometry().right() + 1 + kGap, m_selectAllBtn->y());
    }
}

void GRVExpressBackupViewController::setCurentView(GRVViewCode view)
{
    // Other view codes leave the state as it is, though the keys are still handed on.
    if (view == kTiles || view == kOpened)
        m_curentView = view;
    // An album opened, or the albums again: their grid or list comes up after this, and takes
    // the keys then.
    QMetaObject::invokeMethod(
        this, [this] { focusShownView(); }, Qt::QueuedConnection);
}

void GRVExpressBackupViewController::focusShownView()
{
    // The queued call from setCurentView() may arrive after teardown() or while the page is
    // hidden, and must not take the focus then.
    if (m_closed || !m_rootView || !m_rootView->isVisible())
        return;
    PageWidgets::giveKeysTo(PageWidgets::keyView(m_rootView, m_contentView, m_progressController, openedController()));
}

// Applies the state the box already shows to the current view, so the box has to be set before
// this is called. An opened album passes the state on to its grid; on the tiles 1 selects all, and
// 0 or -1 deselects all.
void GRVExpressBackupViewController::selectAllItem()
{
    if (!m_convertController)
        return;
    const int state = m_selectAllBtn->buttonType();
    if (m_curentView == kOpened) {
        if (auto *grid = m_convertController->photoCollection())
            grid->changeCollectionViewCheckState(state);
    } else if (m_curentView == kTiles) {
        m_selectAllBtn->setState(state);
        m_convertController->selectAllItem(kTiles, state == 1);
    }
}

// Changes the box without calling selectAllItem(), so a view can report its own state here without
// having its selection changed in return.
void GRVExpressBackupViewController::changeSelectBtnCheckState(int state)
{
    m_selectAllBtn->setButtonType(state);
    m_selectAllBtn->update();
}

// The box comes first because selectAllItem() reads the wanted state back from it.
void GRVExpressBackupViewController::memuChangeSelectBtnCheckState(int state)
{
    changeSelectBtnCheckState(state);
    selectAllItem();
}

void GRVExpressBackupViewController::backBtn()
{
    if (!m_convertController)
        return;
    // The tiles have no strip below them, so the controller gets its full height back before it
    // returns to them.
    m_convertController->resize(m_convertController->width(), kDividerNoQuickList);
    m_convertController->backmainBtn();
}

void GRVExpressBackupViewController::tolistView()
{
    // Set before focusShownView(), because openedController() picks the list or the grid by this
    // flag.
    m_isListView = true;
    m_selectAllBtn->hide();
    m_listViewBtn->setIsDown(true);
    m_collectionVeiwBtn->setIsDown(false);
    if (m_curentView == kOpened && m_convertController) {
        m_splitLineView->hide();
        m_convertController->swicthView(true, nullptr, true);
    }
    focusShownView();
}

void GRVExpressBackupViewController::toCollectionView()
{
    m_isListView = false;
    m_selectAllBtn->show();
    m_listViewBtn->setIsDown(false);
    m_collectionVeiwBtn->setIsDown(true);
    if (m_curentView == kOpened && m_convertController) {
        m_splitLineView->show();
        m_convertController->swicthView(false, nullptr, true);
    }
    focusShownView();
}

// Null on the tiles and before the albums are loaded; callers then work with an empty selection.
// The cast gives both branches of the conditional one type, as the list and the grid are separate
// subclasses.
GRVBaseViewController *GRVExpressBackupViewController::openedController() const
{
    if (m_curentView != kOpened || !m_convertController)
        return nullptr;
    return m_isListView ? static_cast<GRVBaseViewController *>(m_convertController->camerRollView())
                        : m_convertController->photoCollection();
}

// The position is the height of the top pane.
int GRVExpressBackupViewController::dividerPosition() const
{
    const QList<int> sizes = m_splitView->sizes();
    return sizes.isEmpty() ? 0 : sizes.first();
}

// The bottom pane gets what is left after the handle, never less than 0: of 500 usable pixels,
// position 420 leaves 80. The splitter sizes only its two panes, so the views inside them are
// fitted here by hand, after setSizes().
void GRVExpressBackupViewController::placeDivider(int position)
{
    const int total = m_splitView->height() - m_splitView->handleWidth();
    m_splitView->setSizes({position, std::max(0, total - position)});
    if (m_convertController)
        m_convertController->setGeometry(QRect(QPoint(0, 0), m_topSplitView->size()));
    if (m_splitCollectionView)
        m_splitCollectionView->setGeometry(QRect(QPoint(0, 0), m_bottomCustomView->size()));
}

// True hides the strip, tells the window's bar and gives the top pane the room. False only allows
// the strip: the divider moves up for it if the user's stored choice is on.
void GRVExpressBackupViewController::setQuickList(bool hidden)
{
    m_quickListHidden = hidden;
    if (m_delegate)
        m_delegate->applyBar(GRVBarRequest().withQuickListHidden(hidden));
    if (hidden) {
        removeSplitCollectionView();
        placeDivider(kDividerNoQuickList);
    } else {
        placeDivider(m_information && m_information->isQuickList() ? kDividerQuickList : kDividerNoQuickList);
    }
}

// State 1 turns the strip on, anything else turns it off. The choice is stored first because
// showQuickListView() reads it from the information object.
void GRVExpressBackupViewController::hiddenQuickListVeiw(int state)
{
    if (m_information)
        m_information->setIsQuickList(state == 1);
    placeDivider(state == 1 ? kDividerQuickList : kDividerNoQuickList);
    showQuickListView();
}

// Brings the strip in line with the opened view's selection. An existing strip is refilled rather
// than rebuilt, and it is handed the current controller each time, since that changes between list
// and grid.
void GRVExpressBackupViewController::showQuickListView()
{
    GRVBaseViewController *controller = openedController();
    const GRVPhotoList chosen = controller ? controller->selectedItems() : GRVPhotoList{};
    if (m_information && m_information->isQuickList() && m_curentView != kTiles) {
        if (m_splitCollectionView)
            m_splitCollectionView->addObjectToCollectionView(chosen);
        else
            m_splitCollectionView =
                new GRVSplitCollectionViewController(m_information->source(), chosen, m_bottomCustomView);
        m_splitCollectionView->setGeometry(QRect(QPoint(0, 0), m_bottomCustomView->size()));
        m_splitCollectionView->show();
        m_splitCollectionView->setBaseViewController(controller);
    } else {
        removeSplitCollectionView();
    }
    // Posted whether or not the strip is shown, so the count follows the selection with the quick
    // list off too, and is 0 on the tiles.
    NotificationCenter::defaultCenter().postNotification(
        R::kStatisticsCount, {}, {{R::kTotalCount, int(chosen.size())}, {R::kTagType, QStringLiteral("other")}});
}

// Hides the strip but keeps the object, so showQuickListView() can use it again; reloadData() is
// where it is deleted.
void GRVExpressBackupViewController::removeSplitCollectionView()
{
    if (m_splitCollectionView)
        m_splitCollectionView->hide();
}

// ---------------------------------------------------------------------------------------------
// AlbumsHost controls

PageWidgets::HostControls GRVExpressBackupViewController::hostControls() const
{
    // The values are matched by position, so their order has to follow the fields of HostControls.
    return {m_backBtn, m_backLineView, m_reloadBtn, m_selectAllBtn, m_listViewBtn, m_collectionVeiwBtn, m_splitLineView};
}

void GRVExpressBackupViewController::setControlHidden(Control control, bool hidden)
{
    hostControls().setHidden(control, hidden);
}

QRect GRVExpressBackupViewController::controlFrame(Control control) const
{
    return hostControls().frame(control);
}

void GRVExpressBackupViewController::setControlFrame(Control control, const QRect &frame)
{
    hostControls().setFrame(control, frame);
}

// In the coordinates of the split view, which is the pane's parent.
QRect GRVExpressBackupViewController::topViewFrame() const
{
    return m_topSplitView->geometry();
}

// ---------------------------------------------------------------------------------------------
// Reload

void GRVExpressBackupViewController::reloadData()
{
    // The loading view doubles as the busy flag: while it shows, a second request is dropped.
    if (m_loadingView->isVisible())
        return;
    // The strip goes first because it was given one of the albums controller's views. Deleting the
    // controller empties its guarded pointer, and only then does loadData() build a new one.
    delete m_splitCollectionView.data();
    delete m_convertController.data();
    m_loadingView->show();
    m_loadingView->raise();
    m_indicator->stopAnimating();
    m_indicator->startAnimating();
    // The album refresh runs off the GUI thread with its own shared copy of the information, so it
    // does not depend on the page staying alive. The second callable touches widgets and belongs
    // to the generation taken here, which teardown() invalidates.
    runOffGuiThread(
        this, m_loads.current(),
        [information = m_information] {
            if (information)
                information->refreshMyAlbum();
        },
        [this] {
            // loadData() sets the state to the tiles, even if an album was open before, and
            // changeBtnRext() then lays out the bar from that state.
            loadData();
            m_loadingView->hide();
            m_indicator->stopAnimating();
            changeBtnRext();
            Q_EMIT reloaded();
        });
}

// ---------------------------------------------------------------------------------------------
// Convert

QString GRVExpressBackupViewController::exportFolder() const
{
    // The folder the user chose wins; an empty one falls back to the default. Without an
    // information object the result is empty.
    if (!m_information)
        return {};
    const QString current = m_information->currentExportPath();
    return current.isEmpty() ? m_information->defautExportPath() : current;
}

// Gathers what a conversion would take: in an opened album its selected records under that album's
// title, on the tiles the checked albums. An empty result means nothing was chosen, and
// convertToMac() answers it with a notice.
GRVPhotoTracks GRVExpressBackupViewController::conversionRequest() const
{
    if (m_curentView == kOpened) {
        const GRVBaseViewController *controller = openedController();
        if (!controller)
            return {};
        const GRVPhotoEntityPtr album = controller->curPhotoEntity();
        return PhotoExportMap::forChosen(PhotoExportMap::titleOrUnknown(album ? album->photoName() : QString()),
                                         controller->selectedItems());
    }
    if (m_curentView != kTiles || !m_convertController || !m_information)
        return {};
    GRVPhotoList tiles;
    if (const GRVAlbumsViewController *grid = m_convertController->convertAlbumController()) {
        // A checked tile without a record has nothing to convert and is passed over.
        for (const GRVAlbumTile &tile : grid->model()->tiles()) {
            if (tile.checked && tile.record)
                tiles.push_back(tile.record);
        }
    }
    return PhotoExportMap::forConvertTiles(tiles, *m_information);
}

void GRVExpressBackupViewController::convertToMac()
{
    qCInfo(lcPages) << "convertToMac start";
    const GRVPhotoTracks request = conversionRequest();
    if (request.isEmpty()) {
        m_operation->showNoSelectStatus(QStringLiteral("Please select at least one picture."), QStringLiteral("OK"));
        m_operation->loadViewController(m_rootView, GRVPanelCode::NoticeIn);
    } else {
        if (m_delegate)
            m_delegate->applyBar(GRVBarRequest::destinationHidden().withQuickListHidden(true));
        const QString key = m_information ? m_information->source().uniqueKey : QString();
        auto run = std::make_shared<GRVMovFileConvert>(key, request, exportFolder());
        // The progress view is put up before the run starts, so it is already there when the first
        // files are handled.
        startRunView(run);
        m_runner.startCategorised(run);
    }
    if (m_delegate)
        m_delegate->applyBar(GRVBarRequest::raise());
    qCInfo(lcPages) << "convertToMac end";
}

// Takes a plain list and an explicit folder instead of the page's selection and export path. With
// either of them empty it returns without a notice.
void GRVExpressBackupViewController::toMac(const QString &folder, const GRVPhotoList &records)
{
    if (records.empty() || folder.isEmpty())
        return;
    const QString key = m_information ? m_information->source().uniqueKey : QString();
    auto run = std::make_shared<GRVMovFileConvert>(key, records, folder);
    startRunView(run);
    m_runner.startFlat(run);
}

void GRVExpressBackupViewController::startRunView(const std::shared_ptr<GRVMovFileConvert> &run)
{
    // An earlier run is marked as having its view closed before its progress view is deleted
    // below.
    if (m_progress)
        m_progress->setIsCloseView(true);
    // The exchange stores the new run before the old one is released, so m_progress does not point
    // at a run being given up.
    PageWidgets::release(std::exchange(m_progress, run));
    // Deleted before the pointer is overwritten; otherwise the old progress view would remain as a
    // child of the root.
    delete m_progressController.data();
    const QString key = m_information ? m_information->source().uniqueKey : QString();
    m_progressController = PageWidgets::progressView(m_iPod, key, this, m_rootView);
    PageWidgets::showRunning(m_delegate);
    if (m_delegate)
        m_delegate->setConvertPageState(GRVPageState::Running);
    // The progress view is a child of the root, so hiding the content leaves it visible. The keys
    // are handed over last, once it is shown.
    m_contentView->hide();
    m_progressController->show();
    focusShownView();
}

// Only raises a flag on the run. The progress view stays up until backView() is called.
void GRVExpressBackupViewController::stopbtn()
{
    qCInfo(lcPages) << "convert down stop";
    if (m_progress)
        m_progress->setThreadBreak(true);
}

void GRVExpressBackupViewController::backView(const std::optional<QString> &)
{
    qCInfo(lcPages) << "convert backView Main";
    if (m_delegate) {
        m_delegate->setConvertPageState(GRVPageState::Idle);
        m_delegate->applyBar(GRVBarRequest::action(QStringLiteral("MainButton_Convert")));
    }
    // Deleting the view also clears its guarded pointer, so focusShownView() below looks for the
    // key view among the page's own content again.
    delete m_progressController.data();
    m_contentView->show();
    focusShownView();
}

// Slides out the notice that convertToMac() brought in; the confirmation panel has its own code
// and is closed by cancelBtnOperation().
void GRVExpressBackupViewController::okBtnOperation(GRVAlertOperationViewController *)
{
    m_operation->loadViewController(m_rootView, GRVPanelCode::NoticeOut);
}

void GRVExpressBackupViewController::cancelBtnOperation(GRVAlertOperationViewController *)
{
    m_operation->loadViewController(m_rootView, GRVPanelCode::ConfirmationOut);
}

// May run more than once: the first call does the work and later ones, such as the destructor's,
// return at once. m_closed also keeps queued focus calls from acting.
void GRVExpressBackupViewController::teardown()
{
    if (m_closed)
        return;
    m_closed = true;
    m_loads.invalidate();
    if (m_progress) {
        m_progress->setIsCloseView(true);
        m_progress->setThreadBreak(true);
    }
    // The operation controller is a child object, so it is destroyed only after this class's
    // members are gone; without a delegate it cannot call back into the page by then.
    if (m_operation)
        m_operation->setDelegate(nullptr);
}
