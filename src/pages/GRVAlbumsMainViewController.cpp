/*
 * Runs the albums page: builds tile records on a worker, lays the section grids out in one
 * scrolled document, and swaps that document for an opened album or a nested page of bursts.
 * Loading goes from loadselfView to placeSections, which ends with sectionsLoaded. Opening goes
 * from a grid's signal to albumInThePage and, for photos, on to swicthView; backmainBtn leads
 * back. These steps and select-all branch on currentView(), so it must be set before they run. The
 * buttons belong to the host, and without one opening and going back do nothing.
 */
#include "GRVAlbumsMainViewController.h"

#include "GRVCameraRollViewController.h"
#include "GRVNoDataView.h"
#include "GRVPhotoCollectionViewController.h"
#include "GRVPhotoRecords.h"
#include "PagesLog.h"

#include <GRVFlippedView.h>
#include <GRVIndicatorView.h>
#include <GRVNoteScrollView.h>
#include <NotificationCenter.h>
#include <OffGuiThread.h>
#include <StringTable.h>

#include <QLabel>
#include <QListView>

#include <map>

using Control = AlbumsHost::Control;

namespace {

// QRect::right() is left + width - 1, so a 40 wide rect at 0 gives 39 there and 40 here. The gaps
// between buttons are counted from this edge.
int rightEdge(const QRect &r)
{
    return r.x() + r.width();
}

int entriesWithPhotos(const GRVAlbumDictionaryPtr &dictionary)
{
    if (!dictionary)
        return 0;
    return int(std::count_if(dictionary->cbegin(), dictionary->cend(),
                             [](const GRVPhotoListPtr &photos) { return photos && !photos->empty(); }));
}

int sizeOf(const GRVPhotoListPtr &list)
{
    return list ? int(list->size()) : 0;
}

} // namespace

// Stacks title, grid, title, grid. The first title ends at 40 + 22 = 62, where the albums grid
// starts. If that grid is 200 high, the shared title sits at 62 + 200 + 34 = 296 and its grid at
// 318. Without albums the shared title moves up to 40 and its grid to 62.
GRVAlbumsMainViewController::SectionLayout GRVAlbumsMainViewController::sectionLayout(int albumsWithPhotos,
                                                                                      int sharedAlbums, int width)
{
    SectionLayout l;
    l.albumTitle = QRect(46, 40, 400, 22);
    l.albums = QRect(0, rightEdge(QRect(0, 0, 0, 0)) + l.albumTitle.y() + l.albumTitle.height(), width,
                     GRVAlbumsViewController::gridHeight(albumsWithPhotos));
    l.shareTitle = albumsWithPhotos > 0 ? QRect(46, l.albums.y() + l.albums.height() + 34, 400, 22) : l.albumTitle;
    l.shares = QRect(0, l.shareTitle.y() + l.shareTitle.height(), width, GRVAlbumsViewController::gridHeight(sharedAlbums));
    l.documentHeight = documentHeightFor(l.shares.y() + l.shares.height());
    return l;
}

// 5 of 5 gives 1, 2 of 5 gives -1 and 0 of 5 gives 0. The full test comes first, so 0 of 0 also
// gives 1.
int GRVAlbumsMainViewController::selectAllState(int checked, int total)
{
    if (checked >= total)
        return 1;
    return checked > 0 ? -1 : 0;
}

// The base class is built before the members, so the source is read before information is moved
// into m_information. A null information gives an empty source.
GRVAlbumsMainViewController::GRVAlbumsMainViewController(std::shared_ptr<GRVInformation> information,
                                                         AlbumsHost *host, GRVViewCode mode, QWidget *parent)
    : GRVBaseViewController(information ? information->source() : GRVPhotoSource{}, mode, host, parent)
    , m_information(std::move(information))
    , m_host(host)
{
    setObjectName(QStringLiteral("GRVAlbumsMainViewController"));
    m_scroll = new GRVNoteScrollView(this);
    m_scroll->setObjectName(QStringLiteral("albumScrollView"));
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_document = new GRVFlippedView(QRect(0, 0, kDocumentWidth, kDocumentHeight));
    m_document->setObjectName(QStringLiteral("documentView"));
    m_scroll->setDocumentView(m_document);

    const QString grey = QStringLiteral("color: rgb(102, 102, 102);");
    m_albumTitle = new QLabel(StringTable::localizedString(QStringLiteral("Show_MyAlbums_Btn")), m_document);
    m_albumTitle->setObjectName(QStringLiteral("albumTextField"));
    m_albumTitle->setStyleSheet(grey);
    m_albumTitle->hide();
    m_shareTitle = new QLabel(StringTable::localizedString(QStringLiteral("Show_Share")), m_document);
    m_shareTitle->setObjectName(QStringLiteral("photoTextField"));
    m_shareTitle->setStyleSheet(grey);
    m_shareTitle->hide();

    m_noPhoto = new GRVNoDataView(this);
    m_noPhoto->setObjectName(QStringLiteral("noPhotoView"));
    m_noPhoto->setText(StringTable::localizedString(QStringLiteral("Show_NoPhotos_Txt")));
    m_noPhoto->hide();

    m_loadingView = new QWidget(this);
    m_loadingView->setObjectName(QStringLiteral("loadingView"));
    m_indicator = new GRVIndicatorView(QRect(0, 0, 40, 40), m_loadingView);
    m_indicator->setObjectName(QStringLiteral("loadAnimaView"));
    m_loadingView->hide();
    resize(kDocumentWidth, kDocumentHeight);
}

GRVAlbumsMainViewController::~GRVAlbumsMainViewController() = default;

void GRVAlbumsMainViewController::resizeEvent(QResizeEvent *event)
{
    GRVBaseViewController::resizeEvent(event);
    m_scroll->setGeometry(rect());
    m_noPhoto->setGeometry(rect());
    m_loadingView->setGeometry(rect());
    m_indicator->move(rect().center() - QPoint(20, 20));
    if (m_nested)
        m_nested->setGeometry(rect());
    // The document follows a wider viewport but gets no narrower than kDocumentWidth; its height
    // is left to placeSections.
    m_document->resize(std::max(m_scroll->viewport()->width(), kDocumentWidth), m_document->height());
}

GRVAlbumsViewController *GRVAlbumsMainViewController::makeGrid(GRVViewCode viewCode)
{
    auto *grid = new GRVAlbumsViewController(m_information, viewCode, m_host, m_document);
    connect(grid, &GRVAlbumsViewController::checksChanged, this, &GRVAlbumsMainViewController::selectAllCollectItem);
    connect(grid, &GRVAlbumsViewController::openAlbum, this, [this, viewCode](const GRVAlbumsViewController::Opening &o) {
        albumInThePage(o.photos, o.code, o.entity);
        // Kept so that openedPath can name the tile later; backmainBtn clears it.
        m_opened = Step{viewCode, o.key};
    });
    connect(grid, &GRVAlbumsViewController::selectAllRequested, this, &GRVAlbumsMainViewController::selectAllPhtoto);
    grid->hide();
    return grid;
}

void GRVAlbumsMainViewController::loadselfView()
{
    m_loading = true;
    m_loadingView->show();
    m_loadingView->raise();
    m_indicator->stopAnimating();
    m_indicator->startAnimating();

    // The view decides what is built: the convert page and the nested bursts page have one section
    // each, any other view gets my albums and shared albums together.
    std::vector<GRVViewCode> codes;
    switch (currentView()) {
    case GRVViewCode::ConvertAlbums: codes = {GRVViewCode::ConvertAlbums}; break;
    case GRVViewCode::Bursts: codes = {GRVViewCode::Bursts}; break;
    default: codes = {GRVViewCode::MyAlbums, GRVViewCode::SharedAlbums}; break;
    }
    // Only the tile records are made on the worker: it reads the model, never a widget. A load
    // asked for meanwhile supersedes this one.
    runOffGuiThread(
        this, m_loads.next(),
        [information = m_information, codes] {
            // The captured shared pointer keeps the model alive for the worker even if the page
            // goes first. Each code gets an entry even without information, since placeSections
            // chooses its layout by the codes present.
            std::map<GRVViewCode, std::vector<GRVAlbumTile>> tiles;
            for (GRVViewCode code : codes)
                tiles[code] = information ? AlbumTileModel::buildTiles(*information, code) : std::vector<GRVAlbumTile>{};
            return tiles;
        },
        [this](std::map<GRVViewCode, std::vector<GRVAlbumTile>> tiles) { placeSections(std::move(tiles)); });
}

// Makes a section's grid on its first load and only gives it new tiles on later ones. It also sets
// the page back to its section view, which the select-all methods go by.
void GRVAlbumsMainViewController::placeSections(std::map<GRVViewCode, std::vector<GRVAlbumTile>> tiles)
{
    const int width = kDocumentWidth;
    int bottom = 0;
    if (tiles.count(GRVViewCode::ConvertAlbums)) {
        if (!m_convert)
            m_convert = makeGrid(GRVViewCode::ConvertAlbums);
        setCurrentView(GRVViewCode::ConvertAlbums);
        m_convert->setTiles(std::move(tiles[GRVViewCode::ConvertAlbums]));
        m_convert->setGeometry(0, 0, width, 2 * GRVAlbumsViewController::kRowHeight);
        m_convert->show();
        m_noPhoto->setVisible(m_convert->isNoPhoto());
        m_noPhoto->raise();
        bottom = m_convert->geometry().bottom() + 1;
    } else if (tiles.count(GRVViewCode::Bursts)) {
        if (!m_bursts)
            m_bursts = makeGrid(GRVViewCode::Bursts);
        setCurrentView(GRVViewCode::Bursts);
        const int n = m_information ? sizeOf(m_information->continuousShootingArray()) : 0;
        m_bursts->setTiles(std::move(tiles[GRVViewCode::Bursts]));
        m_bursts->setGeometry(0, 0, width, GRVAlbumsViewController::gridHeight(n));
        m_bursts->show();
        bottom = m_bursts->geometry().bottom() + 1;
    } else {
        // m and k count albums that have photos and decide which titles show and whether the page
        // is empty. m also sizes the first grid, while the second is sized by s, the length of the
        // shared array.
        const int m = m_information ? entriesWithPhotos(m_information->albumsDic()) : 0;
        const int s = m_information ? sizeOf(m_information->photoshareArray()) : 0;
        const int k = m_information ? entriesWithPhotos(m_information->shareAlbumDic()) : 0;
        const SectionLayout layout = sectionLayout(m, s, width);
        if (!m_albums)
            m_albums = makeGrid(GRVViewCode::MyAlbums);
        if (!m_shares)
            m_shares = makeGrid(GRVViewCode::SharedAlbums);
        m_albums->setTiles(std::move(tiles[GRVViewCode::MyAlbums]));
        m_shares->setTiles(std::move(tiles[GRVViewCode::SharedAlbums]));
        m_albumTitle->setGeometry(layout.albumTitle);
        m_albums->setGeometry(layout.albums);
        m_shareTitle->setGeometry(layout.shareTitle);
        m_shares->setGeometry(layout.shares);
        m_albumTitle->setVisible(m > 0);
        m_shareTitle->setVisible(k > 0);
        m_albums->show();
        m_shares->show();
        m_shares->clearChecks();
        // From here on this one code stands for both sections; the select-all methods take it as
        // my albums and shared albums together.
        setCurrentView(GRVViewCode::SharedAlbums);
        if (k == 0 && m == 0) {
            // setParent hides a widget, so show() has to come after it.
            m_noPhoto->setParent(m_document);
            m_noPhoto->setGeometry(0, 0, width, kDocumentHeight);
            m_noPhoto->show();
        }
        bottom = layout.shares.y() + layout.shares.height();
    }
    m_document->resize(std::max(m_scroll->viewport()->width(), width), documentHeightFor(bottom));
    m_indicator->stopAnimating();
    m_loadingView->hide();
    // Cleared before sectionsLoaded goes out, or a waiting reopen would find the page still
    // loading and wait again.
    m_loading = false;
    // The convert page's select-all box was last set while its tiles were being made again.
    if (currentView() == GRVViewCode::ConvertAlbums)
        selectAllCollectItem();
    Q_EMIT sectionsLoaded();
}

// Compares the checks in the current view's grids with the number of albums there, then passes the
// box state to the host and the checked count to the statistics. With 2 checked in my albums and 1
// in shared, out of 3 + 4 albums with photos, the box gets selectAllState(3, 7) = -1.
void GRVAlbumsMainViewController::selectAllCollectItem()
{
    int checked = 0;
    int total = 0;
    auto checkedIn = [](const QPointer<GRVAlbumsViewController> &g) { return g ? g->model()->checkedCount() : 0; };
    switch (currentView()) {
    case GRVViewCode::SharedAlbums:
    case GRVViewCode::Albums:
        checked = checkedIn(m_albums) + checkedIn(m_shares);
        if (m_information)
            total = entriesWithPhotos(m_information->albumsDic()) + entriesWithPhotos(m_information->shareAlbumDic());
        break;
    case GRVViewCode::Bursts:
        checked = checkedIn(m_bursts);
        total = m_information ? sizeOf(m_information->continuousShootingArray()) : 0;
        break;
    case GRVViewCode::ConvertAlbums:
        checked = checkedIn(m_convert);
        total = m_convert ? m_convert->model()->rowCount() : 0;
        break;
    default:
        break;
    }
    if (m_host)
        m_host->changeSelectBtnCheckState(selectAllState(checked, total));
    NotificationCenter::defaultCenter().postNotification(
        GRVPhotoRecords::kStatisticsCount, {},
        {{GRVPhotoRecords::kTotalCount, checked}, {GRVPhotoRecords::kTagType, QStringLiteral("album")}});
}

// Leaves the tiles behind an opened album as they are. In the main sections both grids follow the
// state whatever the host's code; otherwise that code decides, and for bursts the tiles are those
// of the nested page.
void GRVAlbumsMainViewController::selectAllItem(GRVViewCode hostCode, bool state)
{
    const GRVViewCode code = currentView();
    if (code == GRVViewCode::OpenedAlbum)
        return;
    if (code == GRVViewCode::MyAlbums || code == GRVViewCode::SharedAlbums) {
        for (GRVAlbumsViewController *g : {m_albums.data(), m_shares.data()})
            if (g)
                g->selectAllIte(state);
    } else if (hostCode == GRVViewCode::ConvertAlbums) {
        if (m_convert)
            m_convert->selectAllIte(state);
    } else if (hostCode == GRVViewCode::Bursts) {
        if (m_nested)
            m_nested->continuousShootingViewSelectAll(state);
    }
}

void GRVAlbumsMainViewController::selectAllPhtoto(bool state)
{
    switch (currentView()) {
    case GRVViewCode::ConvertAlbums:
        if (m_convert)
            m_convert->selectAllIte(state);
        break;
    case GRVViewCode::Bursts:
        if (m_nested)
            m_nested->continuousShootingViewSelectAll(state);
        break;
    case GRVViewCode::MyAlbums:
    case GRVViewCode::SharedAlbums:
        for (GRVAlbumsViewController *g : {m_albums.data(), m_shares.data()})
            if (g)
                g->selectAllIte(state);
        break;
    default:
        break;
    }
}

// The page that holds a nested bursts page calls this on it, since the bursts grid belongs to the
// nested one.
void GRVAlbumsMainViewController::continuousShootingViewSelectAll(bool state)
{
    if (m_bursts)
        m_bursts->selectAllIte(state);
}

void GRVAlbumsMainViewController::showControls(std::initializer_list<Control> controls, bool shown)
{
    if (!m_host)
        return;
    for (Control c : controls)
        m_host->setControlHidden(c, !shown);
}

// Places Back at 0, then Refresh and SelectAll, each 8 after the edge of the one before, so the
// order matters. With sizes 40 and 14, Back ends at 40, Refresh runs from 48 to 62 and SelectAll
// starts at 70. A size not given leaves the control's own.
void GRVAlbumsMainViewController::lineUpAfterBack(std::optional<QSize> backSize, std::optional<QSize> buttonSize)
{
    if (!m_host)
        return;
    QRect back = m_host->controlFrame(Control::Back);
    back.moveLeft(0);
    if (backSize)
        back.setSize(*backSize);
    m_host->setControlFrame(Control::Back, back);
    QRect refresh = m_host->controlFrame(Control::Refresh);
    refresh.moveLeft(rightEdge(back) + 8);
    if (buttonSize)
        refresh.setSize(*buttonSize);
    m_host->setControlFrame(Control::Refresh, refresh);
    QRect selectAll = m_host->controlFrame(Control::SelectAll);
    selectAll.moveLeft(rightEdge(refresh) + 8);
    if (buttonSize)
        selectAll.setSize(*buttonSize);
    m_host->setControlFrame(Control::SelectAll, selectAll);
}

// With no back button a 14 wide Refresh runs from 20 to 34, which puts SelectAll at 42.
void GRVAlbumsMainViewController::lineUpRefreshAt20()
{
    if (!m_host)
        return;
    QRect refresh = m_host->controlFrame(Control::Refresh);
    refresh.moveLeft(20);
    m_host->setControlFrame(Control::Refresh, refresh);
    QRect selectAll = m_host->controlFrame(Control::SelectAll);
    selectAll.moveLeft(rightEdge(refresh) + 8);
    m_host->setControlFrame(Control::SelectAll, selectAll);
}

// The bursts entry leads to a nested page that shows the bursts as tiles; other albums have their
// photos shown by swicthView.
void GRVAlbumsMainViewController::albumInThePage(GRVPhotoListPtr photos, GRVViewCode code, GRVPhotoEntityPtr entity)
{
    qCInfo(lcPages) << "jump InThePage";
    if (!m_host)
        return;
    // A null list becomes an empty one; swicthView takes the photos from here when it makes a grid
    // or list.
    m_dataAry = photos ? std::move(photos) : std::make_shared<const GRVPhotoList>();
    if (code == GRVViewCode::Bursts) {
        m_host->setCurentView(GRVViewCode::Bursts);
        showControls({Control::Back, Control::BackLine, Control::Refresh, Control::SelectAll}, true);
        lineUpAfterBack(std::nullopt, std::nullopt);
        m_scroll->hide();
        // backmainBtn only hides the nested page, so one from an earlier visit may still be here
        // and is replaced.
        if (m_nested)
            m_nested->deleteLater();
        m_nested = new GRVAlbumsMainViewController(m_information, m_host, GRVViewCode::Bursts, this);
        m_nested->setGeometry(rect());
        m_nested->show();
        // This page moves on to Burst, while the nested one starts in Bursts, the view by which
        // its loadselfView picks the section.
        setCurrentView(GRVViewCode::Burst);
        m_nested->loadselfView();
        return;
    }
    if (code == GRVViewCode::ConvertAlbums) {
        m_host->setCurentView(GRVViewCode::ConvertAlbum);
        setCurrentView(GRVViewCode::ConvertAlbum);
        showControls({Control::Back, Control::BackLine, Control::Refresh}, true);
        m_scroll->hide();
        showControls({Control::ListButtons}, true);
        lineUpAfterBack(std::nullopt, std::nullopt);
    } else {
        showControls({Control::Separator}, false);
        // Read before setCurrentView changes it. On the nested bursts page the opened tile is a
        // single burst, so the view becomes Burst.
        const bool nestedBursts = currentView() == GRVViewCode::Bursts;
        const GRVViewCode view = nestedBursts ? GRVViewCode::Burst : GRVViewCode::OpenedAlbum;
        m_host->setCurentView(view);
        setCurrentView(view);
        showControls({Control::Back, Control::BackLine, Control::Refresh}, true);
        m_scroll->hide();
        showControls({Control::ListButtons}, true);
        if (nestedBursts)
            lineUpAfterBack(std::nullopt, std::nullopt);
        else
            lineUpAfterBack(QSize(40, 40), QSize(14, 14));
    }
    // Nothing is kept, because the old grid and list were made for the album opened before.
    swicthView(m_host->isListView(), std::move(entity), false);
    m_host->setQuickList(false);
}

void GRVAlbumsMainViewController::dropAlbumViews(bool keep)
{
    for (GRVBaseViewController *v : {static_cast<GRVBaseViewController *>(m_grid.data()),
                                     static_cast<GRVBaseViewController *>(m_list.data())}) {
        if (!v)
            continue;
        v->hide();
        if (!keep)
            v->deleteLater();
    }
    // deleteLater leaves the objects alive until the event loop runs. Without clearing the
    // pointers, swicthView would find the old views and reuse them.
    if (!keep) {
        m_grid = nullptr;
        m_list = nullptr;
    }
}

// With keep, the two forms are only hidden and used again, so the one now shown can take over the
// other's current photo. Without it the form asked for is made anew from m_dataAry.
void GRVAlbumsMainViewController::swicthView(bool list, GRVPhotoEntityPtr entity, bool keep)
{
    if (!m_host)
        return;
    dropAlbumViews(keep);
    const bool convert = currentView() == GRVViewCode::ConvertAlbum;
    // Only the size of the host's area counts, as the view is placed in this page's own
    // coordinates.
    const QRect area(QPoint(0, 0), m_host->topViewFrame().size());
    const GRVPhotoListPtr photos = m_dataAry ? m_dataAry : std::make_shared<const GRVPhotoList>();
    GRVBaseViewController *shown = nullptr;
    if (!list) {
        showControls({Control::Separator, Control::SelectAll}, true);
        if (!convert)
            m_host->setHornBottomLines(true);
        if (!m_grid)
            m_grid = new GRVPhotoCollectionViewController(source(), photos, convert ? GRVViewCode::ConvertAlbum : GRVViewCode::OpenedAlbum, m_host, this);
        m_grid->setCurPhotoEntity(entity ? entity : (m_list ? m_list->curPhotoEntity() : nullptr));
        if (!convert)
            setCurrentView(GRVViewCode::OpenedAlbum);
        shown = m_grid;
    } else {
        showControls({Control::Separator, Control::SelectAll}, false);
        if (!convert)
            m_host->setHornBottomLines(false);
        if (!m_list)
            m_list = new GRVCameraRollViewController(source(), photos, convert ? GRVViewCode::ConvertAlbum : currentView(), m_host, {}, this);
        // For an empty list the separator hidden just above is shown again.
        if (photos->empty())
            showControls({Control::Separator}, true);
        m_list->setCurPhotoEntity(entity ? entity : (m_grid ? m_grid->curPhotoEntity() : nullptr));
        shown = m_list;
    }
    shown->setGeometry(area);
    shown->show();
    shown->raise();
    shown->setTableViewHeaderState();
    m_host->showQuickListView();
}

// Outermost step first: a burst opened through my albums gives {MyAlbums, kBurstsKey}, then the
// nested page's {Bursts, its key}. With nothing opened the path is empty, even while a hidden
// nested page is still held.
QList<GRVAlbumsMainViewController::Step> GRVAlbumsMainViewController::openedPath() const
{
    QList<Step> path;
    if (!m_opened)
        return path;
    path << *m_opened;
    // The bursts entry leads on to the nested bursts page and the burst opened there.
    if (m_opened->section == GRVViewCode::MyAlbums && m_opened->key.key == AlbumTileModel::kBurstsKey && m_nested)
        path << m_nested->openedPath();
    return path;
}

// Opens the steps of an openedPath one at a time and reports through done whether each tile was
// found. During a load it waits for sectionsLoaded, as the tiles are about to be replaced. A newer
// call takes the place of one still waiting, whose done is then not called.
void GRVAlbumsMainViewController::reopen(QList<Step> path, std::function<void(bool)> done)
{
    disconnect(m_reopening);
    if (m_loading) {
        m_reopening = connect(this, &GRVAlbumsMainViewController::sectionsLoaded, this,
                              [this, path = std::move(path), done = std::move(done)]() mutable {
                                  disconnect(m_reopening);
                                  reopen(std::move(path), std::move(done));
                              });
        return;
    }
    if (path.isEmpty()) {
        done(true);
        return;
    }
    const Step step = path.takeFirst();
    GRVAlbumsViewController *grid = step.section == GRVViewCode::SharedAlbums ? m_shares.data()
                                  : step.section == GRVViewCode::Bursts       ? m_bursts.data()
                                                                              : m_albums.data();
    const int row = grid ? grid->rowOf(step.key) : -1;
    if (row < 0) {
        done(false);
        return;
    }
    // The code after this counts on the album being open once the call returns. For the bursts
    // entry the nested page then exists and is loading, so it takes the rest of the path and waits
    // for its own sectionsLoaded.
    grid->openAlbumAt(row);
    if (path.isEmpty())
        done(true);
    else if (m_nested)
        m_nested->reopen(std::move(path), std::move(done));
    else
        done(false);
}

// The view is set back early because selectAllCollectItem, near the end, counts by it to restore
// the box from the tiles' checks.
void GRVAlbumsMainViewController::backmainBtn()
{
    if (!m_host)
        return;
    m_opened.reset();
    if (currentView() == GRVViewCode::ConvertAlbum) {
        setCurrentView(GRVViewCode::ConvertAlbums);
        m_host->setCurentView(GRVViewCode::ConvertAlbums);
    } else {
        // The same place has two codes: SharedAlbums for this page, Albums for the host.
        setCurrentView(GRVViewCode::SharedAlbums);
        m_host->setCurentView(GRVViewCode::Albums);
    }
    showControls({Control::Back, Control::BackLine}, false);
    showControls({Control::SelectAll}, true);
    lineUpRefreshAt20();
    // Hidden, not deleted; the next album opened through swicthView replaces them.
    dropAlbumViews(true);
    showControls({Control::ListButtons}, false);
    showControls({Control::Separator}, true);
    // The nested bursts page stays until a new one replaces it, out of sight.
    if (m_nested)
        m_nested->hide();
    m_scroll->move(0, 0);
    m_scroll->show();
    m_scroll->raise();
    m_host->removeSplitCollectionView();
    selectAllCollectItem();
    m_host->setQuickList(true);
}
