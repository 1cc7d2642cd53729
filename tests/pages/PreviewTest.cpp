/*
 * Checks the photo preview window and its image view, first through static rules called with plain
 * values, then through real windows fed by a fake device file store. A window test fills the
 * store, opens a preview on one entry and lets the event loop run until the background read is
 * finished before it looks at the picture, zoom or buttons. The fake store is shared with the
 * photo source, so a test can hold reads at a gate and count them while the window is using it.
 * The gate has to be closed before the window opens, or the first read may slip through.
 */
#include "PagesTestSupport.h"

#include <GRVIKimageView.h>
#include <GRVPhotosPreviewWindowController.h>

#include <StringTable.h>

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <QWindow>

#include <gtest/gtest.h>

using namespace pagestest;
using Preview = GRVPhotosPreviewWindowController;

namespace {

GRVPhotoEntityPtr photoIn(const QString &folder, const QString &name)
{
    auto e = std::make_shared<GRVPhotoEntity>();
    e->setPhotoPath(folder);
    e->setPhotoName(name);
    return e;
}

TEST(PreviewRules, PathPrefersTheMetadataCopyOnlyFor100APPLE)
{
    struct Case
    {
        QString folder;
        bool copyExists;
        QString expected;
    };
    // The folder has to match exactly. With a trailing slash, "DCIM/100APPLE/" is treated like any
    // other folder: no copy is looked for, and the path is a plain join that keeps the doubled
    // slash.
    const Case cases[] = {
        {"DCIM/100APPLE", true, "PhotoData/Metadata/DCIM/100APPLE/IMG_1.JPG"},
        {"DCIM/100APPLE", false, "DCIM/100APPLE/IMG_1.JPG"},
        {"DCIM/101APPLE", true, "DCIM/101APPLE/IMG_1.JPG"},
        {"DCIM/100APPLE/", true, "DCIM/100APPLE//IMG_1.JPG"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder.toStdString() + (c.copyExists ? " with copy" : ""));
        QStringList asked;
        // The callback plays the existence check. It records what it was asked, so the test can
        // also tell whether a lookup was made at all.
        const QString path = Preview::previewPath(*photoIn(c.folder, "IMG_1.JPG"), [&](const QString &p) {
            asked << p;
            return c.copyExists;
        });
        EXPECT_EQ(path, c.expected);
        // For other folders the result alone would not show a needless lookup, which on a device
        // would cost a round trip.
        if (c.folder != "DCIM/100APPLE") {
            EXPECT_TRUE(asked.isEmpty());
        }
    }
}

TEST(PreviewRules, PagingEnableTable)
{
    struct Case
    {
        int index, count;
        bool back, advance;
    };
    // Each row is index, count, back, advance. A single photo has neither direction, and index -1
    // (no current photo) disables both even though the count is 3.
    const Case cases[] = {{0, 3, false, true}, {1, 3, true, true}, {2, 3, true, false}, {0, 1, false, false}, {-1, 3, false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 of %2").arg(c.index).arg(c.count).toStdString());
        const Preview::Paging p = Preview::pagingFor(c.index, c.count);
        EXPECT_EQ(p.back, c.back);
        EXPECT_EQ(p.advance, c.advance);
    }
}

TEST(PreviewRules, KeptCentreAxisAndZoomBounds)
{
    struct Case
    {
        double view, origin, oldSize, newSize;
        double offset;
        bool scroller, mustMove;
    };
    // Fields are view, origin, old size, new size, then the expected offset and flags. In the
    // fourth row the centre is (400 + 200) / 800 = 0.75, which gives 375 - 200 = 175, but the last
    // valid offset is 500 - 400 = 100. In the third row the new size equals the view, and that
    // already counts as fitting, so no scroller is shown.
    const Case cases[] = {
        {400, 0, 300, 600, 100, true, true},      // fitted before: centred
        {400, 100, 800, 1600, 400, true, true},   // centre 300/800 -> 600 - 200
        {400, 300, 800, 400, 0, false, true},     // zoomed out below the view
        {400, 400, 800, 500, 100, true, true},    // would show past the end: held at 100
        {400, 0, 800, 450, 0, true, true},        // centre 200/800 -> 112.5 - 200 -> 0
        {400, 7, 300, 350, 7, false, false},      // fits before and after: stays
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3 %4").arg(c.view).arg(c.origin).arg(c.oldSize).arg(c.newSize).toStdString());
        const GRVIKimageView::Axis a = GRVIKimageView::keptCentre(c.view, c.origin, c.oldSize, c.newSize);
        EXPECT_DOUBLE_EQ(a.offset, c.offset);
        EXPECT_EQ(a.showScroller, c.scroller);
        EXPECT_EQ(a.mustMove, c.mustMove);
    }
    // Zoom is held between 1/64 and 64. Zero and NaN have no sensible nearest bound and fall back
    // to actual size, 1.
    EXPECT_DOUBLE_EQ(GRVIKimageView::clampZoom(1000), 64);
    EXPECT_DOUBLE_EQ(GRVIKimageView::clampZoom(0.0001), 1.0 / 64);
    EXPECT_DOUBLE_EQ(GRVIKimageView::clampZoom(0), 1);
    EXPECT_DOUBLE_EQ(GRVIKimageView::clampZoom(std::nan("")), 1);
    // A frame delay of zero becomes 50 ms, while a positive one such as 120 passes through
    // unchanged.
    EXPECT_EQ(GRVIKimageView::frameDelayMs(0), 50);
    EXPECT_EQ(GRVIKimageView::frameDelayMs(120), 120);
}

class PreviewTest : public testing::Test
{
protected:
    // Held by shared pointer because the source gets it too: a read may still be running in it
    // after the window is gone.
    std::shared_ptr<FakeDeviceFiles> files = std::make_shared<FakeDeviceFiles>();

    GRVPhotoSource source() const { return testSource(QStringLiteral("preview-test"), files); }

    // Stores one picture per entry and returns the matching list. Names count from IMG_0 on every
    // call, so the list index equals the number in the name, and a second call in one test would
    // reuse the same names.
    GRVPhotoList photos(const std::vector<std::pair<QSize, QColor>> &pictures)
    {
        GRVPhotoList list;
        int n = 0;
        for (const auto &[size, colour] : pictures) {
            auto e = photoIn("DCIM/101APPLE", QStringLiteral("IMG_%1.JPG").arg(n++));
            // The key must equal the path the preview asks for, which for this folder is the plain
            // folder/name join.
            files->files.insert(e->photoPath() + "/" + e->photoName(), smallPicture(colour, size));
            list.push_back(e);
        }
        return list;
    }

    // The index must lie inside the list, since it is used unchecked. The window is shown at once,
    // so anything that must be set before loading cannot go through this helper.
    static std::unique_ptr<Preview> open(GRVPhotoSource source, GRVPhotoList list, int index)
    {
        auto preview = std::make_unique<Preview>(std::move(source), list, list[size_t(index)]);
        preview->show();
        return preview;
    }
    // Runs the event loop while polling, which lets the background result reach the window. It
    // means loading has ended, not that it succeeded: a missing file also returns true.
    static bool waitShown(Preview &preview)
    {
        return QTest::qWaitFor([&] { return !preview.isLoading(); }, 60000);
    }
    static QPointF sceneCentre(GRVIKimageView *v)
    {
        return v->mapToScene(v->viewport()->rect().center());
    }
};

TEST_F(PreviewTest, ALargePictureOpensFittedAndZoomKeepsTheCentre)
{
    auto preview = open(source(), photos({{{3000, 2000}, Qt::darkRed}}), 0);
    ASSERT_TRUE(waitShown(*preview));
    GRVIKimageView *v = preview->imageView();
    EXPECT_EQ(v->imageSize(), QSize(3000, 2000));
    EXPECT_LT(v->zoomFactor(), 1);
    EXPECT_FALSE(v->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(v->verticalScrollBar()->isVisible());
    // No file call may come from the GUI thread, where a slow device would freeze the window.
    EXPECT_EQ(files->guiThreadCalls(), 0);

    const double fit = v->zoomFactor();
    // The argument is not the factor itself: each call multiplies the zoom by the square root of
    // 2, so two calls double it.
    preview->doZoom(2);
    preview->doZoom(2);
    QCoreApplication::processEvents();
    EXPECT_NEAR(v->zoomFactor(), 2 * fit, 1e-4);
    // Moves off the middle first; at the exact centre, a zoom that merely recentred the picture
    // would pass as well.
    v->horizontalScrollBar()->setValue(v->horizontalScrollBar()->maximum() / 3);
    const QPointF centre = sceneCentre(v);
    preview->doZoom(2);
    QCoreApplication::processEvents();
    EXPECT_NEAR(sceneCentre(v).x(), centre.x(), 3);
    EXPECT_NEAR(sceneCentre(v).y(), centre.y(), 3);

    const double zoom = v->zoomFactor();
    // Turning swaps the picture's sides against the view, but the zoom is kept and not fitted
    // again.
    preview->rotateRight();
    EXPECT_DOUBLE_EQ(v->zoomFactor(), zoom);
    EXPECT_DOUBLE_EQ(v->rotationAngle(), 90);
}

TEST_F(PreviewTest, ZoomingInFromTheFittedViewKeepsTheCentreAndTheWheelThePointer)
{
    auto preview = open(source(), photos({{{3000, 2000}, Qt::darkRed}}), 0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(preview.get()));
    ASSERT_TRUE(waitShown(*preview));
    QWindow *window = preview->windowHandle();
    GRVIKimageView *v = preview->imageView();
    ASSERT_LT(v->zoomFactor(), 1) << "opens fitted";
    // A few pixels of the view (scrolling goes by whole pixels), in picture pixels, is the
    // tolerance; zooming into a corner would be off by hundreds.
    const auto near = [&](const QPointF &a, const QPointF &b) {
        // The tolerance is four view pixels turned into picture pixels at the current zoom: at
        // zoom 0.25 that is 16 picture pixels, at zoom 2 it is 2.
        return std::abs(a.x() - b.x()) <= 4 / v->zoomFactor() && std::abs(a.y() - b.y()) <= 4 / v->zoomFactor();
    };
    // The picture's point at the middle of the view.
    const auto centre = [v] { return v->viewportTransform().inverted().map(QRectF(v->viewport()->rect()).center()); };
    // Half of 3000 x 2000. A fitted picture is centred, so this point must be in the middle before
    // the first zoom step and stay there as the scroll bars appear.
    const QPointF middle(1500, 1000);
    ASSERT_TRUE(near(centre(), middle));
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        // Keys go to the native window, so they take the same route through focus and shortcuts as
        // real typing.
        QTest::keyClick(window, Qt::Key_Plus);
        QCoreApplication::processEvents();
        EXPECT_TRUE(near(centre(), middle)) << centre().x() << "," << centre().y() << " at zoom " << v->zoomFactor() << " in "
                                            << v->viewport()->width() << "x" << v->viewport()->height();
    }
    EXPECT_TRUE(v->horizontalScrollBar()->isVisible());

    // Ctrl and the wheel: the point under the pointer stays under it, both ways.
    const QPoint pointer(v->viewport()->width() / 4, v->viewport()->height() / 3);
    // The pointer sits at a quarter and a third of the view, so a zoom that kept the centre
    // instead would fail here. The three steps before leave the picture larger than the view, with
    // room to scroll.
    for (const int delta : {120, 120, -120}) {
        SCOPED_TRACE(delta);
        const QPointF under = v->mapToScene(pointer);
        const double zoom = v->zoomFactor();
        // The event is sent to the window, so the point is converted from view to window
        // coordinates.
        const QPoint at = v->viewport()->mapTo(preview.get(), pointer);
        QWheelEvent event(at, preview->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::ControlModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window, &event);
        QCoreApplication::processEvents();
        EXPECT_NE(v->zoomFactor(), zoom);
        EXPECT_TRUE(near(v->mapToScene(pointer), under))
            << v->mapToScene(pointer).x() << "," << v->mapToScene(pointer).y() << " wanted " << under.x() << "," << under.y();
    }
}

// At the final zoom the width passes the view's 900 but the height of 283 stays well under 626,
// even after the horizontal bar takes its strip.
TEST_F(PreviewTest, ScrollBarsOnlyOnTheLargerAxis)
{
    auto preview = open(source(), photos({{{400, 100}, Qt::darkBlue}}), 0);
    ASSERT_TRUE(waitShown(*preview));
    GRVIKimageView *v = preview->imageView();
    EXPECT_DOUBLE_EQ(v->zoomFactor(), 1);   // smaller than the view: actual size
    preview->doZoom(2);
    preview->doZoom(2);
    preview->doZoom(2);   // x 2.83: 1131 x 283 in a 900 x 626 view
    QCoreApplication::processEvents();
    EXPECT_TRUE(v->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(v->verticalScrollBar()->isVisible());
}

TEST_F(PreviewTest, PagingEnablesTheButtonsByPlace)
{
    const GRVPhotoList list = photos({{{200, 100}, Qt::red}, {{200, 100}, Qt::green}, {{200, 100}, Qt::blue}});
    auto preview = open(source(), list, 0);
    ASSERT_TRUE(waitShown(*preview));
    EXPECT_FALSE(preview->backButton()->isEnabled());
    EXPECT_TRUE(preview->advanceButton()->isEnabled());
    preview->advanceButton()->click();
    // The second click comes without waiting for the first picture, so paging has to work while a
    // load is under way.
    preview->advanceButton()->click();
    ASSERT_TRUE(waitShown(*preview));
    EXPECT_EQ(preview->curPhotoEntity(), list[2]);
    EXPECT_FALSE(preview->advanceButton()->isEnabled());
    EXPECT_TRUE(preview->backButton()->isEnabled());
    preview->backButton()->click();
    ASSERT_TRUE(waitShown(*preview));
    EXPECT_EQ(preview->currentIndex(), 1);
    // A threshold in place of an exact colour leaves room for small shifts from encoding and
    // decoding.
    EXPECT_EQ(QColor(preview->imageView()->image().pixel(10, 10)).green() > 200, true);
}

TEST_F(PreviewTest, ASlowReadLeavesTheWindowResponsiveAndPagingDropsIt)
{
    const GRVPhotoList list = photos({{{200, 100}, Qt::red}, {{200, 100}, Qt::blue}});
    files->closeGate();
    auto preview = open(source(), list, 0);
    // Waits until the first read has really entered the store and is held there; otherwise the
    // click below might come before any read to drop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return files->readsInProgress() == 1; }, 60000));
    EXPECT_TRUE(preview->isLoading());
    // Attaching the spy this late misses nothing, because the held read cannot have delivered a
    // picture yet.
    QSignalSpy loaded(preview.get(), &Preview::pictureLoaded);
    preview->advanceButton()->click();   // the GUI thread is free while the read waits
    EXPECT_EQ(preview->currentIndex(), 1);
    files->openGate();
    ASSERT_TRUE(waitShown(*preview));
    // Gives a late result of the dropped first read time to arrive, so that the count of one below
    // means something.
    QTest::qWait(50);
    ASSERT_EQ(loaded.count(), 1);
    const QColor shown(preview->imageView()->image().pixel(10, 10));
    EXPECT_GT(shown.blue(), 200);
    // Low red rules out the first photo's picture having replaced the second.
    EXPECT_LT(shown.red(), 60);
}

TEST_F(PreviewTest, ClosingDuringAReadDoesNotWaitForIt)
{
    files->closeGate();
    auto preview = open(source(), photos({{{200, 100}, Qt::red}}), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return files->readsInProgress() == 1; }, 60000));
    preview.reset();   // returns while the read is still held
    // Still one read in progress proves that destroying the window did not wait for it.
    EXPECT_EQ(files->readsInProgress(), 1);
    files->openGate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return files->readsInProgress() == 0; }, 60000));
    QTest::qWait(20);   // the late result finds no window
}

TEST_F(PreviewTest, ADisconnectClosesTheWindow)
{
    auto preview = open(source(), photos({{{200, 100}, Qt::red}}), 0);
    ASSERT_TRUE(waitShown(*preview));
    NotificationCenter::defaultCenter().postNotification(QStringLiteral("Device_DisConnected"), QStringLiteral("another-device"), {});
    // The window is expected to close although the notification carries another name than the one
    // the source was built with. Polling allows for the close coming through the event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !preview->isVisible(); }, 60000));
    EXPECT_EQ(preview->result(), QDialog::Rejected);
}

TEST_F(PreviewTest, MissingOrHugePicturesLeaveTheViewEmpty)
{
    GRVPhotoList list = photos({{{200, 100}, Qt::red}});
    list.push_back(photoIn("DCIM/101APPLE", "GONE.JPG"));
    auto preview = open(source(), list, 1);
    ASSERT_TRUE(waitShown(*preview));
    EXPECT_TRUE(preview->imageView()->image().isNull());

    ThumbnailLimits tight;
    // 200 x 100 pixels at 4 bytes need 80000 bytes, so this limit of 79999 is one byte too small.
    tight.maxDecodeBytes = 200 * 100 * 4 - 1;
    Preview limited(source(), {list[0]}, list[0]);
    // Limits are set before showing, so they are in force when the picture is decoded; that is why
    // the window is built by hand here.
    limited.setLimits(tight);
    QSignalSpy loaded(&limited, &Preview::pictureLoaded);
    limited.show();
    // The wait counts only signals that arrive after it starts, so it relies on the load finishing
    // later through the event loop. The signal's first argument is false for a failed load.
    ASSERT_TRUE(loaded.wait(60000));
    EXPECT_FALSE(loaded.first().first().toBool());
    EXPECT_TRUE(limited.imageView()->image().isNull());
}

// A preview built from an image has nothing to read or page through: the picture is there without
// waiting, and the back button does not exist.
TEST_F(PreviewTest, AGivenPictureHasNoPaging)
{
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::yellow);
    Preview preview(picture);
    preview.show();
    EXPECT_TRUE(preview.isMsgImage());
    EXPECT_EQ(preview.backButton(), nullptr);
    EXPECT_EQ(preview.imageView()->imageSize(), QSize(64, 48));
}

TEST_F(PreviewTest, KeysPageZoomAndCloseAndTheTitleSaysWhichPhoto)
{
    // The expected titles contain English words, so the language is loaded before the window
    // builds its title.
    StringTable::loadLanguage(QStringLiteral("en"));
    const GRVPhotoList list = photos({{{3000, 2000}, Qt::red}, {{3000, 2000}, Qt::green}, {{3000, 2000}, Qt::blue}});
    auto preview = open(source(), list, 1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(preview.get()));
    ASSERT_TRUE(waitShown(*preview));
    QWindow *window = preview->windowHandle();
    EXPECT_EQ(window->title(), QStringLiteral("IMG_1.JPG \u2014 2 of 3 \u2014 CorvoPhoto"));

    QTest::keyClick(window, Qt::Key_Right);
    ASSERT_TRUE(waitShown(*preview));
    EXPECT_EQ(preview->currentIndex(), 2);
    EXPECT_EQ(window->title(), QStringLiteral("IMG_2.JPG \u2014 3 of 3 \u2014 CorvoPhoto"));
    QTest::keyClick(window, Qt::Key_Right);   // the last stays
    EXPECT_EQ(preview->currentIndex(), 2);
    QTest::keyClick(window, Qt::Key_Left);
    // Two presses in a row go from 2 to 0 without waiting in between, since the index moves at
    // once and only the picture comes later.
    QTest::keyClick(window, Qt::Key_Left);
    ASSERT_TRUE(waitShown(*preview));
    EXPECT_EQ(preview->currentIndex(), 0);
    EXPECT_EQ(window->title(), QStringLiteral("IMG_0.JPG \u2014 1 of 3 \u2014 CorvoPhoto"));

    GRVIKimageView *v = preview->imageView();
    const double fit = v->zoomFactor();
    ASSERT_LT(fit, 1);
    QTest::keyClick(window, Qt::Key_Plus);
    EXPECT_NEAR(v->zoomFactor(), fit * Preview::kZoomStep, 1e-6);
    QTest::keyClick(window, Qt::Key_Minus);
    // One step in and two out end one step below the fitted zoom, so fitting is not a lower bound.
    QTest::keyClick(window, Qt::Key_Minus);
    EXPECT_NEAR(v->zoomFactor(), fit / Preview::kZoomStep, 1e-6);

    // The wheel with Ctrl zooms; without it, it only scrolls.
    const QPoint at = v->viewport()->mapTo(preview.get(), v->viewport()->rect().center());
    auto wheel = [&](Qt::KeyboardModifiers modifiers, int delta) {
        // An angle delta of 120 is one notch of an ordinary wheel. The pixel delta is left empty,
        // as such a mouse sends none.
        QWheelEvent event(at, preview->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window, &event);
    };
    // Starting one step below fit, one notch returns to fit and the next goes one step above, so a
    // notch equals one key press.
    wheel(Qt::ControlModifier, 120);
    EXPECT_NEAR(v->zoomFactor(), fit, 1e-6);
    wheel(Qt::ControlModifier, 120);
    EXPECT_NEAR(v->zoomFactor(), fit * Preview::kZoomStep, 1e-6);
    wheel(Qt::NoModifier, -120);
    EXPECT_NEAR(v->zoomFactor(), fit * Preview::kZoomStep, 1e-6);

    // Escape hides the dialog with the same result as a disconnect does.
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(preview->isVisible());
    EXPECT_EQ(preview->result(), QDialog::Rejected);
}

} // namespace
