/*
 * Checks the albums page against device libraries built in memory, from the choice of tiles to
 * opening an album and coming back. A Library is turned into a GRVInformation, a page or a single
 * grid is built on it, and the assertions read the tile model, the current view and what the fake
 * host and the notification recorder have logged. A page's tiles are made on the global thread
 * pool and arrive through the GUI thread's event queue, so a test has to let events run before it
 * reads them.
 */
#include "../PhotoTransModel/NotificationRecorder.h"
#include "PagesTestSupport.h"

#include <AlbumTileModel.h>
#include <GRVAlbumsMainViewController.h>
#include <GRVAlbumsViewController.h>
#include <GRVCameraRollViewController.h>
#include <GRVFlippedView.h>
#include <GRVNoDataView.h>
#include <GRVNoteScrollView.h>
#include <GRVPhotoCollectionViewController.h>
#include <GRVPhotoRecords.h>
#include <ThumbnailLoader.h>

#include <QLabel>
#include <QListView>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QWindow>

#include <gtest/gtest.h>

#include <map>

using namespace pagestest;
namespace R = GRVPhotoRecords;
using Control = AlbumsHost::Control;
using Page = GRVAlbumsMainViewController;

namespace {

// Goes up by one per fixture, and googletest builds a fresh fixture for every test, so two tests
// in one run never share a device key.
int deviceCounter = 0;

// Makes only the album's own record. Its photos are found elsewhere: in a dictionary under the
// same key or, for the convert view, in the array of its kind. The default type 2 with sub type 0
// is an album without a badge.
GRVPhotoEntityPtr album(int key, const QString &title, int type = 2, int subType = 0)
{
    auto a = std::make_shared<GRVPhotoEntity>();
    a->setAlbumZpk(key);
    a->setAlbumTitle(title);
    a->setAlbumType(type);
    a->setAlbumSubType(subType);
    return a;
}

// Numbers the records from first to first + count - 1. A count of 0 gives an empty list, not a
// null pointer.
GRVPhotoListPtr photos(int count, int first = 0)
{
    auto list = std::make_shared<GRVPhotoList>();
    for (int i = 0; i < count; ++i)
        list->push_back(makeRecord(first + i));
    return list;
}

// The records of a device's albums, built in memory.
struct Library
{
    // Order matters here: tiles come out in the order of these vectors, once albums without photos
    // are dropped.
    std::vector<GRVPhotoEntityPtr> myAlbums, shared, bursts;
    GRVAlbumDictionary albumsDic, shareDic, burstsDic;
    // These stay null until a test sets them, which stands for a device without that kind of
    // record.
    GRVPhotoListPtr timelapse, slowMo, videos, live;

    // Copies the vectors and dictionaries as they are now, so albums added to the Library
    // afterwards do not reach an information object made earlier. A test can therefore change one
    // Library and call this again for a second case.
    std::shared_ptr<GRVInformation> make(const GRVPhotoSource &source) const
    {
        auto info = std::make_shared<GRVInformation>(source);
        info->setMyAlbumsArray(std::make_shared<const GRVPhotoList>(myAlbums));
        info->setPhotoshareArray(std::make_shared<const GRVPhotoList>(shared));
        info->setContinuousShootingArray(std::make_shared<const GRVPhotoList>(bursts));
        info->setAlbumsDic(std::make_shared<const GRVAlbumDictionary>(albumsDic));
        info->setShareAlbumDic(std::make_shared<const GRVAlbumDictionary>(shareDic));
        info->setContinuousShootingDic(std::make_shared<const GRVAlbumDictionary>(burstsDic));
        info->setTimelapseArray(timelapse);
        info->setSlowMoveArray(slowMo);
        info->setPhotovideoArray(videos);
        info->setLivePhotoArray(live);
        return info;
    }
    // Adds the album and its photos under one key, which keeps list and dictionary in step.
    // Multiplying the key by 100 keeps record numbers apart for albums of up to 100 photos: album
    // 2 with 3 photos gets 200 to 202, and album 3 would start at 300.
    void addMyAlbum(int key, const QString &title, int count, int type = 2, int subType = 0)
    {
        myAlbums.push_back(album(key, title, type, subType));
        albumsDic.insert(key, photos(count, key * 100));
    }
    void addShared(int key, const QString &title, int count)
    {
        shared.push_back(album(key, title));
        shareDic.insert(key, photos(count, key * 100));
    }
    // Sub type 4 is what marks the album as a burst. The title carries the key, so a test can tell
    // from "Burst 20" which album a tile came from.
    void addBurst(int key, int count)
    {
        bursts.push_back(album(key, QStringLiteral("Burst %1").arg(key), 2, 4));
        burstsDic.insert(key, photos(count, key * 100));
    }
};

class AlbumsTest : public testing::Test
{
protected:
    std::shared_ptr<FakeDeviceFiles> files = std::make_shared<FakeDeviceFiles>();
    // Pages are given a raw pointer to this host. It is a fixture member while the pages are
    // locals of the test bodies, so it outlives them. Its logs grow over a whole test, which is
    // why the tests mostly read the last entry.
    FakeAlbumsHost host;
    NotificationRecorder recorder{NotificationCenter::defaultCenter()};
    QString deviceKey = QStringLiteral("albums-test-%1").arg(++deviceCounter);

    GRVPhotoSource source() const { return testSource(deviceKey, files); }

    // Returns a page whose tiles are in place. The page is never shown, so tests ask
    // isVisibleTo(), which tells whether a widget would show along with its ancestor; isVisible()
    // would be false throughout.
    std::unique_ptr<Page> loadedPage(const Library &library, GRVViewCode mode = GRVViewCode::Albums)
    {
        auto page = std::make_unique<Page>(library.make(source()), &host, mode);
        // The spy has to exist before loading starts, and wait() runs the event loop that delivers
        // the tiles.
        QSignalSpy loaded(page.get(), &Page::sectionsLoaded);
        page->loadselfView();
        EXPECT_TRUE(page->isLoading());
        EXPECT_TRUE(loaded.wait(60000));
        return page;
    }

    static QStringList titles(const std::vector<GRVAlbumTile> &tiles)
    {
        QStringList out;
        for (const GRVAlbumTile &t : tiles)
            out << t.record->photoName();
        return out;
    }
    std::vector<Notification> counts() const { return recorder.named(R::kStatisticsCount); }
};

// One library is read through four views. Albums 1, 7 and 21 have no photos and -6 has no
// dictionary entry, so none of them gets a tile.
TEST_F(AlbumsTest, TilesAreMadeOnlyForAlbumsWithPhotos)
{
    Library lib;
    lib.addMyAlbum(1, "Empty", 0);
    lib.addMyAlbum(2, "Holiday", 3);
    lib.addMyAlbum(-100, "", 4, 2, 4);   // the bursts entry
    lib.addShared(7, "Empty share", 0);
    lib.addShared(8, "Family", 1);
    lib.addBurst(20, 5);
    lib.addBurst(21, 0);
    lib.myAlbums.push_back(album(-6, "Live", 2, 6));
    lib.addMyAlbum(30, "Slow", 2, 9, 5);
    lib.slowMo = photos(2);
    const auto info = lib.make(source());

    struct Case
    {
        GRVViewCode view;
        QStringList titles;
    };
    // The same record can be named differently by view: album 30 reads "Slo-Mo" among my albums
    // but keeps its own title "Slow" in the convert view. The bursts entry has a blank title and
    // still shows as "Bursts".
    const Case cases[] = {
        {GRVViewCode::MyAlbums, {"Holiday", "Bursts", "Slo-Mo"}},
        {GRVViewCode::SharedAlbums, {"Family"}},
        {GRVViewCode::Bursts, {"Burst 20"}},
        {GRVViewCode::ConvertAlbums, {"Slow"}},   // no live photos in this library
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.view));
        EXPECT_EQ(titles(AlbumTileModel::buildTiles(*info, c.view)), c.titles);
    }
    const auto tiles = AlbumTileModel::buildTiles(*info, GRVViewCode::MyAlbums);
    EXPECT_EQ(tiles[0].record->photoCounts(), 3);
    EXPECT_EQ(tiles[1].badge, "AlBursts");
    EXPECT_EQ(tiles[2].badge, "AlSlo-mo");
}

// Sub type 4 outranks the type: 9/4 and 7/4 both give the bursts badge, although 7/0 gives
// "Synchronize" and 9/1 gives "AlVideos". The names are compared exactly, so a change of spelling
// or case fails here.
TEST_F(AlbumsTest, BadgesFollowTheAlbumKind)
{
    struct Case
    {
        int type, subType;
        const char *badge;
    };
    const Case cases[] = {{9, 5, "AlSlo-mo"}, {9, 2, "AlTIme-Lampes"}, {9, 1, "AlVideos"}, {2, 3, "Alpanoramic"},
                          {8, 0, "Selfies"},  {7, 0, "Synchronize"},   {2, 0, ""},          {9, 4, "AlBursts"},
                          {7, 4, "AlBursts"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1/%2").arg(c.type).arg(c.subType).toStdString());
        EXPECT_EQ(AlbumTileModel::badgeName(c.type, c.subType), QLatin1String(c.badge));
    }
}

TEST_F(AlbumsTest, AnEmptyConvertSectionHasNoPhotoAndOnePhotoHasNoSecondPicture)
{
    Library lib;
    lib.myAlbums.push_back(album(31, "Time", 9, 2));
    // A list that is present but empty, unlike the null lists of the other kinds, must also give
    // no tile.
    lib.timelapse = std::make_shared<const GRVPhotoList>();
    GRVAlbumsViewController empty(lib.make(source()), GRVViewCode::ConvertAlbums, &host);
    empty.loadData();
    EXPECT_TRUE(empty.isNoPhoto());
    EXPECT_EQ(empty.model()->rowCount(), 0);

    lib.timelapse = photos(1);
    // Must be set before loadData(), since loading the tile is what asks the fake device for the
    // picture.
    files->serveAnyPath = true;
    GRVAlbumsViewController one(lib.make(source()), GRVViewCode::ConvertAlbums, &host);
    one.loadData();
    EXPECT_FALSE(one.isNoPhoto());
    const QModelIndex tile = one.model()->index(0);
    // The cover arrives later from another thread, so the test polls the model while events run.
    // Only once the cover is there does a null second picture mean that none exists, rather than
    // that nothing has loaded yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tile.data(AlbumTileModel::CoverRole).value<QPixmap>().isNull(); }, 60000));
    EXPECT_TRUE(tile.data(AlbumTileModel::SecondRole).value<QPixmap>().isNull());   // "albumBgImg" is drawn
    // The device must not be read on the GUI thread, where a slow answer would freeze the window.
    EXPECT_EQ(files->guiThreadCalls(), 0);
}

// Rows count tiles, not albums. Shared album A is empty and has no tile, so row 0 is B and row 1
// is C; indexing the album list with the row would open B instead.
TEST_F(AlbumsTest, DoubleClickOpensTheTilesOwnAlbum)
{
    Library lib;
    lib.addShared(1, "A", 0);
    lib.addShared(2, "B", 2);
    lib.addShared(3, "C", 3);
    lib.addMyAlbum(-100, "", 4, 2, 4);
    lib.addMyAlbum(5, "Mine", 1);
    const auto info = lib.make(source());

    GRVAlbumsViewController shared(info, GRVViewCode::SharedAlbums, &host);
    shared.loadData();
    const auto c = shared.openingFor(1);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->code, GRVViewCode::SharedAlbums);
    EXPECT_EQ(c->entity->albumTitle(), "C");
    EXPECT_EQ(c->photos, lib.shareDic.value(3));

    GRVAlbumsViewController mine(info, GRVViewCode::MyAlbums, &host);
    mine.loadData();
    // The bursts entry leads to a further page of albums, hence the code Bursts, while the
    // ordinary album in row 1 gives OpenedAlbum.
    const auto bursts = mine.openingFor(0);
    ASSERT_TRUE(bursts);
    EXPECT_EQ(bursts->code, GRVViewCode::Bursts);
    EXPECT_EQ(bursts->entity->photoName(), "Bursts");
    EXPECT_EQ(mine.openingFor(1)->code, GRVViewCode::OpenedAlbum);
    // Two tiles exist, so row 2 is past the end and yields no opening.
    EXPECT_FALSE(mine.openingFor(2));
}

// Sends real mouse events to check that the first press of a double click, which flips the tick
// like a single click, is undone by the second.
TEST_F(AlbumsTest, ClicksFlipChecksAndADoubleClickLeavesTheCheckAndOpens)
{
    Library lib;
    for (int key = 1; key <= 3; ++key)
        lib.addMyAlbum(key, QStringLiteral("Album %1").arg(key), 2);
    GRVAlbumsViewController grid(lib.make(source()), GRVViewCode::MyAlbums, &host);
    grid.loadData();
    grid.resize(800, 360);
    grid.show();
    QListView *view = grid.getCollectionView();
    // Until the window is exposed, the tiles' rectangles and the delivery of mouse events cannot
    // be relied on.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    std::vector<int> opened;
    QObject::connect(&grid, &GRVAlbumsViewController::openAlbum,
                     [&](const GRVAlbumsViewController::Opening &o) { opened.push_back(o.entity->albumZpk()); });
    QSignalSpy changed(&grid, &GRVAlbumsViewController::checksChanged);
    // Events go in through the window, so Qt turns them into what widgets get: a click is a
    // press and a release; a double click a press, a release, a double click and a release.
    QWindow *window = grid.windowHandle();
    ASSERT_TRUE(window);
    // visualRect() is in viewport coordinates while the events are sent to the window, so the
    // point is mapped to the grid, which is the top-level widget here.
    const auto tileCentre = [&](int row) {
        return view->viewport()->mapTo(&grid, view->visualRect(grid.model()->index(row)).center());
    };

    QTest::mouseClick(window, Qt::LeftButton, {}, tileCentre(1));
    EXPECT_TRUE(grid.model()->isChecked(1));
    EXPECT_TRUE(opened.empty());

    struct Case
    {
        int row;
        bool tickedBefore;
    };
    // The order depends on the click above, which left row 1 ticked and row 2 clear, so both
    // starting states are covered.
    for (const Case c : {Case{2, false}, Case{1, true}}) {
        SCOPED_TRACE(c.row);
        opened.clear();
        ASSERT_EQ(grid.model()->isChecked(c.row), c.tickedBefore);
        QTest::mouseDClick(window, Qt::LeftButton, {}, tileCentre(c.row));
        EXPECT_EQ(grid.model()->isChecked(c.row), c.tickedBefore) << "the tick stays as it was";
        // Keys 1 to 3 sit in rows 0 to 2, so row 2 must open album 3. The one-element vector also
        // proves that the album opens once per double click.
        EXPECT_EQ(opened, std::vector<int>{c.row + 1});
    }
    EXPECT_TRUE(grid.model()->isChecked(1));
    EXPECT_FALSE(grid.model()->isChecked(2));

    const QPoint empty = view->viewport()->rect().bottomRight() - QPoint(5, 5);   // no tile there
    // Guards the choice of point: if the grid's size or tile layout changed so that a tile lay
    // here, the click would test something else.
    ASSERT_FALSE(view->indexAt(empty).isValid());
    QTest::mouseClick(window, Qt::LeftButton, {}, view->viewport()->mapTo(&grid, empty));
    EXPECT_EQ(grid.model()->checkedCount(), 0);
    // The single click makes one change, each of the two double clicks makes two (flip and flip
    // back), and clearing the last tick makes one: 1 + 2 + 2 + 1 = 6.
    EXPECT_EQ(changed.count(), 6);
}

// Grid height grows in steps of 180: 3 or 5 albums take one row, 7 take two, none take 0. The
// share title sits 34 below the albums grid, so 7 albums give 62 + 360 + 34 = 456. With no albums
// it moves up to 40, the place of the album title.
TEST_F(AlbumsTest, SectionLayoutTable)
{
    struct Case
    {
        int m, s;
        QRect albums, shareTitle;
        int height;
    };
    const Case cases[] = {
        {7, 2, {0, 62, 800, 360}, {46, 456, 400, 22}, 658},
        {0, 3, {0, 62, 800, 0}, {46, 40, 400, 22}, 490},
        {3, 1, {0, 62, 800, 180}, {46, 276, 400, 22}, 490},
        {5, 3, {0, 62, 800, 180}, {46, 276, 400, 22}, 490},   // 298 + 180 = 478
        {5, 4, {0, 62, 800, 180}, {46, 276, 400, 22}, 490},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1/%2").arg(c.m).arg(c.s).toStdString());
        const Page::SectionLayout l = Page::sectionLayout(c.m, c.s);
        EXPECT_EQ(l.albumTitle, QRect(46, 40, 400, 22));
        EXPECT_EQ(l.albums, c.albums);
        EXPECT_EQ(l.shareTitle, c.shareTitle);
        EXPECT_EQ(l.documentHeight, c.height);
    }
    // The minimum applies only to smaller values: 491 passes unchanged, 480 is raised to 490.
    EXPECT_EQ(Page::documentHeightFor(600), 600);
    EXPECT_EQ(Page::documentHeightFor(491), 491);
    EXPECT_EQ(Page::documentHeightFor(480), 490);
}

// The state is 1 for all, 0 for none and -1 for some. Nothing checked out of nothing counts as
// all, so an empty page reports 1.
TEST_F(AlbumsTest, CountingTheCheckedTiles)
{
    EXPECT_EQ(Page::selectAllState(0, 0), 1);
    EXPECT_EQ(Page::selectAllState(2, 5), -1);
    EXPECT_EQ(Page::selectAllState(5, 5), 1);
    EXPECT_EQ(Page::selectAllState(0, 5), 0);

    {
        auto page = loadedPage(Library{});
        EXPECT_TRUE(page->noPhotoView()->isVisibleTo(page.get()));
        EXPECT_FALSE(page->albumTextField()->isVisibleTo(page->documentView()));
        page->selectAllCollectItem();
        ASSERT_FALSE(counts().empty());
        EXPECT_EQ(counts().back().userInfo.value(R::kTotalCount).toInt(), 0);
        EXPECT_EQ(counts().back().userInfo.value(R::kTagType).toString(), "album");
        EXPECT_EQ(host.selectStates.back(), 1);
    }

    Library lib;
    for (int key = 1; key <= 3; ++key)
        lib.addMyAlbum(key, QStringLiteral("Album %1").arg(key), 2);
    lib.addShared(10, "S1", 1);
    lib.addShared(11, "S2", 1);
    auto page = loadedPage(lib);
    EXPECT_EQ(page->currentView(), GRVViewCode::SharedAlbums);
    EXPECT_EQ(page->albumViewController()->model()->rowCount(), 3);
    // The second argument is the click count: 1 flips the tick, 2 opens the album.
    page->albumViewController()->checkBtn(0, 1);
    page->photoShareViewController()->checkBtn(1, 1);
    // One of three albums and one of two shared ones are ticked, so 2 of 5 gives -1. Both grids
    // feed a single total.
    EXPECT_EQ(host.selectStates.back(), -1);
    EXPECT_EQ(counts().back().userInfo.value(R::kTotalCount).toInt(), 2);
    page->selectAllItem(GRVViewCode::Albums, true);
    EXPECT_EQ(host.selectStates.back(), 1);
    EXPECT_EQ(counts().back().userInfo.value(R::kTotalCount).toInt(), 5);
    page->selectAllPhtoto(false);
    EXPECT_EQ(host.selectStates.back(), 0);
}

// Opens an album as a list, switches to the grid and goes back, checking the host's controls at
// each stage.
TEST_F(AlbumsTest, OpeningAnAlbumReshapesTheHostAndBackUndoesIt)
{
    Library lib;
    lib.addMyAlbum(1, "Holiday", 3);
    auto page = loadedPage(lib);
    // Makes the album open in the list view; where a test leaves this alone, the photo collection
    // opens instead.
    host.list = true;
    page->albumViewController()->checkBtn(0, 1);
    page->albumViewController()->checkBtn(0, 2);   // the double click's second press
    EXPECT_EQ(page->currentView(), GRVViewCode::OpenedAlbum);
    EXPECT_EQ(host.views.back(), GRVViewCode::OpenedAlbum);
    EXPECT_EQ(host.frames[Control::Back], QRect(0, 10, 40, 40));
    // Refresh and select-all move 28 to the right to make room for the back button: from 20 to 48
    // and from 42 to 70. Going back must restore both.
    EXPECT_EQ(host.frames[Control::Refresh], QRect(48, 14, 14, 14));
    EXPECT_EQ(host.frames[Control::SelectAll], QRect(70, 14, 14, 14));
    EXPECT_FALSE(page->albumScrollView()->isVisibleTo(page.get()));
    ASSERT_TRUE(page->camerRollView());
    EXPECT_EQ(page->camerRollView()->currentView(), GRVViewCode::OpenedAlbum);
    EXPECT_EQ(page->camerRollView()->itemArray(), lib.albumsDic.value(1));
    EXPECT_TRUE(host.isHidden(Control::SelectAll));
    EXPECT_FALSE(host.isHidden(Control::ListButtons));
    EXPECT_EQ(host.quickList.back(), false);
    const GRVPhotoEntityPtr entity = page->camerRollView()->curPhotoEntity();
    ASSERT_TRUE(entity);
    EXPECT_EQ(entity->photoName(), "Holiday");

    auto *list = page->camerRollView();
    page->swicthView(false, nullptr, true);
    ASSERT_TRUE(page->photoCollection());
    // The switch hands the same album record to the grid, and the list object is kept for
    // switching back. Select-all, hidden for the list, comes back with the grid.
    EXPECT_EQ(page->photoCollection()->curPhotoEntity(), entity);
    EXPECT_FALSE(host.isHidden(Control::SelectAll));
    EXPECT_EQ(page->camerRollView(), list);

    page->backmainBtn();
    // A page made for Albums rests at SharedAlbums while the host is told Albums, so the two codes
    // differ by design of this check.
    EXPECT_EQ(page->currentView(), GRVViewCode::SharedAlbums);
    EXPECT_EQ(host.views.back(), GRVViewCode::Albums);
    EXPECT_EQ(host.frames[Control::Refresh].x(), 20);
    EXPECT_EQ(host.frames[Control::SelectAll].x(), 42);
    EXPECT_TRUE(host.isHidden(Control::Back));
    EXPECT_TRUE(host.isHidden(Control::ListButtons));
    EXPECT_TRUE(page->albumScrollView()->isVisibleTo(page.get()));
    EXPECT_EQ(host.quickList.back(), true);
    EXPECT_TRUE(host.calls.contains("removeSplitCollectionView"));
}

// The bursts entry opens a nested page with tiles of its own, and a burst chosen there opens
// inside that page. Two levels are then open, yet one backmainBtn() on the outer page must return
// to the albums.
TEST_F(AlbumsTest, ABurstOpensOneLevelDeeperAndBackReturnsInOnePress)
{
    Library lib;
    lib.addMyAlbum(-100, "", 2, 2, 4);
    lib.addBurst(20, 4);
    lib.addBurst(21, 3);
    auto page = loadedPage(lib);
    host.list = true;
    page->albumViewController()->checkBtn(0, 2);
    EXPECT_EQ(host.views.back(), GRVViewCode::Bursts);
    EXPECT_EQ(page->currentView(), GRVViewCode::Burst);
    Page *nested = page->continuousShootingViewMainAlbum();
    ASSERT_TRUE(nested);
    // The nested page has started loading, but its tiles need the event loop to arrive, so a spy
    // attached now still catches the signal.
    QSignalSpy loaded(nested, &Page::sectionsLoaded);
    ASSERT_TRUE(loaded.wait(60000));
    EXPECT_EQ(nested->currentView(), GRVViewCode::Bursts);
    EXPECT_EQ(nested->continuousShootingViewController()->model()->rowCount(), 2);
    EXPECT_EQ(nested->continuousShootingViewController()->geometry().height(), 180);

    nested->continuousShootingViewController()->checkBtn(1, 2);
    EXPECT_EQ(host.views.back(), GRVViewCode::Burst);
    EXPECT_EQ(nested->currentView(), GRVViewCode::Burst);
    auto *list = nested->camerRollView();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->currentView(), GRVViewCode::Burst);
    EXPECT_EQ(list->itemArray(), lib.burstsDic.value(21));
    nested->swicthView(false, nullptr, true);
    // The grid form reports OpenedAlbum, while the list form goes back to Burst; the switch must
    // reuse the first list object.
    EXPECT_EQ(nested->currentView(), GRVViewCode::OpenedAlbum);
    nested->swicthView(true, nullptr, true);
    EXPECT_EQ(nested->camerRollView(), list);
    EXPECT_EQ(list->currentView(), GRVViewCode::Burst);

    page->backmainBtn();
    EXPECT_EQ(host.views.back(), GRVViewCode::Albums);
    EXPECT_EQ(page->currentView(), GRVViewCode::SharedAlbums);
    EXPECT_TRUE(page->albumScrollView()->isVisibleTo(page.get()));
}

// The photos come from slowMo, as album 30 has no dictionary entry. The single convert section is
// 360 high even with one tile, whereas a bursts section with two tiles takes 180.
TEST_F(AlbumsTest, ConvertAlbumsOpenAs71AndGoBackTo70)
{
    Library lib;
    lib.myAlbums.push_back(album(30, "Slow", 9, 5));
    lib.slowMo = photos(3);
    auto page = loadedPage(lib, GRVViewCode::ConvertAlbums);
    EXPECT_EQ(page->currentView(), GRVViewCode::ConvertAlbums);
    EXPECT_EQ(page->convertAlbumController()->geometry().height(), 360);
    EXPECT_FALSE(page->noPhotoView()->isVisibleTo(page.get()));
    page->convertAlbumController()->checkBtn(0, 1);
    EXPECT_EQ(host.selectStates.back(), 1);
    // Plays the first press of a double click, which removes the tick set above; the next call is
    // the second press.
    page->convertAlbumController()->checkBtn(0, 1);
    page->convertAlbumController()->checkBtn(0, 2);
    EXPECT_EQ(page->currentView(), GRVViewCode::ConvertAlbum);
    EXPECT_EQ(host.views.back(), GRVViewCode::ConvertAlbum);
    ASSERT_TRUE(page->photoCollection());
    EXPECT_EQ(page->photoCollection()->currentView(), GRVViewCode::ConvertAlbum);
    page->backmainBtn();
    EXPECT_EQ(page->currentView(), GRVViewCode::ConvertAlbums);
    EXPECT_EQ(host.views.back(), GRVViewCode::ConvertAlbums);
}

// Calls albumInThePage() directly, without loading tiles, because an empty album never gets a tile
// that could be opened.
TEST_F(AlbumsTest, AnEmptySharedAlbumOpenedAsAListKeepsTheSeparator)
{
    auto page = std::make_unique<Page>(Library{}.make(source()), &host, GRVViewCode::Albums);
    host.list = true;
    page->setCurrentView(GRVViewCode::SharedAlbums);
    page->albumInThePage(std::make_shared<const GRVPhotoList>(), GRVViewCode::SharedAlbums, album(1, "A"));
    ASSERT_TRUE(page->camerRollView());
    EXPECT_TRUE(page->camerRollView()->isFree());
    EXPECT_FALSE(host.isHidden(Control::Separator));
}

TEST_F(AlbumsTest, APageClosedWhileBuildingDropsTheTiles)
{
    Library lib;
    lib.myAlbums.push_back(album(30, "Slow", 9, 5));
    lib.slowMo = photos(3);
    // A page left open shows that the wait below does deliver the worker's tiles: placed, they
    // report the convert section's select-all state.
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "closed while building" : "left open");
        // Both rounds share the host, so the first round's states would otherwise be taken for
        // output of the closed page.
        host.selectStates.clear();
        const size_t countsBefore = counts().size();
        auto page = std::make_unique<Page>(lib.make(source()), &host, GRVViewCode::ConvertAlbums);
        page->loadselfView();
        ASSERT_TRUE(page->isLoading());
        if (closed)
            page.reset();
        // The tiles are made on the pool and handed over through the GUI thread's queue.
        ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(60000));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(host.selectStates.empty(), closed);
        EXPECT_EQ(counts().size() == countsBefore, closed);
        if (!closed) {
            EXPECT_FALSE(page->isLoading());
            EXPECT_EQ(page->convertAlbumController()->model()->rowCount(), 1);
        }
    }
}

// The view at the time of loadselfView() decides what is built, so the two requests build
// different sections. The single sectionsLoaded signal shows that the first result was discarded,
// not placed and then replaced.
TEST_F(AlbumsTest, OfTwoOverlappingRequestsTheNewerEndsOnThePage)
{
    Library lib;
    lib.addMyAlbum(2, "Holiday", 3);
    lib.addBurst(20, 5);
    auto page = std::make_unique<Page>(lib.make(source()), &host, GRVViewCode::Albums);
    QSignalSpy loaded(page.get(), &Page::sectionsLoaded);
    page->loadselfView();            // my albums and the shared ones
    ASSERT_TRUE(page->isLoading());
    page->setCurrentView(GRVViewCode::Bursts);
    page->loadselfView();            // asked again before the first is in place: the bursts
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->isLoading(); }, 60000));
    // Whichever worker ends last, what the first request built never reaches the page.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(60000));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(page->currentView(), GRVViewCode::Bursts);
    ASSERT_TRUE(page->continuousShootingViewController());
    EXPECT_EQ(page->continuousShootingViewController()->model()->rowCount(), 1);
    EXPECT_FALSE(page->albumViewController());
    EXPECT_FALSE(page->albumTextField()->isVisibleTo(page.get()));
}

} // namespace
