/*
 * Checks the gliding progress bar, the spinner made of dots and the loading view with its tip
 * text. The bar's arithmetic lives in Glide, a plain value that the tests step by hand:
 * setProgress gives it a target, and step() moves currentProgress until gliding turns false. The
 * widget tests then let real timers run and wait for a state instead of a fixed time, with a limit
 * of 60 seconds for slow machines. The loading view tests load the English texts first, as they
 * compare translated words.
 */
#include "ControlTestSupport.h"
#include "GRVAnimateProgressBar.h"
#include "GRVIndicatorCircle.h"
#include "GRVIndicatorView.h"

#include <QDir>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include <cmath>
#include <thread>
#include <vector>

namespace {

using Glide = GRVAnimateProgressBar::Glide;

// Steps until the glide ends or the limit is reached, so a glide that never ends cannot hang a
// test. The list gets one value per step made, so its size is also the number of steps.
void runGlide(Glide &glide, int steps, std::vector<float> *shown = nullptr)
{
    for (int i = 0; i < steps && glide.gliding; ++i) {
        glide.step();
        if (shown)
            shown->push_back(glide.currentProgress);
    }
}

TEST(GlideTest, FromEmptyToFullInEqualSteps)
{
    Glide glide;
    glide.setProgress(100);
    std::vector<float> shown;
    runGlide(glide, 1000, &shown);
    ASSERT_EQ(shown.size(), std::size_t(GRVAnimateProgressBar::GlideSteps));
    // Each step adds 100 / 120: the first shows 0.8333 and the 60th, at index 59, shows 50.
    for (std::size_t i = 0; i < shown.size(); ++i)
        EXPECT_NEAR(shown[i], (i + 1) * 100.0 / 120, 1e-4) << "step " << i;
    // Compared exactly, unlike the steps above: the last step has to land on the target itself and
    // not on a sum of rounded parts.
    EXPECT_EQ(glide.currentProgress, 100.0f);
    // The finished target becomes the start of the next glide, against which a later value is
    // judged as higher or lower.
    EXPECT_EQ(glide.beforeProgress, 100.0f);
    EXPECT_FALSE(glide.gliding);
}

TEST(GlideTest, Cases)
{
    // One row runs up to three glides on the same object: to `before`, part of the way to `first`,
    // then to `next`. A 0 in `before` or `stepsFirst` skips that part.
    struct Case
    {
        const char *name;
        float before;      // glide from 0 to this first, run to the end
        int stepsFirst;    // then this many steps of a glide to `first` (0: none)
        float first;
        float next;        // then setProgress(next) and run to the end
        // What the bar shows right after setProgress(next), before any step; it tells a jump from
        // a glide.
        float shownAfterSet;
        float end;
    };
    const Case cases[] = {
        // Halfway through 0 -> 100 the bar shows 50; 60 is not below the start (0): glide 50 -> 60.
        {"new target mid-glide", 0, 60, 100, 60, 50, 60},
        // Before is 80: 30 jumps at once and stays.
        {"lower target jumps", 80, 0, 0, 30, 30, 30},
        {"above 100 stops at 100", 0, 0, 0, 150, 0, 100},
        {"zero empties at once", 70, 0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Glide glide;
        if (c.before > 0) {
            glide.setProgress(c.before);
            runGlide(glide, 1000);
        }
        if (c.stepsFirst > 0) {
            glide.setProgress(c.first);
            runGlide(glide, c.stepsFirst);
        }
        glide.setProgress(c.next);
        EXPECT_NEAR(glide.currentProgress, c.shownAfterSet, 1e-4);
        int steps = 0;
        while (glide.gliding) {
            glide.step();
            ++steps;
            EXPECT_LE(glide.currentProgress, 100.0f);
        }
        // Only a target of 0 ends without stepping. The drop from 80 to 30 shows 30 at once and
        // still counts through all its steps.
        EXPECT_EQ(steps, c.next == 0 ? 0 : GRVAnimateProgressBar::GlideSteps);
        EXPECT_NEAR(glide.currentProgress, c.end, 1e-4);
    }
}

// An export's counter gives the bar a new value every few steps: each value is shown within one
// glide's time of being given, however often they come, and the bar never passes the last one.
TEST(GlideTest, EveryValueIsReachedWithinOneGlidesTime)
{
    struct Case
    {
        const char *name;
        int every;      // steps between two values
        float by;       // how much each value adds
        int values;
        float first = 0;   // where the values start
    };
    // The last values are 95, 96, 97.5, 96 and 54, all below 100, so the stop at 100 plays no
    // part. Each interval is shorter than the 120 steps of a glide, so a new value arrives while
    // the bar is still moving.
    const Case cases[] = {
        {"a value each step", 1, 0.05f, 1900},
        {"a value every 6 steps", 6, 0.4f, 240},
        {"a value every 30 steps", 30, 2.5f, 39},
        {"a value every 100 steps", 100, 12.0f, 8},
        // A first count far ahead (the bar was shown late), then one small step after another.
        {"a jump, then a small value each step", 1, 0.01f, 400, 50},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Glide glide;
        // The whole history is kept, because a newer value must not delay one given earlier.
        struct Given
        {
            float value;
            int at;
        };
        std::vector<Given> given;
        int clock = 0;
        // One step; false (with the failure said) when the bar is late or ahead.
        const auto stepAndCheck = [&] {
            glide.step();
            ++clock;
            // The margin of 0.001 covers float rounding over many small steps.
            if (glide.currentProgress > given.back().value + 1e-3f) {
                ADD_FAILURE() << "past the last value at step " << clock;
                return false;
            }
            for (const Given &g : given) {
                // Each value is looked at once, exactly one glide after it was given: a value
                // given at step 6 is judged at step 126. By then the bar may be further on, but
                // not behind.
                if (clock == g.at + GRVAnimateProgressBar::GlideSteps && glide.currentProgress < g.value - 1e-3f) {
                    ADD_FAILURE() << "value " << g.value << " given at step " << g.at << " shows as "
                                  << glide.currentProgress << " one glide later";
                    return false;
                }
            }
            return true;
        };
        bool inTime = true;
        for (int i = 1; i <= c.values && inTime; ++i) {
            // The clock is noted before the steps that follow, so the first value counts from step
            // 0.
            given.push_back({c.first + i * c.by, clock});
            glide.setProgress(c.first + i * c.by);
            for (int s = 0; s < c.every && inTime; ++s)
                inTime = stepAndCheck();
        }
        while (glide.gliding && inTime)
            inTime = stepAndCheck();
        // The failure has already been reported, and the closing checks would only repeat it for a
        // run that was cut short.
        if (!inTime)
            continue;
        EXPECT_NEAR(glide.currentProgress, c.first + c.values * c.by, 1e-3);
        EXPECT_LE(clock - given.back().at, GRVAnimateProgressBar::GlideSteps);
    }
}

TEST(GlideTest, FillNeverWiderThanTheBar)
{
    // 45 percent of 200 is 90; percentages outside 0 to 100 are held to an empty or a full bar.
    EXPECT_DOUBLE_EQ(GRVAnimateProgressBar::fillWidth(200, 45), 90);
    EXPECT_DOUBLE_EQ(GRVAnimateProgressBar::fillWidth(200, 150), 200);
    EXPECT_DOUBLE_EQ(GRVAnimateProgressBar::fillWidth(200, -5), 0);
}

class ProgressBarTest : public ControlTest
{
};

TEST_F(ProgressBarTest, GlidesOnTheGuiThreadAndParksAtTheEnd)
{
    // The bar is on the stack with the window as its parent. It is destroyed first and takes
    // itself off the window's child list, so the window does not delete it again.
    GRVAnimateProgressBar bar(QRect(0, 0, 200, 8), window.get());
    show();
    bar.reInit();
    EXPECT_FALSE(bar.isStopped());
    bar.setProgress(100);
    EXPECT_TRUE(bar.isGliding());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !bar.isGliding(); }, 60000));
    EXPECT_EQ(bar.currentProgress(), 100.0f);
    EXPECT_EQ(bar.backGView()->width(), 200);
    bar.setProgressWithOutAnimation(0);
    bar.stopAnimation();
    EXPECT_TRUE(bar.isStopped());
    EXPECT_EQ(bar.currentProgress(), 0.0f);
}

TEST_F(ProgressBarTest, FollowsValuesThatComeFasterThanItsSteps)
{
    // A long export counts items faster than the bar steps: every new value must still move it.
    GRVAnimateProgressBar bar(QRect(0, 0, 200, 8), window.get());
    show();
    bar.reInit();
    float value = 0;
    QTimer feeder;
    feeder.setInterval(1);
    QObject::connect(&feeder, &QTimer::timeout, &bar, [&] {
        // Held at 99, reached after about 1980 ticks, so the feed does not hand the bar its end
        // value.
        value = std::min(99.0f, value + 0.05f);
        bar.setProgress(value);
    });
    feeder.start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar.currentProgress() > 0; }, 60000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar.backGView()->width() > 1; }, 60000));
    feeder.stop();
}

TEST_F(ProgressBarTest, CallsFromAWorkerAreQueuedToTheBar)
{
    GRVAnimateProgressBar bar(QRect(0, 0, 200, 8), window.get());
    QSignalSpy shown(&bar, &GRVAnimateProgressBar::progressShown);
    std::thread worker([&bar] {
        bar.reInit();
        bar.setProgressWithOutAnimation(45);
    });
    worker.join();
    // The worker has finished, but this thread has not run its event loop since, so the calls are
    // still waiting in the queue. The wait below processes events and lets them through.
    EXPECT_EQ(bar.currentProgress(), 0.0f);   // nothing touched off the GUI thread
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar.currentProgress() == 45.0f; }, 60000));
    EXPECT_EQ(shown.last().first().toFloat(), 45.0f);
}

// Linux keeps one directory for each thread of the process here, so the number of entries is the
// number of threads.
int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

TEST_F(ProgressBarTest, TenGlidingBarsAddNoThread)
{
    show();
    // Counted after show(), so that threads the platform starts for the first window are not
    // blamed on the bars.
    const int before = threadCount();
    std::vector<std::unique_ptr<GRVAnimateProgressBar>> bars;
    for (int i = 0; i < 10; ++i) {
        bars.push_back(std::make_unique<GRVAnimateProgressBar>(QRect(0, i * 10, 200, 8), window.get()));
        bars.back()->reInit();
        bars.back()->setProgress(10.0f * (i + 1));
    }
    // Every bar steps on the GUI thread's timer.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        // Waiting for three steps from every bar makes sure that all ten have run before the
        // threads are counted again.
        return std::all_of(bars.begin(), bars.end(), [](const auto &bar) { return bar->glide().counter >= 3; });
    }, 60000));
    EXPECT_EQ(threadCount(), before);
}

class SpinnerTest : public ControlTest
{
};

TEST(SpinnerGeometryTest, FortyByThirty)
{
    const QSizeF size(40, 30);
    EXPECT_DOUBLE_EQ(GRVIndicatorView::radiusFor(size), 15);
    EXPECT_EQ(GRVIndicatorView::firstCircleFrame(size), QRect(15, 1, 8, 8));
    // After the lead-in from the top edge the dots run on a circle of radius 8 round the centre.
    const QPainterPath path = GRVIndicatorView::circlePath(size);
    // The top of the box is left out of the checks, because the lead-in starts at y = 4, above the
    // circle's own top at 15 - 8 = 7.
    const QRectF orbit = path.boundingRect();
    EXPECT_NEAR(orbit.center().x(), 20, 0.01);
    EXPECT_NEAR(orbit.left(), 12, 0.01);
    EXPECT_NEAR(orbit.right(), 28, 0.01);
    EXPECT_NEAR(orbit.bottom(), 23, 0.01);
    // Fraction 0 is not among these: the dot is then still on the lead-in at (20, 4), 11 away from
    // the centre instead of 8.
    for (double f : {0.2, 0.4, 0.6, 0.8}) {
        const QPointF p = GRVIndicatorView::dotCentre(size, f);
        EXPECT_NEAR(std::hypot(p.x() - 20, p.y() - 15), 8, 0.05) << f;
    }
    EXPECT_EQ(GRVIndicatorView::dotCentre(size, 0), QPointF(20, 4));
    EXPECT_DOUBLE_EQ(GRVIndicatorCircle::discRadius(QSizeF(8, 8)), 3);
}

TEST_F(SpinnerTest, StopRemovesTheDotsAndTheTimer)
{
    GRVIndicatorView spinner(QRect(0, 0, 40, 30), window.get());
    show();
    spinner.startAnimating();
    // The first dot is there as soon as startAnimating returns, with no events processed; the
    // others follow by timer.
    EXPECT_EQ(spinner.circles().size(), 1);
    // Three dots are enough to know that the timer works, and stopping before the sixth tests a
    // stop while dots are still being added.
    ASSERT_TRUE(QTest::qWaitFor([&] { return spinner.circles().size() >= 3; }, 60000));
    spinner.stopAnimating();
    EXPECT_TRUE(spinner.circles().isEmpty());
    EXPECT_FALSE(spinner.isStartTimerActive());
    spinner.startAnimating();
    // The restart begins again from no dots, and the timer ends by itself once the sixth is there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return spinner.circles().size() == 6; }, 60000));
    EXPECT_FALSE(spinner.isStartTimerActive());
    const QImage face = spinner.grab().toImage();
    int blue = 0;
    for (int y = 0; y < face.height(); ++y)
        for (int x = 0; x < face.width(); ++x)
            blue += face.pixelColor(x, y).blue() > 150 && face.pixelColor(x, y).red() < 120;
    // A disc of diameter 6 covers about 28 pixels. Asking for 10 of each leaves room for blended
    // edge pixels that miss the colour limits.
    EXPECT_GT(blue, 6 * 10);   // six discs of diameter 6 are drawn
}

TEST_F(SpinnerTest, ColourOfTheDots)
{
    GRVIndicatorView spinner(QRect(0, 0, 40, 30), QColor(10, 200, 10), window.get());
    EXPECT_EQ(spinner.color(), QColor(10, 200, 10));   // the colour given at creation is used
    spinner.startAnimating();
    // value(0) gives a null pointer for an empty list, where first() would not be allowed; the
    // ASSERT below then ends the test.
    GRVIndicatorCircle *first = spinner.circles().value(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->color(), QColor(10, 200, 10));
    spinner.setColor(QColor(10, 200, 10));
    // Comparing the pointer and not the colour shows that the very same dot is still there.
    EXPECT_EQ(spinner.circles().value(0), first);   // same colour: not restarted
    spinner.setColor(Qt::black);
    // A new colour during the animation starts it over, so the list is back to one dot, already in
    // the new colour.
    ASSERT_EQ(spinner.circles().size(), 1);
    EXPECT_EQ(spinner.circles().first()->color(), QColor(Qt::black));
}

} // namespace

#include "GRVRefreshLoadingView.h"
#include "StringTable.h"

namespace {

class RefreshLoadingTest : public ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        // A failed ASSERT in SetUp keeps the test body from running, so no test compares texts of
        // a missing table.
        ASSERT_TRUE(StringTable::loadLanguage(QStringLiteral("en")));
    }
};

TEST_F(RefreshLoadingTest, TipTexts)
{
    const QString loading = StringTable::localizedString(QStringLiteral("MSG_Loading"));
    // Types 9 and -1 have no text of their own and fall back to the loading text, the same as type
    // 1.
    const std::pair<int, QString> cases[] = {
        {0, QStringLiteral("Loading, please wait...")}, {1, loading},
        {2, StringTable::localizedString(QStringLiteral("Playlist_id_9"))},
        {3, StringTable::localizedString(QStringLiteral("MSG_Rename"))},
        {4, QStringLiteral("Refreshing...")}, {5, QStringLiteral("Deleting...")}, {6, QStringLiteral("Loading...")},
        {9, loading}, {-1, loading},
    };
    for (const auto &[type, expected] : cases) {
        SCOPED_TRACE(type);
        EXPECT_EQ(GRVRefreshLoadingView::tipText(type), expected);
    }
}

TEST_F(RefreshLoadingTest, TimerStepsTurnOnceIn60AndStopWhenKilled)
{
    GRVRefreshLoadingView view(QRect(0, 0, 200, 200), true, 4, window.get());
    EXPECT_EQ(view.tip(), QStringLiteral("Refreshing..."));
    EXPECT_TRUE(view.isTurning());
    // Stops the view's own turning, so the calls below are the only steps and the count is exact.
    view.killTimer();
    EXPECT_FALSE(view.isTurning());
    for (int i = 0; i < 59; ++i)
        view.rotation();
    EXPECT_EQ(view.count(), 59);
    // Each step turns by -6 degrees, so 59 steps give -354; the 60th completes the turn and sets
    // the count back to 0.
    EXPECT_DOUBLE_EQ(view.angle(), -354);
    view.rotation();
    EXPECT_EQ(view.count(), 0);   // a full turn
    // The image is centred across, (200 - 92) / 2 = 54, but sits 20 higher than centred, at 34.
    EXPECT_EQ(GRVRefreshLoadingView::imageFrame(QSize(200, 200)), QRect(54, 34, 92, 92));

    GRVRefreshLoadingView animated(QRect(0, 0, 200, 200), false, window.get());
    EXPECT_TRUE(animated.isTurning());
    animated.setLoadingType(3);
    animated.changeTipText();
    EXPECT_EQ(animated.tip(), StringTable::localizedString(QStringLiteral("MSG_Rename")));
}

} // namespace
