// Views and helpers no page uses yet, kept working for the pages that will.
#include "PagesTestSupport.h"

#include <GRVBoundsChangePlan.h>
#include <GRVDraggingView.h>
#include <GRVFullPhotoView.h>
#include <GRVNewDraggableCollectionView.h>
#include <GRVPictureView.h>
#include <ThumbnailFileCache.h>

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace pagestest;

// The name is forty lowercase hex digits plus .jpg, so neither the slashes nor the dots of
// "DCIM/../x.JPG" can reach the file system. Changing the serial or the last number alone has to
// give another name, or one picture would be served for another.
TEST(ThumbnailFileCacheTest, FilesNamedByTheirIdentityRoundTrip)
{
    QTemporaryDir dir;
    const ThumbnailFileCache cache(dir.filePath(QStringLiteral("imageCatch")));
    const QString name = ThumbnailFileCache::fileName(QStringLiteral("SERIAL"), QStringLiteral("DCIM/../x.JPG"), 10);
    EXPECT_TRUE(name.contains(QRegularExpression(QStringLiteral("^[0-9a-f]{40}\\.jpg$"))));
    EXPECT_NE(name, ThumbnailFileCache::fileName(QStringLiteral("SERIAL"), QStringLiteral("DCIM/../x.JPG"), 11));
    EXPECT_NE(name, ThumbnailFileCache::fileName(QStringLiteral("OTHER"), QStringLiteral("DCIM/../x.JPG"), 10));
    // Nothing is stored yet, so the load comes back empty. The test makes only the temporary
    // parent folder; imageCatch is left to the cache.
    EXPECT_FALSE(cache.load(QStringLiteral("SERIAL"), QStringLiteral("a.JPG"), 3));
    const QByteArray jpeg = smallPicture();
    ASSERT_TRUE(cache.store(QStringLiteral("SERIAL"), QStringLiteral("a.JPG"), 3, jpeg));
    EXPECT_EQ(cache.load(QStringLiteral("SERIAL"), QStringLiteral("a.JPG"), 3), jpeg);
    EXPECT_EQ(QFileInfo(cache.filePath(QStringLiteral("SERIAL"), QStringLiteral("a.JPG"), 3)).path(),
              dir.filePath(QStringLiteral("imageCatch")));
}

// Ranges are a start and a length. At 1700 the first row is 10, and the load covers items 50 to
// 74, which fits five items to a row; the released stretches, 30 to 45 and 75 to 95, lie on either
// side of it and never overlap it.
TEST(BoundsChangePlanTest, LoadsAndReleasesByRows)
{
    const auto top = GRVBoundsChangePlan::make(0, 10000, 500, 1000, 120);
    EXPECT_EQ(top.load, (GRVVisibleRange{0, 20}));
    EXPECT_FALSE(top.loadNextPage);
    EXPECT_EQ(top.release, (QList<GRVVisibleRange>{{25, 21}}));
    const auto middle = GRVBoundsChangePlan::make(1700, 10000, 500, 1000, 120);
    EXPECT_EQ(middle.row, 10);
    EXPECT_EQ(middle.load, (GRVVisibleRange{50, 25}));
    EXPECT_EQ(middle.release, (QList<GRVVisibleRange>{{30, 16}, {75, 21}}));
    // 9495 plus 500 is 9995, which already counts as the end although it is 5 short of 10000.
    const auto end = GRVBoundsChangePlan::make(9495, 10000, 500, 1000, 1000);
    EXPECT_TRUE(end.loadNextPage);
    EXPECT_EQ(end.load.end(), 1000);
}

// Cells are numbered from 1, and -1 means no cell: the gap at x 130 or the margin at x 10. The
// cell below number 1 is 8, so a row holds seven.
TEST(NewDraggableCollectionViewTest, CellNumbersAndGaps)
{
    EXPECT_EQ(GRVNewDraggableCollectionView::cellNumberAt(QPoint(60, 60)), 1);
    EXPECT_EQ(GRVNewDraggableCollectionView::cellNumberAt(QPoint(130, 60)), -1);   // the gap between two cells
    EXPECT_EQ(GRVNewDraggableCollectionView::cellNumberAt(QPoint(150, 60)), 2);
    EXPECT_EQ(GRVNewDraggableCollectionView::cellNumberAt(QPoint(60, 150)), 8);
    EXPECT_EQ(GRVNewDraggableCollectionView::cellNumberAt(QPoint(10, 60)), -1);
}

TEST(PictureViewsTest, TileDrawsCentredAndFollowsItsNotices)
{
    // The picture's centre lands on (52, 52): 22 + 60 / 2 and 32 + 40 / 2.
    EXPECT_EQ(GRVPictureView::pictureOrigin(QSize(60, 40)), QPoint(22, 32));
    GRVPictureView tile(makeRecord(1, 1));
    tile.setMark(QStringLiteral("tile-1"));
    NotificationCenter &nc = NotificationCenter::defaultCenter();
    // Neither a notice for another tile's mark nor one without a mark may press this tile.
    nc.postNotification(QStringLiteral("All_Select_Photo"), {}, {{QStringLiteral("Which"), QStringLiteral("tile-2")}});
    nc.postNotification(QStringLiteral("All_Select_Photo"));
    EXPECT_FALSE(tile.isDown());
    nc.postNotification(QStringLiteral("All_Select_Photo"), {}, {{QStringLiteral("Which"), QStringLiteral("tile-1")}});
    EXPECT_TRUE(tile.isDown());
    nc.postNotification(QStringLiteral("Click_View"), {}, {{QStringLiteral("Which"), QStringLiteral("tile-1")}});
    EXPECT_FALSE(tile.isDown());
    QTest::mouseClick(&tile, Qt::LeftButton);
    EXPECT_TRUE(tile.isDown());
}

TEST(PictureViewsTest, DragViewsMoveOnRelease)
{
    // The drag covers (20, 15), the distance that each view able to move adds to its offset.
    auto drag = [](GRVDraggingView &view) {
        QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseMove(&view, QPoint(30, 25));
        QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(30, 25));
    };
    QPixmap small(60, 40);
    GRVDraggingView centred(QRect(0, 0, 200, 100), small);
    // Centring gives (200 - 60) / 2 = 70 and (100 - 40) / 2 = 30; the drag then makes it (90, 45).
    EXPECT_EQ(centred.offset(), QPoint(70, 30));
    drag(centred);
    EXPECT_EQ(centred.offset(), QPoint(90, 45));

    // The 1000 pixel wide picture stays put under the same drag that moves the 1200 pixel wide
    // one.
    GRVFullPhotoView notLarge{QPixmap(1000, 700)};
    drag(notLarge);
    EXPECT_EQ(notLarge.offset(), QPoint(0, 0));
    GRVFullPhotoView large{QPixmap(1200, 700)};
    drag(large);
    EXPECT_EQ(large.offset(), QPoint(20, 15));
}
