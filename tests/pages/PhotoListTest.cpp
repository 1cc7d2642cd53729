/*
 * Drives the photo list controller the way the app's pages, menus, mouse and device would, and
 * watches what comes out. A check mark shows up in several places that must agree: the record
 * itself, the table's selection, the header box and the posted statistics; import and photo-junk
 * lists leave the selection out. The fixture supplies a fake device, a fake page that records
 * calls and a recorder for notifications. Tests involving thumbnails or device sizes also count
 * device calls, to show that none are made on the GUI thread.
 */
#include "../PhotoTransModel/NotificationRecorder.h"
#include "PagesTestSupport.h"

#include <GRVCameraRollViewController.h>
#include <GRVCustomHeaderCell.h>
#include <GRVCustomHeaderTableView.h>
#include <GRVDeviceLookup.h>
#include <GRVNoDataView.h>
#include <GRVPhotoCollectionViewController.h>
#include <GRVPhotoJunkScanResults.h>
#include <GRVPhotoRecords.h>
#include <MyHelper.h>
#include <PhotoTableModel.h>
#include <StringTable.h>
#include <ThumbnailLoader.h>

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

using namespace pagestest;
namespace R = GRVPhotoRecords;
using List = GRVCameraRollViewController;

namespace {

// Gives each test its own device key, so that anything kept per device cannot carry over from one
// test to the next.
int deviceCounter = 0;

class FakeJunkResults : public GRVPhotoJunkScanResults
{
public:
    // Indexed directly by the scan value, so the three scans used here have to stay within 0 to 2.
    qint64 sizes[3] = {0, 0, 0};
    qint64 checkFileSize(Scan scan) const override { return sizes[scan]; }
    void setCheckFileSize(Scan scan, qint64 bytes) override { sizes[scan] = bytes; }
};

class PhotoListTest : public testing::Test
{
protected:
    std::shared_ptr<FakeDeviceFiles> files = std::make_shared<FakeDeviceFiles>();
    FakePhotoPage page;
    // Listens on the shared default centre and keeps every matching post of the test, which is why
    // the helpers below look at the last one.
    NotificationRecorder recorder{NotificationCenter::defaultCenter()};
    QString deviceKey = QStringLiteral("list-test-%1").arg(++deviceCounter);

    GRVPhotoSource source() const { return testSource(deviceKey, files); }

    // Records named, dated and sized so that each sort key gives a different order.
    static GRVPhotoListPtr records(int count)
    {
        auto list = std::make_shared<GRVPhotoList>();
        for (int i = 0; i < count; ++i) {
            GRVPhotoEntityPtr e = makeRecord(i);
            // The steps 7 and 3 shuffle the values only when the count shares no factor with them.
            // Five records get dates 0, 2, 4, 1, 3 (thousands) and sizes 1, 4, 2, 5, 3 (hundreds),
            // but with three records each size is 100. Tests about size order therefore use five
            // or set their own sizes.
            e->setPhotoDateData(1000 * ((i * 7) % count));
            e->setPhotoSize(100 * ((i * 3) % count + 1));
            list->push_back(e);
        }
        return list;
    }

    std::unique_ptr<List> makeList(GRVPhotoListPtr items, GRVViewCode view = GRVViewCode::CameraRoll, List::ListMode mode = {})
    {
        auto list = std::make_unique<List>(source(), std::move(items), view, &page, std::move(mode));
        // A fixed size keeps the number of rows in sight small and steady, which the thumbnail
        // limits further down depend on.
        list->resize(700, 500);
        return list;
    }

    static QStringList shownNames(const List &list)
    {
        QStringList names;
        // Reads through the sorting proxy, so the names come in the order the user sees and not in
        // the order of the shared list.
        const QSortFilterProxyModel *p = list.sortModel();
        for (int row = 0; row < p->rowCount(); ++row)
            names << p->index(row, PhotoTableModel::Name).data().toString();
        return names;
    }
    static QStringList names(const GRVPhotoList &records)
    {
        QStringList out;
        for (const auto &e : records)
            out << e->photoName();
        return out;
    }
    static int checkedCount(const GRVPhotoList &records)
    {
        return int(std::count_if(records.begin(), records.end(), [](const auto &e) { return R::isChecked(*e); }));
    }
    int lastCount() const
    {
        const auto posts = recorder.named(R::kStatisticsCount);
        // Returns -1 when nothing was posted, so a missing notification cannot pass for a posted
        // count of 0.
        return posts.empty() ? -1 : posts.back().userInfo.value(R::kTotalCount).toInt();
    }
    qint64 lastSize() const
    {
        const auto posts = recorder.named(QStringLiteral("Statistics_Size"));
        return posts.empty() ? -1 : posts.back().userInfo.value(QStringLiteral("TotalSize")).toLongLong();
    }
    static QPoint checkBoxCentre(List &list, int row)
    {
        GRVCustomHeaderTableView *t = list.itemTableView();
        // The row is a shown row of the view's own model, so after sorting it no longer matches
        // the index in the records.
        const QRect cell = t->visualRect(t->model()->index(row, PhotoTableModel::CheckCol));
        return GRVCustomHeaderTableView::checkBoxRect(cell).center();
    }
};

TEST_F(PhotoListTest, EmptyListShowsTheNoticeAndStaysUnwired)
{
    using V = GRVViewCode;
    for (V view : {V::PhotoJunkTrash, V::Burst, V::ImportFiles, V::OpenedAlbum, V::ConvertAlbum, V::CameraRoll}) {
        SCOPED_TRACE(static_cast<int>(view));
        auto list = makeList(std::make_shared<GRVPhotoList>(), view);
        EXPECT_TRUE(list->isFree());
        EXPECT_EQ(list->itemTableView(), nullptr);
        ASSERT_NE(list->noDataView(), nullptr);
        EXPECT_FALSE(list->noDataView()->text().isEmpty());
        // No table was built, so these calls have to cope with its absence as well as with an
        // empty list.
        list->menuselectAll();
        list->setAllselectState(1);
        EXPECT_TRUE(list->selectedItems().empty());
    }
}

// The list of a category or an album says what it holds where the grid of the same records says
// it, in the same words: above its content. The import and photo-junk lists have no grid and no
// line.
TEST_F(PhotoListTest, ACategorysListSaysItsPhotosAndVideosWhereTheGridDoes)
{
    // The expected lines are English, so the string table has to be loaded before a list builds
    // its text.
    ASSERT_TRUE(StringTable::loadLanguage(QStringLiteral("en")));
    using V = GRVViewCode;
    struct Case
    {
        V view;
        List::ListMode mode;
        int photos, videos;
        // Null stands for a view that must show no such line.
        const char *line;
    };
    const Case cases[] = {
        {V::CameraRoll, {}, 5, 2, "5 Photos, 2 Videos"},
        {V::PhotoLibrary, {}, 3, 0, "3 Photos"},
        {V::OpenedAlbum, {}, 0, 4, "4 Videos"},
        {V::ImportFiles, List::ListMode::import(nullptr), 3, 0, nullptr},
        {V::PhotoJunkTrash, List::ListMode::photoJunk(nullptr), 3, 0, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.view));
        auto items = std::make_shared<GRVPhotoList>();
        for (int i = 0; i < c.photos; ++i)
            items->push_back(makeRecord(i));
        for (int i = 0; i < c.videos; ++i)
            items->push_back(makeRecord(100 + i, 1));
        auto list = makeList(items, c.view, c.mode);
        list->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
        const QLabel *line = list->findChild<QLabel *>(QStringLiteral("numberOfTitles"));
        if (!c.line) {
            // Either is fine for these views: the label may be missing or merely hidden.
            EXPECT_TRUE(!line || !line->isVisible());
            continue;
        }
        ASSERT_TRUE(line);
        EXPECT_TRUE(line->isVisible());
        EXPECT_EQ(line->text(), QString::fromLatin1(c.line));
        EXPECT_LE(line->geometry().bottom(), list->itemTableView()->geometry().top()) << "above the rows and their header";

        GRVPhotoCollectionViewController grid(source(), items, c.view, &page);
        // Label geometries are compared below, which only makes sense when both views have the
        // same size.
        grid.resize(list->size());
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
        EXPECT_EQ(line->text(), grid.titleLabel()->text());
        EXPECT_EQ(line->geometry(), grid.titleLabel()->geometry()) << "where the grid says it";
        EXPECT_EQ(line->palette().color(QPalette::WindowText), grid.titleLabel()->palette().color(QPalette::WindowText));
    }
}

TEST_F(PhotoListTest, CheckingTheLastRowSelectsAllAndUncheckingOneMakesItMixed)
{
    const GRVPhotoListPtr items = records(4);
    auto list = makeList(items);
    // Rows are ticked one at a time, so the header can turn to 1 only with the fourth. Clearing
    // row 2 afterwards has to give -1 and a count of 3, not an empty header.
    for (int row = 0; row < 4; ++row)
        list->checkBoxClicked(row);
    EXPECT_EQ(list->itemTableView()->selectionModel()->selectedRows().size(), 4);
    EXPECT_EQ(list->itemTableView()->headerCheckState(), 1);
    EXPECT_EQ(lastCount(), 4);

    list->checkBoxClicked(2);
    EXPECT_EQ(list->itemTableView()->headerCheckState(), -1);
    EXPECT_EQ(checkedCount(*items), 3);
    EXPECT_FALSE(R::isChecked(*(*items)[2]));
    // The record's own mark for the grid goes along with its check state, so unticking in the list
    // also hides it there.
    EXPECT_TRUE((*items)[2]->isHiddenSelectImage());
    EXPECT_EQ(lastCount(), 3);
}

TEST_F(PhotoListTest, SelectionChangeChecksTheRowsAndTellsTheStripInShownOrder)
{
    const GRVPhotoListPtr items = records(5);
    auto list = makeList(items);
    list->didClickTableColumn(PhotoTableModel::Name);   // descending: IMG_4 first
    // These are shown rows. Under the descending order 4, 3, 2, 1, 0, rows 0 and 3 are IMG_4 and
    // IMG_1; a list that took them as record indexes would report IMG_0 and IMG_3.
    list->itemTableView()->selectRowIndexes({0, 3}, false);

    const auto inserts = recorder.named(R::kInsertObjects);
    ASSERT_FALSE(inserts.empty());
    const QVariantMap info = inserts.back().userInfo;
    EXPECT_EQ(info.value(R::kViewPage).toString(), R::kTableViewPage);
    EXPECT_EQ(info.value(R::kAddType).toInt(), 3);
    EXPECT_EQ(names(info.value(R::kCurSelectArray).value<GRVPhotoList>()),
              QStringList({"IMG_00004.JPG", "IMG_00001.JPG"}));
    EXPECT_EQ(lastCount(), 2);
    EXPECT_EQ(checkedCount(*items), 2);
    EXPECT_EQ(list->itemTableView()->headerCheckState(), -1);
}

TEST_F(PhotoListTest, HeaderBoxAndMenuSelectEveryRow)
{
    const GRVPhotoListPtr items = records(6);
    auto list = makeList(items);
    // Goes through the header's two steps directly, without a mouse click: first the state of the
    // box, then the request to apply it to the rows.
    list->itemTableView()->changeHeaderCheckState(1);
    list->itemTableView()->doSelectAll();
    EXPECT_EQ(checkedCount(*items), 6);
    EXPECT_EQ(lastCount(), 6);

    list->menuDeselectAll();
    EXPECT_EQ(checkedCount(*items), 0);
    EXPECT_EQ(list->itemTableView()->headerCheckState(), 0);
    // A count of 0 has to be posted as well; otherwise the last figure would remain 6.
    EXPECT_EQ(lastCount(), 0);

    list->menuselectAll();
    EXPECT_EQ(checkedCount(*items), 6);
    EXPECT_TRUE(list->itemTableView()->selectionModel()->isRowSelected(5, {}));
    EXPECT_EQ(list->itemTableView()->headerCheckState(), 1);
    EXPECT_EQ(lastCount(), 6);
}

TEST_F(PhotoListTest, ImportModeKeepsThePathListAndPostsTheCheckedCount)
{
    const GRVPhotoListPtr items = records(3);
    auto paths = std::make_shared<QStringList>();
    std::unique_ptr<List> list(List::importList(items, paths, &page));
    EXPECT_TRUE(list->isImportTableView());
    // The very same list object has to be kept, since the caller reads the chosen paths through
    // its own pointer while the list changes them in place.
    EXPECT_EQ(list->importChangeAry(), paths);
    EXPECT_FALSE(list->itemTableView()->canSelect());

    list->checkBoxClicked(1);
    list->checkBoxClicked(2);
    EXPECT_EQ(*paths, QStringList({(*items)[1]->allPath(), (*items)[2]->allPath()}));
    EXPECT_EQ(lastCount(), 2);
    EXPECT_EQ(list->itemTableView()->headerCheckState(), -1);
    // In import mode a tick lives only in the record and the path list. No row gets selected and
    // nothing is sent to the strip.
    EXPECT_TRUE(list->itemTableView()->selectionModel()->selectedRows().isEmpty());
    EXPECT_TRUE(recorder.named(R::kInsertObjects).empty());

    list->checkBoxClicked(1);
    EXPECT_EQ(*paths, QStringList({(*items)[2]->allPath()}));
    EXPECT_EQ(lastCount(), 1);

    // The path of record 2 is already in the list at this point, so a size of 3 also shows that
    // selecting all does not add it a second time.
    list->setAllselectState(1);
    EXPECT_EQ(paths->size(), 3);
    EXPECT_EQ(lastCount(), 3);
    list->setAllselectState(0);
    EXPECT_TRUE(paths->isEmpty());
    EXPECT_EQ(lastCount(), 0);
    EXPECT_EQ(checkedCount(*items), 0);
}

TEST_F(PhotoListTest, ImportReloadSetsTheHeaderFromTheNewRows)
{
    auto first = records(2);
    (*first)[0]->setCheckState(1);
    std::unique_ptr<List> list(List::importList(first, nullptr, &page));
    // Without a path list from the caller, the controller makes one of its own.
    ASSERT_NE(list->importChangeAry(), nullptr);
    EXPECT_EQ(list->itemTableView()->headerCheckState(), -1);
    auto second = records(3);
    for (const auto &e : *second)
        e->setCheckState(1);
    // The new rows arrive already ticked, so the header must be worked out from them and not
    // carried over from the mixed state. No rows at all gives 0.
    list->reloadTableView(second);
    EXPECT_EQ(list->model()->rowCount(), 3);
    EXPECT_EQ(list->itemTableView()->headerCheckState(), 1);
    list->reloadTableView(std::make_shared<GRVPhotoList>());
    EXPECT_EQ(list->itemTableView()->headerCheckState(), 0);
}

TEST_F(PhotoListTest, PhotoJunkTotalIsRecomputedFromScratch)
{
    const GRVPhotoListPtr items = records(3);
    for (int i = 0; i < 3; ++i)
        (*items)[size_t(i)]->setPhotoSize(100 + 300 * i);   // 100, 400, 700
    FakeJunkResults results;
    // The first two figures belong to other scans and have to stay as they are in the total. The
    // third must be overwritten: adding to it would leave 999,999 too much in each step.
    results.sizes[GRVPhotoJunkScanResults::FilterPhotoScan] = 10'000;
    results.sizes[GRVPhotoJunkScanResults::PhotoCachesScan] = 5'000'000'000LL;   // past 32 bits
    results.sizes[GRVPhotoJunkScanResults::PhotoTrashScan] = 999'999;           // stale figure
    std::unique_ptr<List> list(List::photoJunkList(source(), items, &results));
    EXPECT_TRUE(list->isPhotoJunks());
    EXPECT_EQ(list->currentView(), GRVViewCode::PhotoJunkTrash);

    struct Step
    {
        std::function<void()> act;
        qint64 trash;
    };
    const qint64 base = 10'000 + 5'000'000'000LL;
    // The steps build on each other with sizes 100, 400 and 700: ticking 1 gives 400, ticking 2
    // gives 1100, unticking 1 leaves 700, and all three make 1200.
    const Step steps[] = {
        {[&] { list->checkBoxClicked(1); }, 400},
        {[&] { list->checkBoxClicked(2); }, 1100},
        {[&] { list->checkBoxClicked(1); }, 700},
        {[&] { list->setAllselectState(1); }, 1200},
        {[&] { list->menuDeselectAll(); }, 0},
        {[&] { list->menuselectAll(); }, 1200},
    };
    int i = 0;
    for (const Step &step : steps) {
        SCOPED_TRACE(i++);
        step.act();
        EXPECT_EQ(results.sizes[GRVPhotoJunkScanResults::PhotoTrashScan], step.trash);
        // The posted total adds the other two scans to the ticked photos; after the first step it
        // is 5,000,010,400, which a 32-bit value could not hold.
        EXPECT_EQ(lastSize(), base + step.trash);
    }
    // As with imports, ticking in a photo-junk list does not select table rows.
    EXPECT_TRUE(list->itemTableView()->selectionModel()->selectedRows().isEmpty());
}

TEST_F(PhotoListTest, PhotoJunkWithoutResultsStillChecks)
{
    const GRVPhotoListPtr items = records(2);
    std::unique_ptr<List> list(List::photoJunkList(source(), items, nullptr));
    list->checkBoxClicked(0);
    EXPECT_TRUE(R::isChecked(*(*items)[0]));
    // With nowhere to store the figure, no total is posted, but ticking still reaches the record.
    EXPECT_TRUE(recorder.named(QStringLiteral("Statistics_Size")).empty());
}

TEST_F(PhotoListTest, SortingSortsTheViewNeverTheSharedList)
{
    const GRVPhotoListPtr items = records(5);
    const QStringList original = names(*items);
    auto list = makeList(items);

    struct Case
    {
        int column;
        QStringList first;   // shown after one click; a second click reverses it
    };
    const Case cases[] = {
        {PhotoTableModel::Name, {"IMG_00004.JPG", "IMG_00003.JPG", "IMG_00002.JPG", "IMG_00001.JPG", "IMG_00000.JPG"}},
        // dates 0, 7, 14, 21, 28 mod 5 -> 0, 2, 4, 1, 3 (thousands)
        {PhotoTableModel::Time, {"IMG_00002.JPG", "IMG_00004.JPG", "IMG_00001.JPG", "IMG_00003.JPG", "IMG_00000.JPG"}},
        // sizes 1, 4, 2, 5, 3 (hundreds)
        {PhotoTableModel::Size, {"IMG_00003.JPG", "IMG_00001.JPG", "IMG_00004.JPG", "IMG_00002.JPG", "IMG_00000.JPG"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        // Each column starts descending on its first click, even though the column before it was
        // left ascending.
        list->didClickTableColumn(c.column);
        EXPECT_EQ(shownNames(*list), c.first);
        list->didClickTableColumn(c.column);
        QStringList reversed = c.first;
        std::reverse(reversed.begin(), reversed.end());
        EXPECT_EQ(shownNames(*list), reversed);
        // The records are shared with other views, so sorting may reorder only the proxy on top of
        // them.
        EXPECT_EQ(names(*items), original);
    }
    const QStringList before = shownNames(*list);
    // The image and check columns do not sort; the order left by the last size click has to stay.
    for (int column : {int(PhotoTableModel::Image), int(PhotoTableModel::CheckCol)}) {
        list->didClickTableColumn(column);
        EXPECT_EQ(shownNames(*list), before);
    }
}

// Sizes the database lacks come from the device: the list asks for them on a worker, shows and
// sorts by them when they arrive, and never asks the device from the GUI thread.
TEST_F(PhotoListTest, SizesFromTheDeviceAreAskedOffTheGuiThread)
{
    auto items = std::make_shared<GRVPhotoList>();
    const auto lookup = std::make_shared<GRVDeviceLookup>(files);
    const int sizes[] = {300, 100, 200};
    for (int i = 0; i < 3; ++i) {
        GRVPhotoEntityPtr e = makeRecord(i);
        // The fake's file length serves as the size, and the key has to be built as folder, slash
        // and name for the lookup to find it. Lengths 300, 100 and 200 give the descending order
        // 0, 2, 1.
        files->files.insert(e->photoPath() + QLatin1Char('/') + e->photoName(), QByteArray(sizes[i], 'x'));
        e->setPhotoSizeLookup(lookup);
        items->push_back(e);
    }
    auto list = makeList(items);
    list->show();
    const QSortFilterProxyModel *shown = list->sortModel();
    const auto sizeTexts = [&] {
        QStringList texts;
        for (int row = 0; row < shown->rowCount(); ++row)
            texts << shown->index(row, PhotoTableModel::Size).data().toString();
        return texts;
    };
    // Reads the cells once before sorting, so the sort is requested while sizes may still be on
    // their way and has to be brought up to date when they arrive.
    sizeTexts();   // the cells as painted
    list->didClickTableColumn(PhotoTableModel::Size);

    const QStringList bySize{"IMG_00000.JPG", "IMG_00002.JPG", "IMG_00001.JPG"};
    // The long limit is only a ceiling for slow machines; the wait ends as soon as the order is
    // right.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownNames(*list) == bySize; }, 60000))
        << shownNames(*list).join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(sizeTexts(), (QStringList{MyHelper::getFileSizeString(300, 2), MyHelper::getFileSizeString(200, 2),
                                        MyHelper::getFileSizeString(100, 2)}));
    EXPECT_EQ(files->guiThreadCalls(), 0);
}

// The photo-junk figure sums the ticked photos' sizes: one the database did not give is asked
// of the device on a worker, never on the GUI thread, and the figure follows when it is in.
TEST_F(PhotoListTest, PhotoJunkSizesFromTheDeviceAreSummedOffTheGuiThread)
{
    auto items = std::make_shared<GRVPhotoList>();
    const auto lookup = std::make_shared<GRVDeviceLookup>(files);
    for (int i = 0; i < 3; ++i) {
        GRVPhotoEntityPtr e = makeRecord(i);
        files->files.insert(e->photoPath() + QLatin1Char('/') + e->photoName(), QByteArray(100 * (i + 1), 'x'));
        // Only the middle record lacks a size. The ticked photos add up to 100 + 200 + 300 = 600,
        // and 400 is all that is known until the device answers.
        if (i == 1)
            e->setPhotoSizeLookup(lookup);   // 200 bytes, on the device only
        else
            e->setPhotoSize(100 * (i + 1));
        items->push_back(e);
    }
    FakeJunkResults results;
    std::unique_ptr<List> list(List::photoJunkList(source(), items, &results));
    list->checkBoxClicked(0);
    EXPECT_EQ(results.sizes[GRVPhotoJunkScanResults::PhotoTrashScan], 100);
    list->checkBoxClicked(1);
    // The figure is not checked right after these ticks, because the 200 bytes may or may not have
    // arrived by then.
    list->checkBoxClicked(2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return results.sizes[GRVPhotoJunkScanResults::PhotoTrashScan] == 600; }, 60000))
        << results.sizes[GRVPhotoJunkScanResults::PhotoTrashScan];
    EXPECT_EQ(lastSize(), 600);
    // Shows that the device really was asked; without it, zero calls on the GUI thread would also
    // hold if no size had been looked up.
    EXPECT_GT(files->calls(), 0);
    EXPECT_EQ(files->guiThreadCalls(), 0);
}

TEST_F(PhotoListTest, ExportAfterSortingTakesTheTickedPhotos)
{
    const GRVPhotoListPtr items = records(5);
    auto list = makeList(items);
    list->checkBoxClicked(0);   // IMG_00000 (row 0 unsorted)
    list->checkBoxClicked(3);   // IMG_00003
    list->didClickTableColumn(PhotoTableModel::Size);
    list->didClickTableColumn(PhotoTableModel::Name);
    // The ticks were made on unsorted rows 0 and 3. After two sorts the same photos must still be
    // chosen, now listed in the shown order, with names descending.
    EXPECT_EQ(names(list->selectedItems()), QStringList({"IMG_00003.JPG", "IMG_00000.JPG"}));
    EXPECT_EQ(checkedCount(*items), 2);
    list->menuExport();
    EXPECT_EQ(page.calls, QStringList{"exportToMac"});
}

TEST_F(PhotoListTest, MenusFollowTheViewCode)
{
    struct Case
    {
        GRVViewCode view;
        QStringList calls;   // refresh, export, delete
        bool deleteShown;
        bool refreshShown;
    };
    // The expected calls are in the order refresh, export, delete. Conversion lists call the
    // page's reloadData, a different method from relodData, and ignore delete. The photo stream
    // shows its refresh item, yet the page gets no call.
    const Case cases[] = {
        {GRVViewCode::CameraRoll, {"relodData", "exportToMac", "deleted"}, true, true},
        {GRVViewCode::PhotoLibrary, {"relodData", "exportToMac", "deleted"}, true, true},
        {GRVViewCode::OpenedAlbum, {"relodData", "exportToMac", "deleted"}, true, true},
        {GRVViewCode::Burst, {"relodData", "exportToMac", "deleted"}, true, true},
        {GRVViewCode::ConvertAlbum, {"reloadData", "convertToMac"}, false, true},
        {GRVViewCode::PhotoStream, {}, false, true},
        {GRVViewCode::ImportFiles, {}, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.view));
        // The page is shared by all cases, so calls from the previous one have to be cleared.
        page.calls.clear();
        auto list = makeList(records(2), c.view);
        list->menuRefresh();
        list->menuExport();
        list->deleteMenu();
        EXPECT_EQ(page.calls, c.calls);
        // The items are found by object name, so renaming them in the menu would break this
        // lookup.
        EXPECT_EQ(list->contextMenu()->findChild<QAction *>("deleteMenuItem")->isVisible(), c.deleteShown);
        EXPECT_EQ(list->contextMenu()->findChild<QAction *>("refreshMenuItem")->isVisible(), c.refreshShown);
    }
}

TEST_F(PhotoListTest, StripRemovalDeselectsTheRow)
{
    const GRVPhotoListPtr items = records(3);
    auto list = makeList(items);
    for (const auto &e : *items)
        e->setCheckState(1);
    // The ticks were set on the records behind the table's back; this call has to bring both the
    // selection and the header in line with them.
    list->setTableViewHeaderState();
    EXPECT_EQ(list->itemTableView()->selectionModel()->selectedRows().size(), 3);
    // The order matters: the record is unticked first, as when it is removed from the strip, and
    // the list is then told to follow the record's new state.
    R::setChecked(*(*items)[1], false);
    list->changeTableViewCheckState((*items)[1]);
    EXPECT_EQ(list->itemTableView()->headerCheckState(), -1);
    EXPECT_EQ(names(list->selectedItems()), QStringList({"IMG_00000.JPG", "IMG_00002.JPG"}));
}

TEST_F(PhotoListTest, VisibleRowsLoadThumbnailsAndRepaintOnlyTheirRow)
{
    // Any path gets a picture, so the 200 records need no files of their own.
    files->serveAnyPath = true;
    auto list = makeList(records(200));
    list->show();
    QSignalSpy changed(list->model(), &QAbstractItemModel::dataChanged);
    const QModelIndex first = list->model()->index(0, PhotoTableModel::Image);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !first.data(Qt::DecorationRole).value<QPixmap>().isNull(); }, 60000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->loader()->pendingCount() == 0; }, 60000));
    // Each change has to cover a single cell of the image column; a wider range would repaint rows
    // whose picture did not change.
    for (const QList<QVariant> &args : changed) {
        const QModelIndex from = args.at(0).toModelIndex(), to = args.at(1).toModelIndex();
        EXPECT_EQ(from, to);
        EXPECT_EQ(from.column(), PhotoTableModel::Image);
    }
    // Only rows in sight were read, never on the GUI thread.
    EXPECT_GT(files->reads(), 0);
    // A window 500 pixels high shows only a small part of the 200 rows, so far fewer reads than
    // rows are expected.
    EXPECT_LT(files->reads(), 40);
    EXPECT_LE(files->peakConcurrentReads(), ThumbnailLoader::kListWidth);
    EXPECT_EQ(files->guiThreadCalls(), 0);
    EXPECT_TRUE(list->model()->index(199, PhotoTableModel::Image).data(Qt::DecorationRole).value<QPixmap>().isNull());
}

TEST_F(PhotoListTest, AnEmptyRangeCancelsWaitingLoadsAndLoadsNothing)
{
    files->serveAnyPath = true;
    // With the gate closed, reads that have started cannot finish. This keeps the loader full and
    // the other requests waiting, so the cancel can be observed.
    files->closeGate();
    auto list = makeList(records(50));
    list->loadingThumbnilImage({}, {0, 30});
    ASSERT_TRUE(QTest::qWaitFor([&] { return files->readsInProgress() == ThumbnailLoader::kListWidth; }, 60000));
    EXPECT_GT(list->loader()->pendingCount(), ThumbnailLoader::kListWidth);
    // The second range is the one now wanted. As it is empty, waiting requests from the 30 rows
    // are dropped, while reads already started cannot be taken back.
    list->loadingThumbnilImage({0, 30}, {});
    // Only the reads already under way are left.
    EXPECT_EQ(list->loader()->pendingCount(), ThumbnailLoader::kListWidth);
    // Lets the blocked reads finish before the list and its loader go away at the end of the test.
    files->openGate();
}

TEST_F(PhotoListTest, MouseOnTheBoxChecksAndOnTheRowSelects)
{
    const GRVPhotoListPtr items = records(4);
    auto list = makeList(items);
    list->show();
    GRVCustomHeaderTableView *t = list->itemTableView();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, checkBoxCentre(*list, 1));
    EXPECT_TRUE(R::isChecked(*(*items)[1]));
    EXPECT_TRUE(t->selectionModel()->isRowSelected(1, {}));

    const QRect name = t->visualRect(t->model()->index(3, PhotoTableModel::Name));
    // A click on the row itself replaces the selection: row 1, ticked through its box, is dropped
    // and only row 3 is left, so the count is 1 and not 2.
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, name.center());
    EXPECT_EQ(names(list->selectedItems()), QStringList{"IMG_00003.JPG"});
    EXPECT_EQ(lastCount(), 1);

    // Row 3 was ticked by the row click, so its box now unticks it and nothing stays chosen.
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, checkBoxCentre(*list, 3));
    EXPECT_TRUE(list->selectedItems().empty());
    EXPECT_EQ(t->headerCheckState(), 0);
}

TEST_F(PhotoListTest, OnlyTheSortedColumnShowsItsArrow)
{
    auto list = makeList(records(4));
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    GRVCustomHeaderTableView *t = list->itemTableView();
    QHeaderView *header = t->horizontalHeader();
    auto arrows = [&] {
        QList<int> shown;
        for (int column = 0; column < PhotoTableModel::ColumnCount; ++column)
            if (GRVCustomHeaderCell *cell = t->headerCell(column); cell && cell->isShowTriangle())
                shown << column;
        return shown;
    };
    // The rows have an order from the start, but no arrow may appear until the user sorts.
    EXPECT_TRUE(arrows().isEmpty()) << "nothing is sorted yet";
    auto clickHeader = [&](int column) {
        // Aims at the middle of the section in the header's own coordinates, which are then mapped
        // to the list.
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
        // The click goes to the window rather than to the header widget, so it lands on whatever
        // lies on top at that point, as a real click would.
        QTest::mouseClick(list->windowHandle(), Qt::LeftButton, {}, header->viewport()->mapTo(list.get(), at));
    };
    for (const int column : {int(PhotoTableModel::Name), int(PhotoTableModel::Size), int(PhotoTableModel::Time)}) {
        SCOPED_TRACE(column);
        clickHeader(column);
        EXPECT_EQ(arrows(), QList<int>{column});
    }
    clickHeader(PhotoTableModel::Image);   // does not sort: the arrow stays where the order comes from
    EXPECT_EQ(arrows(), QList<int>{PhotoTableModel::Time});
}

} // namespace
