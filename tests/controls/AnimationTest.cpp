/*
 * Checks the animation builders twice: as plain AnimationSpec values, and played on a widget.
 * addAnimation turns a spec into a QAbstractAnimation stored under a key on the widget, and most
 * tests then move it with setCurrentTime instead of waiting, so values can be checked at exact
 * moments. Both fixtures replace the media clock with one that stands at 100, because begin times
 * are absolute, and clear it again afterwards. A few tests do wait on the event loop, where the
 * animation has to advance or start by itself.
 */
#include "ControlTestSupport.h"
#include "GRVAnimation.h"

#include <QAbstractAnimation>
#include <QGraphicsOpacityEffect>

#include <cmath>
#include <functional>

namespace {

using Timing = AnimationSpec::Timing;
using Fill = AnimationSpec::Fill;

// With the clock standing at 100, a begin offset of 2 gives a begin time of exactly 102.
class FixedClock : public ::testing::Test
{
protected:
    void SetUp() override { GRVAnimation::setMediaClock([] { return 100.0; }); }
    // The clock is global to GRVAnimation, so a replacement left in place would reach the tests
    // that follow.
    void TearDown() override { GRVAnimation::setMediaClock({}); }
};

// Looks at specs only and needs no window, unlike the fixture further down.
class AnimationBuilders : public FixedClock
{
};

// loopCount() turns a repeat count into Qt's whole number of loops, where -1 means endless. No
// repeat still plays once, so 0 gives 1, and a broken count is rounded up, so 2.5 gives 3.
TEST_F(AnimationBuilders, LoopCounts)
{
    EXPECT_EQ(GRVAnimation::opacityForever_duration(1, 0, 1).loopCount(), -1);   // 2^31 does not fit Qt's int
    EXPECT_EQ(GRVAnimation::moveX(1, 0.0, 1.0).loopCount(), -1);
    AnimationSpec spec;
    spec.repeatCount = std::numeric_limits<double>::infinity();
    EXPECT_EQ(spec.loopCount(), -1);
    spec.repeatCount = 0;
    EXPECT_EQ(spec.loopCount(), 1);
    spec.repeatCount = 2.5;
    EXPECT_EQ(spec.loopCount(), 3);
}

TEST_F(AnimationBuilders, RotationsAndGroups)
{
    struct Case
    {
        int direction;
        QPointF image;   // where (1, 0) goes
    };
    // The direction sets the sign of the turn: 90 degrees takes (1, 0) to (0, 1) for 1 and to (0,
    // -1) for -1, while 0 leaves the point where it is.
    for (const Case &c : {Case{1, {0, 1}}, Case{-1, {0, -1}}, Case{0, {1, 0}}}) {
        SCOPED_TRACE(c.direction);
        const QPointF p = GRVAnimation::rotationValue(90, c.direction).map(QPointF(1, 0));
        // A quarter turn is computed in floating point and does not land on exact zeros and ones.
        EXPECT_NEAR(p.x(), c.image.x(), 1e-6);
        EXPECT_NEAR(p.y(), c.image.y(), 1e-6);
    }
    // Giving the last argument changes more than the begin time: this rotation is cumulative,
    // while the one below, built without it, is linear and not cumulative.
    const AnimationSpec turning = GRVAnimation::rotation(1, 90, 1, 3, 2);
    EXPECT_TRUE(turning.autoreverses);
    EXPECT_TRUE(turning.cumulative);
    EXPECT_DOUBLE_EQ(turning.beginTime, 102);
    // An invalid start value means that the spec names none.
    EXPECT_FALSE(turning.fromValue.isValid());
    const AnimationSpec linear = GRVAnimation::rotation(1, 90, -1, 3);
    EXPECT_EQ(linear.timing, Timing::Linear);
    EXPECT_FALSE(linear.cumulative);

    // The group has its own repeat count and begin time: it loops endlessly although both of its
    // members are built to play once.
    const AnimationSpec group = GRVAnimation::groupAnimation(
        {GRVAnimation::moveX(1, 0.0, -90.0, 0), GRVAnimation::opacityChange_Animation(0, 0.2, 1.0, 1)}, 1,
        AnimationSpec::Forever, 0);
    EXPECT_EQ(group.kind, AnimationSpec::Kind::Group);
    EXPECT_EQ(group.animations.size(), 2);
    EXPECT_EQ(group.loopCount(), -1);
    EXPECT_DOUBLE_EQ(group.beginTime, 100);

    const AnimationSpec push = GRVAnimation::pushAnimation(0.5);
    EXPECT_EQ(push.kind, AnimationSpec::Kind::Transition);
    // The transition ends at 40 % of its way; the last test of this suite shows what that means
    // for the widget's position.
    EXPECT_DOUBLE_EQ(push.endProgress, 0.4);
    EXPECT_EQ(push.transitionSubtype, QStringLiteral("fromLeft"));

    const AnimationSpec curve = GRVAnimation::keyframeAniamtion(10, 0, 20, 0, 30, 40, QPointF(0, 0));
    // The last two numbers, 30 and 40, must come back both as the end position and as the point
    // where the path ends.
    EXPECT_EQ(curve.endPosition, QPointF(30, 40));
    EXPECT_EQ(curve.path.pointAtPercent(1), QPointF(30, 40));
    EXPECT_EQ(curve.timing, Timing::EaseIn);
}

// Plays specs on a 40 by 30 widget at (50, 60); the positions expected in the tests are worked out
// from these numbers.
class AnimationRunner : public ControlTest
{
protected:
    void SetUp() override
    {
        // The base has to be set up first, because the target is made as a child of its window.
        ControlTest::SetUp();
        // The clock captures this fixture, so TearDown has to clear it before the fixture is
        // destroyed.
        GRVAnimation::setMediaClock([this] { return now; });
        target = new QWidget(window.get());
        target->setGeometry(50, 60, 40, 30);
        // Shown only after the target exists: a child added to a window that is already visible
        // would stay hidden.
        show();
    }
    void TearDown() override
    {
        GRVAnimation::setMediaClock({});
        ControlTest::TearDown();
    }
    double opacity() const
    {
        // No effect counts as fully opaque. The cast also gives null when the widget has no effect
        // at all.
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(target->graphicsEffect());
        return effect ? effect->opacity() : 1.0;
    }

    double now = 100;
    QWidget *target = nullptr;
};

// Each builder played on a widget: the value it starts from (after its begin delay), where its
// first pass ends, how its pace starts, how long it runs and what stays when it ends.
TEST_F(AnimationRunner, EachBuilderPlaysItsValuesPassesAndEnd)
{
    enum class Pace { Slow, Even, Fast };   // a quarter of the way into the first pass: behind, on or ahead
    // Kept leaves the last value in place, GivenBack returns the widget to its own position, and
    // Never marks a loop without an end.
    enum class End { Kept, GivenBack, Never };
    struct Case
    {
        const char *name;
        AnimationSpec spec;
        int delayMs, passMs, passes;   // passes back and forth count twice
        double from, to;
        Pace pace;
        End end;
        // Read only for Kept; the other rows carry 0 here.
        double endValue;
    };
    const Case cases[] = {
        {"opacityForever_duration", GRVAnimation::opacityForever_duration(2, 0.2f, 1), 0, 2000, 0, 0.2, 1, Pace::Fast,
         End::Never, 0},
        {"opacityForever_Animation", GRVAnimation::opacityForever_Animation(2, 0, 1), 0, 2000, 0, 0, 1, Pace::Fast,
         End::Never, 0},
        {"opacityTimes_Animation", GRVAnimation::opacityTimes_Animation(3, 0.5f), 0, 500, 6, 1, 0, Pace::Slow,
         End::Kept, 1},
        {"opacityChange_Animation", GRVAnimation::opacityChange_Animation(1, 0.0, 0.6, 0.3f), 0, 300, 1, 0, 0.6,
         Pace::Slow, End::Kept, 0.6},
        {"moveX takes to before from", GRVAnimation::moveX(1, 90.0, -90.0), 0, 1000, 0, -90, 90, Pace::Slow, End::Never,
         0},
        {"moveX with repeat", GRVAnimation::moveX(1, 0.0, -90.0, 0), 0, 1000, 1, -90, 0, Pace::Slow, End::Kept, 0},
        {"moveY takes from first", GRVAnimation::moveY(1, 5.0, 20.0, 2), 2000, 1000, 1, 5, 20, Pace::Fast,
         End::GivenBack, 0},
        {"moveY with repeat", GRVAnimation::moveY(1, 5.0, 20.0, 0, 4), 0, 1000, 8, 5, 20, Pace::Slow, End::Kept, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString keyPath = c.spec.keyPath;
        // Turns the widget's state back into the unit of the spec. An upward translation of 20
        // puts the widget at y 40, and 60 - 40 gives 20 again.
        const auto value = [&] {
            if (keyPath == QLatin1String("opacity"))
                return opacity();
            if (keyPath == QLatin1String("transform.translation.x"))
                return double(target->x() - 50);
            return double(60 - target->y());   // translation.y goes up
        };
        const double tolerance = keyPath == QLatin1String("opacity") ? 0.01 : 1.01;   // widgets move by whole pixels
        QAbstractAnimation *played = GRVAnimation::addAnimation(target, c.spec, QStringLiteral("case"));
        // Qt reports -1 for an endless animation. Otherwise each pass back and forth is counted:
        // moveY with a repeat of 4 makes 8 passes of 1000 ms, so 8000 ms.
        EXPECT_EQ(played->totalDuration(), c.end == End::Never ? -1 : c.delayMs + c.passMs * c.passes);
        played->setCurrentTime(c.delayMs + 1);
        EXPECT_NEAR(value(), c.from, tolerance);
        played->setCurrentTime(c.delayMs + c.passMs / 4);
        const double linear = c.from + (c.to - c.from) / 4;
        // Positive means ahead of an even pace, whichever way the value runs. For a fade from 1 to
        // 0 the even value after a quarter is 0.75; a slow start is still above that, and the
        // factor -1 turns the difference negative.
        const double ahead = (value() - linear) * (c.to > c.from ? 1 : -1);
        switch (c.pace) {
        case Pace::Slow: EXPECT_LT(ahead, -tolerance); break;
        case Pace::Even: EXPECT_NEAR(ahead, 0, tolerance); break;
        case Pace::Fast: EXPECT_GT(ahead, tolerance); break;
        }
        played->setCurrentTime(c.delayMs + c.passMs - 1);
        // One millisecond before the turn the value is not quite there, hence the extra 2 % of the
        // distance.
        EXPECT_NEAR(value(), c.to, std::abs(c.to - c.from) * 0.02 + tolerance);
        if (c.end != End::Never) {
            // Reaching the total duration finishes the animation, which is when its end behaviour
            // applies. Passes that go back and forth finish where they began, so
            // opacityTimes_Animation ends at 1.
            played->setCurrentTime(played->totalDuration());
            if (c.end == End::Kept)
                EXPECT_NEAR(value(), c.endValue, 1e-6);
            else
                EXPECT_EQ(target->pos(), QPoint(50, 60));
        }
        // Restores the widget's own position and opacity, so that the next case does not start
        // from this one's leftovers.
        GRVAnimation::endAnimation(target);
    }
}

TEST_F(AnimationRunner, OpacityKeptOrGivenBackAtTheEnd)
{
    QAbstractAnimation *kept = GRVAnimation::addAnimation(
        target, GRVAnimation::opacityChange_Animation(0, 0.0, 0.6, 1), QStringLiteral("fade"));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(GRVAnimation::animationForKey(target, QStringLiteral("fade")), kept);
    kept->setCurrentTime(500);
    // Half of the time gives half of the way, 0.3 of 0.6, only because the pace is symmetric; an
    // ease-in alone would be behind.
    EXPECT_NEAR(opacity(), 0.3, 0.01);   // ease-in-ease-out is symmetric
    kept->setCurrentTime(kept->totalDuration());
    EXPECT_NEAR(opacity(), 0.6, 1e-6);   // fills forwards

    AnimationSpec once = GRVAnimation::opacityChange_Animation(0, 1.0, 0.0, 1);
    // Both settings differ from the first animation, which keeps its final value. With them the
    // opacity effect itself is gone at the end, not merely set back to 1.
    once.removedOnCompletion = true;
    once.fill = Fill::Removed;
    QAbstractAnimation *removed = GRVAnimation::addAnimation(target, once, QStringLiteral("fade"));
    EXPECT_EQ(GRVAnimation::animationForKey(target, QStringLiteral("fade")), removed);   // replaced
    removed->setCurrentTime(removed->totalDuration());
    EXPECT_EQ(target->graphicsEffect(), nullptr);
}

TEST_F(AnimationRunner, BeginTimeShowsTheStartValueWhileWaiting)
{
    // moveY with a begin offset of 2: the start value shows during those 2 seconds; after its
    // single pass the widget is back at its own place.
    QAbstractAnimation *move =
        GRVAnimation::addAnimation(target, GRVAnimation::moveY(1, 10.0, 20.0, 2), QStringLiteral("move"));
    // Holds as soon as the animation is added, before time has moved: 60 minus the start value of
    // 10 gives 50.
    EXPECT_EQ(target->pos(), QPoint(50, 50));
    move->setCurrentTime(1000);
    EXPECT_EQ(target->pos(), QPoint(50, 50));
    move->setCurrentTime(2500);   // under way from 10 up to 20
    EXPECT_LT(target->y(), 50);
    EXPECT_GT(target->y(), 40);
    move->setCurrentTime(move->totalDuration());
    EXPECT_EQ(target->pos(), QPoint(50, 60));
}

// Runs in real time after the resume, so the times are compared with "at least" and the end is
// awaited rather than set.
TEST_F(AnimationRunner, PauseFreezesAndResumeContinues)
{
    QAbstractAnimation *move =
        GRVAnimation::addAnimation(target, GRVAnimation::moveX(1, 100.0, 0.0, 0), QStringLiteral("slide"));
    move->setCurrentTime(300);
    GRVAnimation::pauseAnimation(target);
    const int frozen = move->currentTime();
    GRVAnimation::pauseAnimation(target);   // a second pause keeps the first frozen time
    EXPECT_EQ(move->state(), QAbstractAnimation::Paused);
    EXPECT_EQ(move->currentTime(), frozen);
    GRVAnimation::resumeAnimation(target);
    EXPECT_EQ(move->state(), QAbstractAnimation::Running);
    GRVAnimation::resumeAnimation(target);   // resuming a running one changes nothing
    EXPECT_GE(move->currentTime(), frozen);
    // moveX takes its target value first, so the widget ends 100 to the right, at x 150, and stays
    // there.
    EXPECT_TRUE(QTest::qWaitFor([&] { return target->pos() == QPoint(150, 60); }, 60000));
}

TEST_F(AnimationRunner, EndGivesBackTheWidgetsOwnValues)
{
    // Two animations on different properties run at once under separate keys; a single
    // endAnimation has to undo both.
    GRVAnimation::addAnimation(target, GRVAnimation::moveX(1, 100.0, 0.0), QStringLiteral("slide"))->setCurrentTime(500);
    GRVAnimation::addAnimation(target, GRVAnimation::opacityForever_Animation(1, 0, 1), QStringLiteral("blink"))
        ->setCurrentTime(250);
    EXPECT_NE(target->pos(), QPoint(50, 60));
    GRVAnimation::endAnimation(target);
    EXPECT_EQ(target->pos(), QPoint(50, 60));
    EXPECT_EQ(target->graphicsEffect(), nullptr);
    EXPECT_EQ(GRVAnimation::animationForKey(target, QStringLiteral("slide")), nullptr);
}

// While the scaling is under way the widget itself is hidden and a child of the window named
// GRVAnimationSnapshot is present; at the end they change places again.
TEST_F(AnimationRunner, ScaleDrawsASnapshotUntilTheWidgetIsAtItsOwnSize)
{
    QMatrix4x4 small;
    small.scale(0.8f, 0.8f, 1);
    QAbstractAnimation *grow =
        GRVAnimation::addAnimation(target, GRVAnimation::scale3D(QMatrix4x4(), small, 0.3f, 1, 0), QStringLiteral("in"));
    grow->setCurrentTime(100);
    EXPECT_FALSE(target->isVisible());
    EXPECT_NE(window->findChild<QWidget *>(QStringLiteral("GRVAnimationSnapshot")), nullptr);
    grow->setCurrentTime(grow->totalDuration());
    EXPECT_TRUE(target->isVisible());
    EXPECT_EQ(window->findChild<QWidget *>(QStringLiteral("GRVAnimationSnapshot")), nullptr);
}

TEST_F(AnimationRunner, GroupMovesAndFadesTogether)
{
    QAbstractAnimation *group = GRVAnimation::addAnimation(
        target,
        GRVAnimation::groupAnimation({GRVAnimation::moveX(1, 0.0, -90.0, 0),
                                      GRVAnimation::opacityChange_Animation(0, 0.2, 1.0, 1)},
                                     1, AnimationSpec::Forever, 0),
        QStringLiteral("leftProImage"));
    // Each cycle lasts one second, so 1500 ms is the middle of the second one. The move from -90
    // to 0 is then at -45, and the fade from 0.2 to 1.0 is at 0.6.
    group->setCurrentTime(1500);   // half-way through the second cycle
    EXPECT_EQ(target->pos(), QPoint(50 - 45, 60));
    EXPECT_NEAR(opacity(), 0.6, 0.01);
    EXPECT_EQ(group->state(), QAbstractAnimation::Running);
}

// Nothing is played on the target itself: a child added after the call gets its own animation,
// stored under the key "subviews". It is awaited because it need not be there the moment the child
// is made.
TEST_F(AnimationRunner, TransitionPlaysOnEachNewSubWidget)
{
    GRVAnimation::prepareAnimationViews(QStringLiteral("fade"), QString(), 1, target);
    auto *child = new QWidget(target);
    EXPECT_TRUE(QTest::qWaitFor([&] { return GRVAnimation::animationForKey(child, QStringLiteral("subviews")); }, 60000));
}

TEST_F(AnimationRunner, DestroyTakesTheWidgetOffTheScreenAndLeavesItToItsOwner)
{
    GRVAnimation::addAnimation(target, GRVAnimation::moveX(1, 100.0, 0.0), QStringLiteral("slide"))->setCurrentTime(500);
    QPointer<QWidget> kept(target);
    GRVAnimation::destoryAnimation(target);
    EXPECT_FALSE(target->isVisible());
    EXPECT_EQ(GRVAnimation::animationForKey(target, QStringLiteral("slide")), nullptr);
    // Carries out any pending deleteLater() now. Without this, a widget already marked for
    // deletion would still be alive at the check below and the test would pass wrongly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(kept.isNull()) << "the owner still holds the widget";
}

TEST_F(AnimationRunner, ACumulativeRepetitionStartsWhereTheLastOneEnded)
{
    AnimationSpec spec = GRVAnimation::moveX(1, 10.0, 0.0, 3);
    // An even pace makes the values half-way through a pass exact.
    spec.timing = Timing::Linear;
    spec.cumulative = true;
    QAbstractAnimation *move = GRVAnimation::addAnimation(target, spec, QStringLiteral("step"));
    move->setCurrentTime(500);
    EXPECT_EQ(target->x(), 50 + 5);
    move->setCurrentTime(2500);   // half-way through the third pass: two whole passes behind it
    // Two whole passes of 10 plus half a pass of 5 make 25. Without cumulation, below, only the 5
    // of the current pass counts.
    EXPECT_EQ(target->x(), 50 + 25);

    spec.cumulative = false;
    move = GRVAnimation::addAnimation(target, spec, QStringLiteral("step"));
    move->setCurrentTime(2500);
    EXPECT_EQ(target->x(), 50 + 5);
}

TEST_F(AnimationRunner, ATransitionPlayedOnAWidgetRevealsItFromItsSide)
{
    // The push transition reveals from the left and stops at 40 %: the widget slides in from one
    // width to its left and stays 60 % of its width short of its place.
    QAbstractAnimation *push = GRVAnimation::addAnimation(target, GRVAnimation::pushAnimation(1), QStringLiteral("push"));
    push->setCurrentTime(1);
    // The widget is 40 wide, so it starts at x 10. At the end 60 % of the width, 24, is still
    // missing, which leaves it at x 26.
    EXPECT_EQ(target->x(), 50 - target->width());
    push->setCurrentTime(push->totalDuration());
    EXPECT_EQ(target->x(), 50 - int(std::lround(0.6 * target->width())));
}

} // namespace
