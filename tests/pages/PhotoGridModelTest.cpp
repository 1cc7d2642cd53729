/*
 * Checks the arithmetic and the models behind the photo grid and the quick list, mostly without
 * showing a window. Plain functions are called with numbers for scrolling, paging and cell
 * positions, while the grid model is loaded page by page to see that check marks do not depend on
 * what has been loaded. The quick list is tested for keeping a record only once.
 */
#include "PagesTestSupport.h"

#include <GRVBlankDraggableCollectionView.h>
#include <GRVPhotoCollectionViewController.h>
#include <GRVSplitCollectionViewController.h>
#include <PhotoGridModel.h>
#include <QuickListModel.h>
#include <StringTable.h>

#include <gtest/gtest.h>

using namespace pagestest;

TEST(VisibleRangeTest, FollowsTheFirstCellsHeight)
{
    // In the first case 340 / 170 skips two rows of five, so the range starts at 10, and three
    // rows are at least partly in view, giving 15. With 12 items only 2 remain after index 10. A
    // cell height or total of zero gives an empty range.
    const struct
    {
        int y, H, h, column, total;
        GRVVisibleRange expected;
    } cases[] = {
        {340, 500, 170, 5, 1000, {10, 15}},
        {340, 500, 170, 5, 12, {10, 2}},
        {0, 500, 170, 5, 1000, {0, 15}},
        {0, 500, 170, 5, 3, {0, 3}},
        {170, 170, 170, 10, 1000, {10, 20}},
        {340, 500, 0, 5, 1000, {0, 0}},
        {340, 500, 170, 5, 0, {0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "y " << c.y << " H " << c.H << " total " << c.total);
        const GRVVisibleRange r = GRVBlankDraggableCollectionView::rangeIndexAtVisibleRect(c.y, c.H, c.h, c.column, c.total);
        EXPECT_EQ(r.location, c.expected.location);
        EXPECT_EQ(r.length, c.expected.length);
    }
}

TEST(PagingTest, TriggerNearTheEndButNeverAtTheTop)
{
    EXPECT_FALSE(GRVPhotoCollectionViewController::shouldLoadNextPage(0, 500, 500));
    EXPECT_FALSE(GRVPhotoCollectionViewController::shouldLoadNextPage(0, 4080, 500));
    // With content 4080 high and a view of 500, the scroll offset ends at 3580. One pixel short of
    // that already loads the next page, three pixels short does not.
    EXPECT_FALSE(GRVPhotoCollectionViewController::shouldLoadNextPage(3577, 4080, 500));
    EXPECT_TRUE(GRVPhotoCollectionViewController::shouldLoadNextPage(3579, 4080, 500));
    EXPECT_TRUE(GRVPhotoCollectionViewController::shouldLoadNextPage(3580, 4080, 500));
}

TEST(PagingTest, PagesOf120)
{
    PhotoGridModel model;
    model.setItems(makeRecords(250));
    std::vector<int> pages;
    int before = model.rowCount();
    // The loop relies on loadItem returning false once nothing is left; 250 records give pages of
    // 120, 120 and 10.
    while (model.loadItem()) {
        pages.push_back(model.rowCount() - before);
        before = model.rowCount();
    }
    EXPECT_EQ(pages, (std::vector<int>{120, 120, 10}));
    EXPECT_EQ(model.currentIndex(), 250);
    EXPECT_FALSE(model.canFetchMore({}));
}

TEST(PagingTest, ChecksSurvivePagingAndSelectAll)
{
    PhotoGridModel model;
    model.setItems(makeRecords(250));
    model.loadItem();
    model.setChecked(3, true);
    // Index 119 is the last row of the first page, where an error at the page boundary would show.
    model.setChecked(119, true);
    model.loadItem();
    model.loadItem();
    EXPECT_EQ(model.checkedIndexes(), (QList<int>{3, 119}));
    // The state is -1 for a mix, 1 for all checked and 0 for none. An empty model reports 1, as
    // the end of this test shows.
    EXPECT_EQ(model.selectAllState(), -1);

    const GRVPhotoList added = model.checkAll();
    EXPECT_EQ(added.size(), 248u);   // the two already checked are not added again
    EXPECT_EQ(model.checkedCount(), 250);
    EXPECT_EQ(model.selectAllState(), 1);
    // Records beyond the pages shown are checked too: what is exported is what was chosen.
    PhotoGridModel fresh;
    // The new model has loaded no page itself, yet counts 250: the check marks live in the shared
    // records, not in the model.
    fresh.setItems(model.itemArray());
    EXPECT_EQ(fresh.checkedCount(), 250);
    EXPECT_EQ(model.uncheckAll().size(), 250u);
    EXPECT_EQ(model.selectAllState(), 0);
    PhotoGridModel empty;
    EXPECT_EQ(empty.selectAllState(), 1);
}

TEST(PagingTest, BadgesComeFromThePhotoType)
{
    const QStringList expected = {QString(), QString(), QStringLiteral("Videos"), QStringLiteral("panoramic"),
                                  QStringLiteral("Bursts"), QStringLiteral("TIme_Lampes"), QStringLiteral("Slo_mo"),
                                  QString()};
    // The position in the list is the photo type. The badge names are compared exactly, unusual
    // spelling included.
    for (int type = 0; type < expected.size(); ++type)
        EXPECT_EQ(PhotoGridModel::badgeName(type), expected[type]) << type;
}

TEST(TitleTest, CountsPhotosAndVideos)
{
    ASSERT_TRUE(StringTable::loadLanguage(QStringLiteral("en")));
    auto list = [](int photos, int videos) {
        GRVPhotoList l;
        for (int i = 0; i < photos; ++i)
            l.push_back(makeRecord(i));
        for (int i = 0; i < videos; ++i)
            l.push_back(makeRecord(1000 + i, 1));
        return l;
    };
    EXPECT_EQ(PhotoGridModel::titleText(list(0, 0)), QString());
    EXPECT_EQ(PhotoGridModel::titleText(list(3, 0)), QStringLiteral("3 Photos"));
    EXPECT_EQ(PhotoGridModel::titleText(list(0, 2)), QStringLiteral("2 Videos"));
    EXPECT_EQ(PhotoGridModel::titleText(list(5, 2)), QStringLiteral("5 Photos, 2 Videos"));
}

TEST(QuickListTest, CellIndexFromItsFrame)
{
    // The frame starts at x = 320 and y = 160, so with 80-pixel cells in rows of ten it is column
    // 4 of row 2: 2 * 10 + 4 = 24. A frame without size gives -1.
    EXPECT_EQ(GRVSplitCollectionViewController::indexOfCell(QRect(4 * 80, 2 * 80, 80, 80)), 24);
    EXPECT_EQ(GRVSplitCollectionViewController::indexOfCell(QRect(0, 0, 80, 80)), 0);
    EXPECT_EQ(GRVSplitCollectionViewController::indexOfCell(QRect(9 * 80, 0, 80, 80)), 9);
    EXPECT_EQ(GRVSplitCollectionViewController::indexOfCell(QRect(0, 0, 0, 0)), -1);
}

TEST(QuickListTest, HoldsARecordOnce)
{
    QuickListModel model;
    const GRVPhotoListPtr r = makeRecords(4);
    model.insertAtFront({(*r)[0], (*r)[1]});
    // Record 2 is given twice but kept once, and record 0 moves up from its old place, leaving 2,
    // 0, 1. Removing record 3, which is not held, changes nothing.
    model.insertAtFront({(*r)[2], (*r)[0], (*r)[2]});
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.entityAt(0), (*r)[2]);
    EXPECT_EQ(model.entityAt(1), (*r)[0]);
    EXPECT_EQ(model.entityAt(2), (*r)[1]);
    model.remove({(*r)[0], (*r)[3]});
    EXPECT_EQ(model.rowCount(), 2);
    model.replace({(*r)[3], (*r)[3]});
    EXPECT_EQ(model.rowCount(), 1);
}
