/*
 * Drives the photo grid and the strip of chosen photos with synthetic mouse, key and drag events
 * and checks what they report. A click changes the check state held in the shared record, and the
 * grid then posts notifications, which the strip follows and the recorder keeps, and calls its
 * host page, which the fake page keeps. Tests compare those two records with the models.
 * Notifications travel through the process-wide default center, so grids alive at the same time
 * hear each other's. Positions for clicks come from cell geometry, so a grid has to be shown and
 * laid out first.
 */
#include "../PhotoTransModel/NotificationRecorder.h"
#include "PagesTestSupport.h"

#include <GRVBaseViewController.h>
#include <GRVBlankDraggableCollectionView.h>
#include <GRVNoDataView.h>
#include <GRVPhotoCollectionViewController.h>
#include <GRVPhotoImageView.h>
#include <GRVPhotoRecords.h>
#include <GRVQuickListItem.h>
#include <GRVSplitCollectionViewController.h>
#include <PhotoGridModel.h>
#include <QuickListModel.h>
#include <ThumbnailCache.h>
#include <ThumbnailLoader.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace pagestest;
namespace R = GRVPhotoRecords;

namespace {

// Goes up with each fixture, so tests use the device keys "grid-test-1", "grid-test-2" and so on,
// and no two of them claim to be the same device.
int deviceCounter = 0;

// The recorder exists before the test body runs, so it also catches what a grid posts while it is
// being built. Grids and strips are locals of the test body and are gone before the page and the
// recorder they report to.
class GridTest : public testing::Test
{
protected:
    std::shared_ptr<FakeDeviceFiles> files = std::make_shared<FakeDeviceFiles>();
    FakePhotoPage page;
    NotificationRecorder recorder{NotificationCenter::defaultCenter()};
    QString deviceKey = QStringLiteral("grid-test-%1").arg(++deviceCounter);

    // Controllers made from this within one test share the device key and the fake file service,
    // as views of one device.
    GRVPhotoSource source() const
    {
        GRVPhotoSource s;
        s.uniqueKey = deviceKey;
        s.productVersion = QStringLiteral("9.3.5");
        s.files = files;
        return s;
    }

    // Shows the grid at a fixed size and waits until its first cell has a rectangle, since the
    // click helpers work from cell rectangles. An empty list has no first cell and skips the wait.
    // A host passed in is kept by bare pointer, so it has to be declared before the grid; without
    // one the grid reports to the fixture's page.
    std::unique_ptr<GRVPhotoCollectionViewController> makeGrid(GRVPhotoListPtr items, GRVViewCode view = GRVViewCode::CameraRoll,
                                                                FakePhotoPage *host = nullptr)
    {
        auto grid = std::make_unique<GRVPhotoCollectionViewController>(source(), std::move(items), view,
                                                                       host ? host : &page);
        grid->resize(820, 600);
        grid->show();
        const QModelIndex first = grid->model()->index(0);
        if (first.isValid()) {
            // The minute is only an upper limit; the wait ends as soon as the cell is laid out.
            EXPECT_TRUE(QTest::qWaitFor([&] { return grid->collectionView()->visualRect(first).isValid(); }, 60000));
        }
        return grid;
    }

    static QPoint thumbnailCentre(GRVPhotoCollectionViewController &grid, int row)
    {
        const QRect cell = grid.collectionView()->cellRect(grid.model()->index(row));
        return GRVPhotoImageView::thumbnailRect(cell).center();
    }
    // Inside the cell, below its thumbnail.
    static QPoint gapBelow(GRVPhotoCollectionViewController &grid, int row)
    {
        const QRect cell = grid.collectionView()->cellRect(grid.model()->index(row));
        // Six pixels under the picture still belong to the cell but count as a press outside the
        // thumbnail.
        return QPoint(cell.center().x(), GRVPhotoImageView::thumbnailRect(cell).bottom() + 6);
    }
    // Item views take their mouse events through the viewport, so clicks are sent there and not to
    // the view.
    static QWidget *viewport(GRVPhotoCollectionViewController &grid) { return grid.collectionView()->viewport(); }

    std::vector<Notification> named(const QString &name) const { return recorder.named(name); }
};

} // namespace

// Add type 1 announces a single record, whichever way it was toggled. The page is told -1 while
// some but not all photos are checked, here 1 of 30, and 0 once none is.
TEST_F(GridTest, ClickTogglesTheRecordAndTellsStripAndCount)
{
    auto grid = makeGrid(makeRecords(30));
    QTest::mouseClick(viewport(*grid), Qt::LeftButton, {}, thumbnailCentre(*grid, 2));
    const GRVPhotoEntityPtr record = grid->model()->entityAt(2);
    EXPECT_EQ(record->checkState(), 1);
    EXPECT_FALSE(record->isHiddenSelectImage());
    auto inserts = named(R::kInsertObjects);
    ASSERT_EQ(inserts.size(), 1u);
    EXPECT_EQ(inserts[0].userInfo.value(R::kAddType).toInt(), 1);
    EXPECT_EQ(inserts[0].userInfo.value(R::kCurEntity).value<GRVPhotoEntityPtr>(), record);
    EXPECT_EQ(named(R::kStatisticsCount).back().userInfo.value(R::kTotalCount).toInt(), 1);
    EXPECT_EQ(page.selectStates.back(), -1);
    EXPECT_EQ(grid->selectedItems(), GRVPhotoList{record});

    QTest::mouseClick(viewport(*grid), Qt::LeftButton, {}, thumbnailCentre(*grid, 2));
    EXPECT_EQ(record->checkState(), 0);
    EXPECT_EQ(named(R::kStatisticsCount).back().userInfo.value(R::kTotalCount).toInt(), 0);
    EXPECT_EQ(page.selectStates.back(), 0);
}

TEST_F(GridTest, DoubleClickPreviewsInTheGridThatWasClicked)
{
    // The panoramas album keeps the camera roll's album key: only the clicked grid answers.
    auto roll = makeRecords(6);
    // Only the list is copied; the records are shared, so both grids below show the same photo
    // objects. The added video becomes row 6.
    auto withVideo = std::make_shared<GRVPhotoList>(*roll);
    withVideo->push_back(makeRecord(99, 1));
    FakePhotoPage panoramaPage;
    auto cameraRoll = makeGrid(withVideo, GRVViewCode::CameraRoll);
    auto panoramas = makeGrid(std::make_shared<GRVPhotoList>(GRVPhotoList{(*roll)[1], (*roll)[4]}), GRVViewCode::OpenedAlbum, &panoramaPage);

    // Row 1 of this grid is the roll's record 4, which tells a preview by the grid's own rows from
    // one by the roll's.
    QTest::mouseDClick(viewport(*panoramas), Qt::LeftButton, {}, thumbnailCentre(*panoramas, 1));
    ASSERT_EQ(panoramaPage.previews.size(), 1u);
    EXPECT_EQ(panoramaPage.previews[0].second, (*roll)[4]);
    EXPECT_TRUE(page.previews.empty());

    QTest::mouseDClick(viewport(*cameraRoll), Qt::LeftButton, {}, thumbnailCentre(*cameraRoll, 6));   // the video
    EXPECT_TRUE(page.previews.empty());
    QTest::mouseDClick(viewport(*cameraRoll), Qt::LeftButton, {}, thumbnailCentre(*cameraRoll, 0));
    ASSERT_EQ(page.previews.size(), 1u);
    EXPECT_EQ(page.previews[0].first.size(), 6u);   // no video in the preview list
    EXPECT_EQ(panoramaPage.previews.size(), 1u);
}

// Selecting all reaches all 300 records, although a grid starts with fewer rows in its model, and
// one press in a gap has to clear them again. Add type 2 tells the strip to empty itself.
TEST_F(GridTest, PressOutsideThumbnailsClearsEveryCheck)
{
    auto grid = makeGrid(makeRecords(300));
    grid->changeCollectionViewCheckState(1);
    ASSERT_EQ(grid->model()->checkedCount(), 300);
    QTest::mouseClick(viewport(*grid), Qt::LeftButton, {}, gapBelow(*grid, 3));
    EXPECT_EQ(grid->model()->checkedCount(), 0);
    EXPECT_EQ(named(R::kInsertObjects).back().userInfo.value(R::kAddType).toInt(), 2);
    EXPECT_EQ(named(R::kStatisticsCount).back().userInfo.value(R::kTotalCount).toInt(), 0);
    EXPECT_EQ(page.selectStates.back(), 0);
}

TEST_F(GridTest, RubberBandChecksTheCellsItCovers)
{
    auto grid = makeGrid(makeRecords(30));
    // The band starts under the first row's pictures and ends in the middle of photo 6. With five
    // photos to a row it touches the pictures of 5 and 6 only; photo 0 stays unchecked although
    // the band starts inside its cell.
    const QPoint from = gapBelow(*grid, 0) + QPoint(-60, 0);
    const QPoint to = thumbnailCentre(*grid, 6);
    QTest::mousePress(viewport(*grid), Qt::LeftButton, {}, from);
    QTest::mouseMove(viewport(*grid), from + QPoint(3, 3));
    QTest::mouseMove(viewport(*grid), to);
    QTest::mouseRelease(viewport(*grid), Qt::LeftButton, {}, to);
    EXPECT_EQ(grid->model()->checkedIndexes(), (QList<int>{5, 6}));
    const auto inserts = named(R::kInsertObjects);
    ASSERT_FALSE(inserts.empty());
    // Add type 3 carries the newly checked records as a list, where a click sends a single record.
    EXPECT_EQ(inserts.back().userInfo.value(R::kAddType).toInt(), 3);
    EXPECT_EQ(inserts.back().userInfo.value(R::kCurSelectArray).value<GRVPhotoList>().size(), 2u);
}

// The first call posts one insert with all 250 records. The second finds nothing left to check, so
// the insert count stays at 1, but the total is still reported as 250.
TEST_F(GridTest, SelectAllWhenAllAreCheckedPostsNoInsert)
{
    auto grid = makeGrid(makeRecords(250));
    grid->changeCollectionViewCheckState(1);
    EXPECT_EQ(named(R::kInsertObjects).size(), 1u);
    EXPECT_EQ(named(R::kInsertObjects)[0].userInfo.value(R::kCurSelectArray).value<GRVPhotoList>().size(), 250u);
    grid->changeCollectionViewCheckState(1);
    EXPECT_EQ(named(R::kInsertObjects).size(), 1u);
    EXPECT_EQ(named(R::kStatisticsCount).back().userInfo.value(R::kTotalCount).toInt(), 250);
    // Select all posts no select-all state of its own: the page set the box itself.
    EXPECT_TRUE(page.selectStates.empty());
    grid->changeCollectionViewCheckState(0);
    EXPECT_EQ(named(R::kInsertObjects).back().userInfo.value(R::kAddType).toInt(), 2);
    EXPECT_EQ(grid->model()->checkedCount(), 0);
}

TEST_F(GridTest, ChangeCheckBoxOfAnotherGridIsIgnored)
{
    // Both grids report to the same fake page, so a single entry in selectStates shows that only
    // the addressed one answered; had both done so, there would be two.
    auto grid = makeGrid(makeRecords(5));
    auto other = makeGrid(makeRecords(5));
    NotificationCenter::defaultCenter().postNotification(
        R::kChangeCheckBox, {}, {{R::kCurCollectionView, QVariant::fromValue<QObject *>(other->collectionView())}});
    EXPECT_EQ(page.selectStates.size(), 1u);   // the other grid's own report, on the same fake page
    auto empty = makeGrid(std::make_shared<GRVPhotoList>());
    // Dropping the earlier report leaves only the empty grid's answer to compare.
    page.selectStates.clear();
    // A grid without photos answers 1, the value that stands for everything checked, and not 0.
    NotificationCenter::defaultCenter().postNotification(
        R::kChangeCheckBox, {}, {{R::kCurCollectionView, QVariant::fromValue<QObject *>(empty->collectionView())}});
    EXPECT_EQ(page.selectStates, std::vector<int>{1});
}

// A child widget counts as visible only when its parents are shown too, so these checks depend on
// makeGrid having shown the grid.
TEST_F(GridTest, EmptyCategoryShowsTheNotice)
{
    auto grid = makeGrid(std::make_shared<GRVPhotoList>());
    EXPECT_TRUE(grid->noDataView()->isVisible());
    EXPECT_FALSE(grid->titleLabel()->isVisible());
    EXPECT_EQ(grid->collectionView()->totalCount(), 0);
    auto full = makeGrid(makeRecords(3));
    EXPECT_FALSE(full->noDataView()->isVisible());
    EXPECT_TRUE(full->titleLabel()->isVisible());
}

TEST_F(GridTest, MenuByViewCode)
{
    // Actions are found by object name and the result is used at once, so a name here has to match
    // the menu's own spelling exactly, "mune" included.
    auto visible = [](GRVPhotoCollectionViewController &g, const char *name) {
        return g.contextMenu()->findChild<QAction *>(QLatin1String(name))->isVisible();
    };
    // The photo stream offers no deselect, and the convert album offers neither preview nor
    // delete; the other three views show all of them.
    const struct
    {
        GRVViewCode view;
        bool preview, deselect, del;
    } cases[] = {{GRVViewCode::PhotoStream, true, false, true},
                 {GRVViewCode::CameraRoll, true, true, true},
                 {GRVViewCode::PhotoLibrary, true, true, true},
                 {GRVViewCode::OpenedAlbum, true, true, true},
                 {GRVViewCode::ConvertAlbum, false, true, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.view));
        auto g = makeGrid(makeRecords(2), c.view);
        EXPECT_EQ(visible(*g, "munePreview"), c.preview);
        EXPECT_EQ(visible(*g, "muneDeselectAll"), c.deselect);
        EXPECT_EQ(visible(*g, "menuDelete"), c.del);
        EXPECT_TRUE(visible(*g, "muneExport"));
        // Triggering the action runs it without opening the menu. The one export entry leads to a
        // conversion in the convert album and to an export elsewhere.
        g->contextMenu()->findChild<QAction *>(QStringLiteral("muneExport"))->trigger();
        EXPECT_EQ(page.calls.back(), c.view == GRVViewCode::ConvertAlbum ? QStringLiteral("convertToMac") : QStringLiteral("exportToMac"));
    }
}

TEST_F(GridTest, DragOutExportsCheckedRecordsInOrderAndGridRefusesDrops)
{
    auto grid = makeGrid(makeRecords(10));
    // The rows are given out of order on purpose: 7, 2, 4 has to arrive as 2, 4, 7, the order of
    // the grid.
    grid->copymediaToMac(QStringLiteral("/tmp/out"), {7, 2, 4});
    ASSERT_EQ(page.toMacCalls.size(), 1u);
    const GRVPhotoList &sent = page.toMacCalls[0].second;
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], grid->model()->entityAt(2));
    EXPECT_EQ(sent[2], grid->model()->entityAt(7));

    // Even a local file offered for copying is left unaccepted, so Qt will not go on to deliver a
    // drop to the grid.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/x.jpg"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(viewport(*grid), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

// The badge circle shrinks from 10 to 8 when the count gets a second digit. The drag picture is a
// third of the cells' size: 480 by 510 becomes 160 by 170.
TEST(DragImageTest, BadgeRadiusAndPlacement)
{
    EXPECT_EQ(GRVPhotoCollectionViewController::dragBadgeRadius(1), 10);
    EXPECT_EQ(GRVPhotoCollectionViewController::dragBadgeRadius(9), 10);
    EXPECT_EQ(GRVPhotoCollectionViewController::dragBadgeRadius(10), 8);
    QImage cells(480, 510, QImage::Format_ARGB32_Premultiplied);
    cells.fill(Qt::white);
    const QImage drag = GRVPhotoCollectionViewController::dragBadgeImage(cells, 12);
    ASSERT_EQ(drag.size(), QSize(160, 170));
    // A sixth of the original size is 80 and 85, and the probe lies 4 and 10 pixels further in.
    // The white background is just as strong in red, so it is the low green value that proves the
    // badge is there.
    const QColor inside = drag.pixelColor(80 + 4, 85 + 10);   // inside the badge at (w/6, h/6)
    EXPECT_GT(inside.red(), 200);
    EXPECT_LT(inside.green(), 80);
}

// Rows are added in pages of 120, so 250 records show as 120, then 240, then 250. Each jump to the
// end adds one page, and the last page is cut to what is left.
TEST_F(GridTest, ScrollingToTheEndPagesOn)
{
    auto grid = makeGrid(makeRecords(250));
    QScrollBar *bar = grid->collectionView()->verticalScrollBar();
    EXPECT_EQ(grid->model()->rowCount(), 120);
    grid->collectionView()->showVisibleRextPhoto();
    EXPECT_EQ(grid->model()->rowCount(), 120);   // at the top nothing is added
    for (const int expected : {240, 250}) {
        // The scroll range grows only once the added rows are laid out. Without this wait the
        // bar's maximum would still be the old one, and setting it would stop short of the new
        // end.
        ASSERT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > 0 && bar->maximum() >= grid->collectionView()->documentHeight() - grid->collectionView()->viewport()->height() - 1; }, 60000));
        bar->setValue(bar->maximum());
        EXPECT_EQ(grid->model()->rowCount(), expected);
    }
    EXPECT_EQ(grid->collectionView()->totalCount(), 250);
}

// Page Down and Page Up move the current photo by the rows the grid shows at once, in its
// column, and scroll a page with it; at either end they stop at the first or the last photo.
TEST_F(GridTest, PageKeysMoveTheCurrentPhotoAPageAtATime)
{
    auto grid = makeGrid(makeRecords(100));
    GRVBlankDraggableCollectionView *view = grid->collectionView();
    // Counts only rows that fit whole, and at least one, so that a very low window still moves.
    const int rows = std::max(1, view->viewport()->height() / view->cellHeight());
    // Within this test the name page is a number of photos and hides the fixture's fake page.
    const int page = rows * view->column();
    const int last = grid->model()->rowCount() - 1;
    // Keeps the two Page Down steps from photo 1 clear of the last photo, so they are never cut
    // short.
    ASSERT_GT(last, 3 * page) << "room for several pages";
    view->setFocus();
    struct Step
    {
        Qt::Key key;
        int current;
    };
    // With three rows of five in sight and 100 photos, a page is 15 and the current photo goes 0,
    // 1, 16, 31, 16, 1, 0, 99, 84, 99, 99, 0. Page Up from 1 would land on -14 and stops at 0;
    // Page Down on the last photo stays there. Each step starts where the one before it ended, so
    // their order matters.
    const Step steps[] = {
        {Qt::Key_Home, 0},
        {Qt::Key_Right, 1},
        {Qt::Key_PageDown, 1 + page},
        {Qt::Key_PageDown, 1 + 2 * page},
        {Qt::Key_PageUp, 1 + page},
        {Qt::Key_PageUp, 1},
        {Qt::Key_PageUp, 0},
        {Qt::Key_End, last},
        {Qt::Key_PageUp, last - page},
        {Qt::Key_PageDown, last},
        {Qt::Key_PageDown, last},
        {Qt::Key_Home, 0},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(QKeySequence(step.key).toString().toStdString());
        const int scrolledBefore = view->verticalScrollBar()->value();
        const int before = view->currentIndex().row();
        QTest::keyClick(view, step.key);
        EXPECT_EQ(view->currentIndex().row(), step.current);
        EXPECT_TRUE(view->viewport()->rect().contains(view->visualRect(view->currentIndex()))) << "in sight, whole";
        // Steps cut short at either end are left out, since they move less than a page. For the
        // others the view must scroll by exactly the rows moved, unless the bar has come to rest
        // at its top or bottom.
        if ((step.key == Qt::Key_PageDown || step.key == Qt::Key_PageUp) && std::abs(step.current - before) == page) {
            const int moved = view->verticalScrollBar()->value() - scrolledBefore;
            const int bar = view->verticalScrollBar()->maximum();
            EXPECT_TRUE(std::abs(moved) == rows * view->cellHeight() || view->verticalScrollBar()->value() == 0 ||
                        view->verticalScrollBar()->value() == bar)
                << "the view scrolls the page with it (moved " << moved << ")";
        }
    }
    EXPECT_TRUE(grid->model()->checkedRecords().empty()) << "keys never tick";
}

TEST_F(GridTest, StripFollowsTheGridAndItsCloseButton)
{
    auto grid = makeGrid(makeRecords(40));
    // The strip starts empty and gets a bare pointer to the grid; declared after the grid, it is
    // destroyed before it.
    GRVSplitCollectionViewController strip(source(), {});
    strip.setBaseViewController(grid.get());
    strip.resize(800, 170);
    strip.show();
    for (int row : {1, 2, 3})
        QTest::mouseClick(viewport(*grid), Qt::LeftButton, {}, thumbnailCentre(*grid, row));
    ASSERT_EQ(strip.model()->rowCount(), 3);
    EXPECT_EQ(strip.model()->entityAt(0), grid->model()->entityAt(3));   // newest first

    // Hover mode: a press on a cell is not a click.
    QWidget *sv = strip.collectionView()->viewport();
    // The strip lays its cells out later as well, and the rectangles taken below need that done.
    ASSERT_TRUE(QTest::qWaitFor([&] { return strip.collectionView()->visualRect(strip.model()->index(0)).isValid(); }, 60000));
    const QRect cell = strip.collectionView()->cellRect(strip.model()->index(1));
    const size_t done = named(R::kNotifyDone).size();
    QTest::mouseClick(sv, Qt::LeftButton, {}, GRVQuickListItem::pictureRect(cell).center());
    EXPECT_EQ(strip.model()->rowCount(), 3);
    EXPECT_EQ(named(R::kNotifyDone).size(), done);

    // Taken before the click, because afterwards row 1 holds a different record. The strip reads
    // 3, 2, 1 in grid rows, so the one leaving is grid row 2, and the two still checked out of 40
    // give the page -1.
    const GRVPhotoEntityPtr leaving = strip.model()->entityAt(1);
    QTest::mouseClick(sv, Qt::LeftButton, {}, GRVQuickListItem::closeRect(cell).center());
    EXPECT_EQ(strip.model()->rowCount(), 2);
    EXPECT_EQ(leaving->checkState(), 0);
    EXPECT_FALSE(grid->model()->isChecked(2));
    EXPECT_EQ(named(R::kStatisticsCount).back().userInfo.value(R::kTotalCount).toInt(), 2);
    EXPECT_EQ(page.selectStates.back(), -1);
}

// No grid takes part: the notices are built by hand, so the strip's handling of each add type is
// tested alone.
TEST_F(GridTest, StripFollowsInsertObjects)
{
    GRVSplitCollectionViewController strip(source(), {});
    const GRVPhotoListPtr r = makeRecords(6);
    auto post = [](const QVariantMap &info) { NotificationCenter::defaultCenter().postNotification(R::kInsertObjects, {}, info); };
    auto grid = [](int type) { return QVariantMap{{R::kViewPage, R::kCollectionViewPage}, {R::kAddType, type}}; };

    QVariantMap three = grid(3);
    three.insert(R::kCurSelectArray, QVariant::fromValue(GRVPhotoList{(*r)[0], (*r)[1]}));
    post(three);
    // Inserting under the same key replaces the earlier list. The strip held records 0 and 1;
    // record 2 goes in front, 1 is not added twice and 0 is cancelled, which leaves 2, 1.
    three.insert(R::kCurSelectArray, QVariant::fromValue(GRVPhotoList{(*r)[1], (*r)[2]}));   // (*r)[1] already held
    three.insert(R::kCurCancelArray, QVariant::fromValue(GRVPhotoList{(*r)[0]}));
    post(three);
    EXPECT_EQ(strip.model()->records(), (GRVPhotoList{(*r)[2], (*r)[1]}));

    // With add type 1 the record's own check state decides: checked and not yet held puts it in
    // front, unchecked but held takes it out, and the other two combinations change nothing. The
    // state therefore has to be set before the notice is posted.
    QVariantMap one = grid(1);
    one.insert(R::kCurEntity, QVariant::fromValue((*r)[3]));
    post(one);   // not checked, not held: nothing
    EXPECT_EQ(strip.model()->rowCount(), 2);
    R::setChecked(*(*r)[1], true);
    one.insert(R::kCurEntity, QVariant::fromValue((*r)[1]));
    post(one);   // checked and held: nothing
    EXPECT_EQ(strip.model()->rowCount(), 2);
    R::setChecked(*(*r)[4], true);
    one.insert(R::kCurEntity, QVariant::fromValue((*r)[4]));
    post(one);
    EXPECT_EQ(strip.model()->entityAt(0), (*r)[4]);
    R::setChecked(*(*r)[4], false);
    post(one);
    EXPECT_EQ(strip.model()->rowCount(), 2);

    NotificationCenter::defaultCenter().postNotification(R::kInsertObjects);   // no user info
    EXPECT_EQ(strip.model()->rowCount(), 2);
    // A notice from the table page replaces the whole content with its list and needs no add type.
    post({{R::kViewPage, R::kTableViewPage}, {R::kCurSelectArray, QVariant::fromValue(GRVPhotoList{(*r)[5]})}});
    EXPECT_EQ(strip.model()->records(), GRVPhotoList{(*r)[5]});
    // Add type 2 from the grid page empties the strip, whatever it holds.
    post(grid(2));
    EXPECT_EQ(strip.model()->rowCount(), 0);
}
TEST_F(GridTest, ListThumbnailIsJpegOfTheSquare)
{
    const GRVPhotoEntityPtr photo = makeRecord(1);
    files->files.insert(photo->thumbPath(), smallPicture());
    GRVBaseViewController base(source(), GRVViewCode::CameraRoll, nullptr);
    const auto data = base.createImageToTableView(*photo);
    ASSERT_TRUE(data);
    EXPECT_EQ(QImage::fromData(*data).size(), QSize(140, 140));
    const GRVPhotoEntityPtr other = makeRecord(2);
    // The second record has a readable thumbnail as well, so only its kind can be the reason that
    // no picture comes back.
    other->setPhotoKind(3);
    files->files.insert(other->thumbPath(), smallPicture());
    EXPECT_FALSE(base.createImageToTableView(*other));
}

// The strip is built around a record that is already checked and has neither a grid nor a window.
// Removing the last record must still post a total of 0, or a counter elsewhere would stay at 1.
TEST_F(GridTest, TakingTheLastPhotoOutCountsZero)
{
    const GRVPhotoEntityPtr only = makeRecord(1);
    R::setChecked(*only, true);
    GRVSplitCollectionViewController strip(source(), {only});
    // The rectangle picks the photo by position: the strip's first cell lies within it.
    strip.cancelSelectPhoto(QRect(0, 0, 80, 80));
    EXPECT_EQ(strip.model()->rowCount(), 0);
    EXPECT_EQ(only->checkState(), 0);
    EXPECT_TRUE(only->isHiddenSelectImage());
    ASSERT_FALSE(named(R::kStatisticsCount).empty());
    EXPECT_EQ(named(R::kStatisticsCount).back().userInfo.value(R::kTotalCount).toInt(), 0);
    strip.cancelSelectPhoto(QRect(0, 0, 80, 80));   // nothing there any more: nothing happens
    EXPECT_EQ(named(R::kStatisticsCount).size(), 1u);
}

TEST_F(GridTest, PointerEnteringAndLeavingIsAnnounced)
{
    // Enter and leave are sent to the view itself, unlike clicks, and each has to post exactly one
    // notice.
    auto grid = makeGrid(makeRecords(3));
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(grid->collectionView(), &enter);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(grid->collectionView(), &leave);
    EXPECT_EQ(named(R::kMouseEnter).size(), 1u);
    EXPECT_EQ(named(R::kMouseExit).size(), 1u);
}

namespace {

// The regions the widget is asked to paint.
class PaintRecorder : public QObject
{
public:
    // Qt drops an event filter when the filter object is destroyed, so the recorder needs no
    // removal of its own.
    explicit PaintRecorder(QWidget *widget) { widget->installEventFilter(this); }
    std::vector<QRegion> regions;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            regions.push_back(static_cast<QPaintEvent *>(event)->region());
        // Returning false passes the event on, so the widget still paints as usual while being
        // watched.
        return false;
    }
};

}   // namespace

// A thumbnail coming in repaints its own cell, not the whole grid (the list view's own handling of
// a change lays every row out again and repaints everything, once per thumbnail).
TEST_F(GridTest, AThumbnailThatComesInRepaintsItsCellOnly)
{
    // Lets the fake answer for thumbnails without the test adding a file for each record.
    files->serveAnyPath = true;
    auto grid = makeGrid(makeRecords(12));
    PhotoGridModel &model = *grid->model();
    const auto hasThumbnail = [&](int row) {
        return !model.index(row).data(PhotoGridModel::ThumbnailRole).value<QPixmap>().isNull();
    };
    // Waits until nothing is pending, as another row's late thumbnail would repaint its own cell
    // and be taken for a fault of row 2.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return hasThumbnail(0) && hasThumbnail(2) && grid->loader()->pendingCount() == 0; }, 60000));
    QTest::qWait(50);

    // Row 2's thumbnail is made again while row 2 stays on screen.
    ThumbnailLoader &loader = *grid->loader();
    // The closed gate holds the new read back until the recorder is in place; otherwise the
    // thumbnail could arrive unobserved. The cached picture has to go first, or the request could
    // be met without a read.
    files->closeGate();
    loader.cache().remove(loader.keyOf(*model.entityAt(2)));
    model.requestThumbnail(2);
    // Lets repaints caused by the request itself pass before recording starts, so that only the
    // arrival is measured.
    QTest::qWait(50);
    PaintRecorder painted(viewport(*grid));
    files->openGate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hasThumbnail(2) && !painted.regions.empty(); }, 60000));
    // Gives a wider repaint that follows the first one time to show up as well.
    QTest::qWait(50);

    // Paint regions and cell rectangles are both in viewport coordinates. Taking the cell away
    // from a region must leave nothing, so a single pixel painted outside row 2 fails the test.
    const QRect cell = grid->collectionView()->visualRect(model.index(2));
    for (const QRegion &region : painted.regions)
        EXPECT_TRUE((region - QRegion(cell)).isEmpty())
            << "painted " << region.boundingRect().width() << "x" << region.boundingRect().height() << " for a cell of "
            << cell.width() << "x" << cell.height();
}
