/*
 * Draws small panel widgets into images and compares single pixels, and drives scrolling, clicking
 * and mouse-tracking widgets with simulated input. The drawing tests go through render(), which
 * works without a shown window; the tests that depend on events place their widgets and then call
 * show(). The widgets under test are children of the fixture's window or of another widget in it,
 * so Qt's parent ownership frees them. Small helper classes take the place of a list or a parent
 * widget and count the calls that reach them.
 */
#include "ControlTestSupport.h"
#include "GRVBackgroundBorderView.h"
#include "GRVBorderRectAndColorView.h"
#include "GRVCustomImageView.h"
#include "GRVNoteScrollView.h"
#include "GRVScreenClickView.h"
#include "GRVScrollView.h"
#include "GRVSelectionView.h"
#include "GRVTileBackgroundView.h"
#include "GRVTrackingBackView.h"
#include "GRVWhiteView.h"
#include "NotificationCenter.h"
#include "Theme.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>

namespace {

// Renders a view alone onto a transparent canvas, optionally only a part of it (what a
// partial repaint draws).
QImage render(QWidget *view, const QRegion &region = QRegion())
{
    QImage canvas(view->size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    // QWidget::render puts the top left of the region at the target offset, so passing that same
    // point keeps canvas and view coordinates equal. An empty region draws the whole view.
    // DrawChildren without DrawWindowBackground leaves unpainted pixels transparent, which the
    // alpha checks rely on.
    view->render(&canvas, region.boundingRect().topLeft(), region, QWidget::DrawChildren);
    return canvas;
}

class PanelViews : public ControlTest
{
};

TEST_F(PanelViews, WhiteViewLinesFollowTheWholeViewEvenOnAPartialRepaint)
{
    auto *view = new GRVWhiteView(QRect(0, 0, 100, 60), window.get());
    view->setIsBommt(true);
    view->setBackgroundColor(QColor(Qt::gray));
    const QImage whole = render(view);
    EXPECT_EQ(whole.pixelColor(50, 59), Theme::panelLine());
    EXPECT_EQ(whole.pixelColor(50, 58), QColor(Qt::gray));

    // A repaint of the middle only: no line along the edge of the repainted part.
    const QImage part = render(view, QRegion(20, 20, 40, 20));
    // The region covers x 20 to 59 and y 20 to 39, so row 39 is its last. A line placed by the
    // repainted rectangle instead of the view's size would show here.
    EXPECT_EQ(part.pixelColor(40, 39), QColor(Qt::gray));
    EXPECT_EQ(part.pixelColor(50, 59).alpha(), 0); // outside the region: untouched
}

TEST_F(PanelViews, WhiteViewFrameAndRoundedPanel)
{
    auto *view = new GRVWhiteView(QRect(0, 0, 100, 60), window.get());
    view->setBackgroundColor(QColor(Qt::gray));
    view->setIsRegistedTextView(true);
    QImage shot = render(view);
    EXPECT_EQ(shot.pixelColor(0, 0), QColor(Qt::gray));
    EXPECT_EQ(shot.pixelColor(50, 30), QColor(Qt::white));
    EXPECT_EQ(shot.pixelColor(99, 59), QColor(Qt::gray));

    view->setIsRegistedTextView(false);
    view->setIsDrawFrame(true);
    shot = render(view);
    for (const QPoint p : {QPoint(50, 0), QPoint(0, 30), QPoint(99, 30), QPoint(50, 59)})
        EXPECT_EQ(shot.pixelColor(p), Theme::panelLine());
    EXPECT_FALSE(view->isrootView());
    view->setIsrootView(true);
    EXPECT_FALSE(view->mouseDownCanMoveWindow());
}

TEST_F(PanelViews, WhiteViewBackgroundImageKeepsToWhatTheViewDrew)
{
    auto *view = new GRVWhiteView(QRect(0, 0, 40, 40), window.get());
    view->setBackgroundColor(QColor(Qt::transparent));
    view->setIsRegistedTextView(true);
    view->setBackgroundImage(solidPixmap({4, 4}, Qt::green));
    const QImage shot = render(view);
    EXPECT_EQ(shot.pixelColor(20, 20), QColor(Qt::green));
    EXPECT_EQ(shot.pixelColor(0, 0).alpha(), 0); // outside the rounded panel nothing was drawn
}

TEST_F(PanelViews, BackgroundBorderViewShowsItsColourOnlyInTheCorners)
{
    auto *view = new GRVBackgroundBorderView(window.get());
    view->setGeometry(0, 0, 100, 40);
    view->setBackgroundColor(QColor(Qt::gray));
    view->setHasTopBorder(true);
    view->setTopBorderColor(QColor(Qt::red));
    const QImage shot = render(view);
    EXPECT_EQ(shot.pixelColor(0, 0), QColor(Qt::red)); // the top border shows in the corner
    EXPECT_EQ(shot.pixelColor(99, 39), QColor(Qt::gray));
    // Also on the top edge, but away from the corners: the white panel covers the red border here.
    EXPECT_EQ(shot.pixelColor(50, 0), QColor(Qt::white));
    EXPECT_EQ(shot.pixelColor(50, 20), QColor(Qt::white));
}

TEST_F(PanelViews, BorderRectDefaults)
{
    auto *view = new GRVBorderRectAndColorView(window.get());
    view->setGeometry(0, 0, 100, 60);
    EXPECT_EQ(view->background(), QColor(240, 240, 240));
    EXPECT_EQ(view->borderLineSize(), 1.0);
    // The margins are uneven: 2 on the left and 1 on top, then 2 + 97 = 99 leaves 1 on the right
    // and 1 + 57 = 58 leaves 2 below.
    EXPECT_EQ(GRVBorderRectAndColorView::panelRect({100, 60}), QRectF(2, 1, 97, 57));
    const QImage shot = render(view);
    EXPECT_EQ(shot.pixelColor(50, 30), QColor(240, 240, 240));
    EXPECT_EQ(shot.pixelColor(0, 0).alpha(), 0);
    // The outer half of the border line shows above the fill.
    EXPECT_GT(shot.pixelColor(50, 0).alpha(), 0);
    // pixelColor undoes the premultiplied alpha, so a red below 240 comes from a darker line and
    // not from a thin layer of the fill.
    EXPECT_LT(shot.pixelColor(50, 0).red(), 240);
}

TEST_F(PanelViews, SelectionViewDrawsOnlyWhileSelected)
{
    auto *view = new GRVSelectionView(window.get());
    view->setGeometry(0, 0, 40, 40);
    EXPECT_EQ(render(view).pixelColor(20, 20).alpha(), 0);
    view->setSelected(true);
    EXPECT_EQ(render(view).pixelColor(20, 20), QColor(197, 197, 197));
}

TEST(GRVTileBackgroundViewLayout, TilesAcrossTheWidth)
{
    EXPECT_EQ(GRVTileBackgroundView::tileXs(25, 10), (QList<int>{0, 10, 20}));
    // The tile width is cut to a whole number before stepping: 3.5 becomes 3 and gives 0, 3, 6, 9,
    // while steps of 3.5 would have given 0, 3, 7. A width of 0 gives no tiles.
    EXPECT_EQ(GRVTileBackgroundView::tileXs(10, 3.5), (QList<int>{0, 3, 6, 9}));
    EXPECT_TRUE(GRVTileBackgroundView::tileXs(10, 0).isEmpty());
    EXPECT_EQ(GRVNoteScrollView::tileOrigins({25, 15}, {10, 10}).size(), 6);
    // Three columns by two rows make the six tiles. Rows are laid from the bottom edge up, so the
    // first starts at 15 - 10 = 5 and the row above it is cut off at the top.
    EXPECT_EQ(GRVNoteScrollView::tileOrigins({25, 15}, {10, 10}).first(), QPoint(0, 5));
    EXPECT_TRUE(GRVNoteScrollView::tileOrigins({25, 15}, {0, 10}).isEmpty());
}

// The scroll view cannot know this local type, so the call has to arrive by name through the
// meta-object; that is why the method is Q_INVOKABLE and its spelling matters.
class VisibleRowsListener : public QObject
{
    Q_OBJECT
public:
    int calls = 0;
    Q_INVOKABLE void showVisibleRextPhoto() { ++calls; }
};

TEST_F(PanelViews, NoteScrollViewTellsItsListWhenTheVisibleAreaMoves)
{
    auto *scroll = new GRVNoteScrollView(window.get());
    scroll->setGeometry(0, 0, 100, 100);
    VisibleRowsListener listener;
    scroll->setCollectionView(&listener);
    auto *content = new QWidget;
    content->resize(100, 1000);
    scroll->setDocumentView(content);
    show();
    // Read after show(), because laying out the content may already have told the listener; only
    // calls caused by the scroll below count.
    const int before = listener.calls;
    scroll->verticalScrollBar()->setValue(200);
    EXPECT_GT(listener.calls, before);
}

TEST_F(PanelViews, ScrollViewRefusesExactlyOneScroll)
{
    auto *scroll = new GRVScrollView(window.get());
    scroll->setGeometry(0, 0, 100, 100);
    auto *content = new QWidget;
    content->resize(100, 1000);
    scroll->setWidget(content);
    show();
    scroll->setCanScroll(false);
    scroll->verticalScrollBar()->setValue(100);
    // The refused scroll is taken back on both the bar and the content, and it uses up the
    // refusal: canScroll() is true again without another setter call.
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
    EXPECT_EQ(content->y(), 0);
    EXPECT_TRUE(scroll->canScroll());
    scroll->verticalScrollBar()->setValue(100);
    EXPECT_EQ(content->y(), -100);
}

TEST_F(PanelViews, CustomImageViewAnswersReleasesOnItsBadge)
{
    auto *view = new GRVCustomImageView(window.get());
    view->setGeometry(0, 0, 100, 100);
    QSignalSpy spy(view, &GRVCustomImageView::clicked);
    show();
    // (50, 48) and (40, 48) counted from the lower-left corner.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(40, 100 - 48));
    EXPECT_EQ(spy.count(), 0);
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(50, 100 - 48));
    EXPECT_EQ(spy.count(), 1);
    // The badge spans x 44 to 57, so the click at 40 misses and the one at 50 hits. It sits one
    // pixel off centre each way, as (100 - 14) / 2 is 43.
    EXPECT_EQ(GRVCustomImageView::closeBadgeRect({100, 100}, {14, 14}), QRect(44, 42, 14, 14));
}

// A press that a child widget ignores is passed on to its parent, so a count of 0 here means the
// cover accepted it.
class PressCounter : public QWidget
{
public:
    using QWidget::QWidget;
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

TEST_F(PanelViews, ScreenClickViewSwallowsPressesAndTrackingViewReportsMoves)
{
    auto *below = new PressCounter(window.get());
    below->setGeometry(0, 0, 200, 200);
    auto *cover = new GRVScreenClickView(below);
    cover->setGeometry(0, 0, 100, 100);
    auto *tracker = new GRVTrackingBackView(below);
    tracker->setGeometry(100, 100, 100, 100);
    QSignalSpy moves(tracker, &GRVTrackingBackView::mouseMoved);
    QList<Notification> posted;
    NotificationCenter &center = NotificationCenter::defaultCenter();
    const NotificationCenter::Token token = center.addObserver(
        QStringLiteral("mouse_move_out_back_view"), [&](const Notification &n) { posted.append(n); });
    show();
    QTest::mouseClick(cover, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(below->presses, 0);
    QTest::mouseMove(tracker, QPoint(10, 10));
    QTest::mouseMove(tracker, QPoint(20, 20));
    // Removed before the ASSERT lines, which leave the test on failure: the observer holds a
    // reference to the local list and must not outlive it.
    center.removeObserver(token);
    ASSERT_FALSE(moves.isEmpty());
    EXPECT_EQ(moves.last().first().toPoint(), QPoint(20, 20));
    // Every move is also posted, without an object, with where it happened.
    ASSERT_EQ(posted.size(), moves.size());
    EXPECT_FALSE(posted.last().object.isValid());
    EXPECT_EQ(posted.last().userInfo.value(QStringLiteral("mouseEvent")).toPoint(), QPoint(20, 20));
}

} // namespace

#include "PanelViewsTest.moc"
