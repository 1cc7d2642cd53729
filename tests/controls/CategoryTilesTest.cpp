/*
 * Checks the album category tiles and the row that holds them: the geometry of badge and shadow,
 * which frame picture goes with which photo count, and how tiles rise and sink as the pointer
 * crosses the row. Pointer moves are sent to the window; the row works out which tile and name
 * button they concern, and a tile then travels between its original and its moved point. A test
 * has to let that travel finish before it checks a resting position. The pointer is shared by all
 * tests, so each one starts by parking it outside the row.
 */
#include "ControlTestSupport.h"
#include "GRVBackGroundView.h"
#include "GRVCameraRollBtn.h"
#include "GRVMyAlbumsBtn.h"
#include "GRVPhotoLibraryBtn.h"
#include "GRVPhotoStreamBtn.h"
#include "GRVTrackingBackView.h"
#include "NotificationCenter.h"

#include <QSignalSpy>

namespace {

using Category = GRVBackGroundView::Category;

// Stands in for the page's album name button.
class FakeNameButton : public QWidget
{
    Q_OBJECT

public:
    // Kept in order of arrival, so the last entry tells the button's present state.
    QStringList calls;
    // Invokable by name through the meta-object, so this class can take the real button's place
    // without being related to it.
    Q_INVOKABLE void enteredBtn() { calls.append(QStringLiteral("entered")); }
    Q_INVOKABLE void exitBtn() { calls.append(QStringLiteral("exit")); }
};

TEST(CategoryTileGeometry, BadgeCountIsCentredInItsFrame)
{
    // "12345" at 7 pixels a character: centred on x 119, the middle of 73..165.
    const QRectF text = GRVCategoryTile::badgeTextRect(QSizeF(35, 15), QRectF(GRVCategoryTile::kCountFrame));
    // The frame runs from 73 to 165, and (73 + 165) / 2 is 119.
    EXPECT_DOUBLE_EQ(text.center().x(), 119);
    EXPECT_DOUBLE_EQ(text.center().y(), 32);
    // The shadow loses 10 pixels on each side: x goes from 30 to 40 and the width from 170 to 150,
    // while y and height stay. An empty rectangle must not end up with a negative width.
    EXPECT_EQ(GRVCategoryTile::narrowedShadow(QRect(30, 180, 170, 16)), QRect(40, 180, 150, 16));
    EXPECT_EQ(GRVCategoryTile::narrowedShadow(QRect()), QRect()) << "no shadow, no rectangle";
}

// Camera roll and photo stream show a default frame and do not react while they hold no photos;
// the other two look and behave the same with or without any. Each tile is checked fresh first,
// then again with a count of 3.
TEST(CategoryTileGeometry, PerTileTable)
{
    struct Case
    {
        std::unique_ptr<GRVCategoryTile> tile;
        const char *framed;
        const char *empty;
        bool reactsEmpty;
    };
    Case cases[] = {
        {std::make_unique<GRVCameraRollBtn>(), "camera-roll-album", "default_album", false},
        {std::make_unique<GRVPhotoStreamBtn>(), "photo-stream-album", "default_album", false},
        {std::make_unique<GRVPhotoLibraryBtn>(), "photo-library-album", "photo-library-album", true},
        {std::make_unique<GRVMyAlbumsBtn>(), "albums", "albums", true},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.framed);
        EXPECT_EQ(c.tile->framePictureName(), QLatin1String(c.empty));
        EXPECT_EQ(c.tile->reacts(), c.reactsEmpty);
        c.tile->setPhotoCounts(3);
        EXPECT_EQ(c.tile->framePictureName(), QLatin1String(c.framed));
        EXPECT_TRUE(c.tile->reacts());
    }
}

class CategoryTiles : public ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        // Tiles without photos look this picture up by name. Its identity is compared later, so it
        // is put in place before the row is made.
        ImageStore::shared().insert(QStringLiteral("default_image"), solidPixmap({140, 140}, Qt::gray));
        window->resize(1000, 400);
        row = new GRVBackGroundView(window.get());
        // The row sits at the window's origin, so its coordinates serve unchanged as window
        // coordinates in moveTo.
        row->setGeometry(QRect(QPoint(0, 0), GRVBackGroundView::preferredSize()));
        for (int c = 0; c < GRVBackGroundView::CategoryCount; ++c) {
            names[c] = new FakeNameButton;
            row->setNameButton(Category(c), names[c]);
        }
        show();
        // Start with the pointer away from every tile (tests share one pointer).
        moveTo(outsideRow() + QPoint(1, 1));
        // Two different points are used, so at least one of the moves really changes the position,
        // wherever the previous test left the pointer.
        moveTo(outsideRow());
    }

    GRVCategoryTile *tile(Category c) const { return row->tile(c); }
    static QPoint over(Category c) { return GRVBackGroundView::tileRect(c).center(); }
    // Inside the row, between the camera-roll and photo-library areas.
    static QPoint betweenTiles() { return {GRVBackGroundView::tileRect(Category::CameraRoll).right() + 20, 100}; }
    static QPoint outsideRow() { return {500, GRVBackGroundView::preferredSize().height() + 50}; }
    void moveTo(QPoint p) { QTest::mouseMove(window.get(), p); }
    static void waitForMove(GRVCategoryTile *t)
    {
        // A tile at rest sends no moveFinished, so waiting for it would run into the timeout.
        if (!t->isMoving())
            return;
        QSignalSpy spy(t, &GRVCategoryTile::moveFinished);
        ASSERT_TRUE(spy.wait(60000));
    }
    // Requires the tile to be at rest, so a tile that merely passes the point does not count as
    // up.
    static bool isUp(GRVCategoryTile *t) { return !t->isMoving() && t->pos() == t->movedPoint(); }
    static bool isDown(GRVCategoryTile *t) { return !t->isMoving() && t->pos() == t->originalPoint(); }

    GRVBackGroundView *row = nullptr;
    FakeNameButton *names[GRVBackGroundView::CategoryCount] = {};
};

TEST_F(CategoryTiles, EmptyCameraRollShowsTheDefaultsNeitherRisesNorActs)
{
    GRVCategoryTile *roll = tile(Category::CameraRoll);
    // A photo given together with a count of 0 is not used: the default picture is expected in
    // spite of the red one.
    roll->getImageAndCounts(solidPixmap({140, 140}, Qt::red), 0);
    QSignalSpy clicked(roll, &QAbstractButton::clicked);
    // Paints the tile at once, without waiting for a paint event.
    roll->grab();
    // Equal cache keys mean the same pixmap, which is stricter than equal pixels.
    EXPECT_EQ(roll->bgPhotoImage().cacheKey(), ImageStore::shared().named(QStringLiteral("default_image")).cacheKey());
    EXPECT_EQ(roll->framePictureName(), QStringLiteral("default_album"));

    moveTo(over(Category::CameraRoll));
    // The pointer is noted as inside even though the tile does not react to it.
    EXPECT_TRUE(roll->isEntered());
    EXPECT_FALSE(roll->currentState());
    EXPECT_FALSE(roll->isMoving());
    QTest::mousePress(roll, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseRelease(roll, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(clicked.count(), 0);

    // A count raised later keeps the default photo until a photo is given.
    roll->setPhotoCounts(4);
    roll->grab();
    EXPECT_EQ(roll->bgPhotoImage().cacheKey(), ImageStore::shared().named(QStringLiteral("default_image")).cacheKey());
}

TEST_F(CategoryTiles, EmptyPhotoLibraryRisesAndActsOnThePress)
{
    GRVCategoryTile *library = tile(Category::PhotoLibrary);
    QSignalSpy clicked(library, &QAbstractButton::clicked);
    moveTo(over(Category::PhotoLibrary));
    EXPECT_TRUE(library->currentState());
    waitForMove(library);
    EXPECT_TRUE(isUp(library));
    // A raised tile rests 15 pixels above its place in the row.
    EXPECT_EQ(library->pos(), GRVBackGroundView::tileRect(Category::PhotoLibrary).topLeft() - QPoint(0, 15));
    EXPECT_EQ(library->yingImageView()->geometry(), library->shadowScaledRect());

    QTest::mousePress(library, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(clicked.count(), 1) << "acts before the release";
    // Let go far outside the tile; the action has already happened on the press, so the count
    // stays at 1.
    QTest::mouseRelease(library, Qt::LeftButton, {}, QPoint(500, 500));
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(CategoryTiles, MovingStraightToTheNextTileSwapsThemInOneMove)
{
    // The camera roll would not rise without photos.
    for (int c = 0; c < GRVBackGroundView::CategoryCount; ++c)
        tile(Category(c))->setPhotoCounts(5);
    moveTo(over(Category::CameraRoll));
    waitForMove(tile(Category::CameraRoll));
    // This single move has to start both journeys, the first tile down and the next one up; the
    // checks that follow are made before either has finished.
    moveTo(over(Category::PhotoLibrary));
    EXPECT_FALSE(tile(Category::CameraRoll)->currentState());
    EXPECT_TRUE(tile(Category::CameraRoll)->isMoving());
    EXPECT_TRUE(tile(Category::PhotoLibrary)->currentState());
    EXPECT_TRUE(tile(Category::PhotoLibrary)->isMoving());
    waitForMove(tile(Category::CameraRoll));
    waitForMove(tile(Category::PhotoLibrary));
    EXPECT_TRUE(isDown(tile(Category::CameraRoll)));
    EXPECT_TRUE(isUp(tile(Category::PhotoLibrary)));
    EXPECT_EQ(tile(Category::CameraRoll)->yingImageView()->geometry(), tile(Category::CameraRoll)->shadowOriginalRect());
}

TEST_F(CategoryTiles, LeavingDuringTheLiftKeepsTheTileUpUntilTheNextMove)
{
    GRVCategoryTile *library = tile(Category::PhotoLibrary);
    moveTo(over(Category::PhotoLibrary));
    // The case is only meaningful while the lift is still under way, so the test stops here if it
    // is not.
    ASSERT_TRUE(library->isMoving());
    moveTo(betweenTiles());
    EXPECT_FALSE(library->isEntered());
    waitForMove(library);
    EXPECT_TRUE(isUp(library));
    // One pixel further within the gap is enough: the row tests the pointer again on this move,
    // finds the tile left behind and lets it sink.
    moveTo(betweenTiles() + QPoint(1, 0));
    EXPECT_FALSE(library->currentState());
    waitForMove(library);
    EXPECT_TRUE(isDown(library));
}

TEST_F(CategoryTiles, LeavingTheRowDropsTheTileEvenMidLift)
{
    GRVCategoryTile *library = tile(Category::PhotoLibrary);
    moveTo(over(Category::PhotoLibrary));
    waitForMove(library);
    // The first half leaves from a tile at rest, the second from one still rising.
    moveTo(outsideRow());
    waitForMove(library);
    EXPECT_TRUE(isDown(library));

    moveTo(over(Category::PhotoLibrary));
    ASSERT_TRUE(library->isMoving());
    moveTo(outsideRow());
    waitForMove(library);
    // The lift ended with the pointer away: the tile goes back down by itself.
    EXPECT_FALSE(library->currentState());
    // The wait above covered the rest of the lift; this one covers the way down.
    waitForMove(library);
    EXPECT_TRUE(isDown(library));
}

TEST_F(CategoryTiles, NameButtonsFollowTheirAreas)
{
    moveTo(over(Category::PhotoStream));
    // Each button must have been told something by now, since last() needs a list that is not
    // empty. The three buttons not under the pointer are told to exit.
    EXPECT_EQ(names[Category::PhotoStream]->calls.last(), QStringLiteral("entered"));
    for (const Category c : {Category::CameraRoll, Category::PhotoLibrary, Category::MyAlbums})
        EXPECT_EQ(names[c]->calls.last(), QStringLiteral("exit"));
    // Moving over the name button itself counts as its area too.
    moveTo(GRVBackGroundView::nameButtonRect(Category::MyAlbums).center());
    EXPECT_EQ(names[Category::MyAlbums]->calls.last(), QStringLiteral("entered"));
    EXPECT_EQ(names[Category::PhotoStream]->calls.last(), QStringLiteral("exit"));
}

TEST_F(CategoryTiles, TrackingNotificationRetestsThePointer)
{
    GRVCategoryTile *library = tile(Category::PhotoLibrary);
    moveTo(over(Category::PhotoLibrary));
    waitForMove(library);
    // Places the pointer in the gap without sending the window a move through moveTo; the
    // notification is what makes the row look at it again.
    QCursor::setPos(window->mapToGlobal(betweenTiles()));
    NotificationCenter::defaultCenter().postNotification(GRVTrackingBackView::kMouseMoveOutNotification, {},
                                                         {{GRVTrackingBackView::kMouseEventKey, QPoint()}});
    // Checked straight after posting, so the row has to respond within the call.
    EXPECT_FALSE(library->currentState());
}

} // namespace

#include "CategoryTilesTest.moc"
