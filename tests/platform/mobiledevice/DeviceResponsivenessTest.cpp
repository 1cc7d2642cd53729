// When a device counts as silent, when it is asked again and when it is used again, with a
// question that counts how often it is asked, on a clock the test moves on.
#include "DeviceResponsiveness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Time as the test moves it on.
struct TestClock
{
    std::atomic<Clock::rep> ticks{Clock::now().time_since_epoch().count()};
    Clock::time_point now() const { return Clock::time_point(Clock::duration(ticks.load())); }
    void advance(Clock::duration by) { ticks += by.count(); }
};

struct Device {
    TestClock clock;
    std::atomic<int> asked{0};
    std::atomic<bool> answers{true};
    DeviceResponsiveness responsiveness{[this] {
                                            ++asked;
                                            return answers.load();
                                        },
                                        [this] { return clock.now(); }};
    // A call every 20 ms until `done` or `bound` passed on the device's clock.
    template <typename Done> int callEvery20msUntil(Done done, Clock::duration bound)
    {
        const auto started = clock.now();
        int calls = 0;
        while (!done() && clock.now() - started < bound) {
            ++calls;
            clock.advance(20ms);
        }
        return calls;
    }
};

const QString kFiles = QStringLiteral("com.apple.afc");
const QString &kLockdown = DeviceResponsiveness::kLockdown;

// Unanswered calls in a row, each started after the question before it was answered, while the
// device answers its quick question.
TEST(DeviceResponsivenessTest, ASecondUnansweredCallOfTheSameServiceCountsSilent)
{
    const struct {
        const char *name;
        QString first;
        QString answeredBetween;   // empty: no call answered between the two
        QString second;
        bool silent;
        int questions;
    } cases[] = {
        {"the same service twice", kFiles, {}, kFiles, true, 1},
        {"the same service, lockdown answering between", kFiles, kLockdown, kFiles, true, 1},
        {"the same service, itself answering between", kFiles, kFiles, kFiles, false, 2},
        {"two services, one each", kFiles, {}, kLockdown, false, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Device device;
        device.responsiveness.noteUnanswered(device.clock.now(), c.first);
        EXPECT_FALSE(device.responsiveness.isUnresponsive());
        if (!c.answeredBetween.isEmpty())
            device.responsiveness.noteAnswered(c.answeredBetween);
        device.responsiveness.noteUnanswered(device.clock.now(), c.second);
        EXPECT_EQ(device.responsiveness.isUnresponsive(), c.silent);
        EXPECT_EQ(device.asked.load(), c.questions);
    }
}

// A device counted silent is asked again from a later call, never more than once per
// kAskAgainAfter however often it is called; the calls meanwhile fail without asking. Once it
// answers, it is used again and that is told.
TEST(DeviceResponsivenessTest, ASilentDeviceIsAskedAgainAndUsedOnceItAnswers)
{
    Device device;
    device.answers = false;
    int silentTold = 0;
    int againTold = 0;
    device.responsiveness.whenSilent([&] { ++silentTold; });
    device.responsiveness.whenAnswersAgain([&] { ++againTold; });
    device.responsiveness.noteUnanswered(device.clock.now(), kFiles);
    ASSERT_TRUE(device.responsiveness.isUnresponsive());
    EXPECT_EQ(device.asked.load(), 1);
    EXPECT_EQ(silentTold, 1);

    // Called over and over while frozen: asked again once per interval, still silent.
    bool answered = false;
    const int calls = device.callEvery20msUntil(
        [&] {
            answered = answered || device.responsiveness.mayCall();
            return device.asked.load() >= 3;
        },
        4 * DeviceResponsiveness::kAskAgainAfter);
    EXPECT_FALSE(answered);
    EXPECT_EQ(device.asked.load(), 3);
    EXPECT_GT(calls, 10);   // the calls between two questions asked nothing
    EXPECT_TRUE(device.responsiveness.isUnresponsive());
    EXPECT_EQ(againTold, 0);

    // It answers: the next question finds it and the device is used again.
    device.answers = true;
    device.callEvery20msUntil([&] { return device.responsiveness.mayCall(); }, 2 * DeviceResponsiveness::kAskAgainAfter);
    EXPECT_FALSE(device.responsiveness.isUnresponsive());
    EXPECT_EQ(againTold, 1);
    EXPECT_EQ(device.asked.load(), 4);
    EXPECT_TRUE(device.responsiveness.mayCall());
    EXPECT_EQ(device.asked.load(), 4);
}

// A service stuck while the device answers its quick question (the phone's other services
// work): the device counts as silent once that service left a second call in a row unanswered,
// and that is told once. Asked again later, the answer lets calls go, so that the service can
// show it works again, but the device is not told as answering again until that service
// answers: a call on it that goes unanswered again makes the device silent at once, without a
// question and without telling it again.
TEST(DeviceResponsivenessTest, AStuckServiceIsToldOnceUntilItAnswers)
{
    Device device;
    int silentTold = 0;
    int againTold = 0;
    device.responsiveness.whenSilent([&] { ++silentTold; });
    device.responsiveness.whenAnswersAgain([&] { ++againTold; });
    device.responsiveness.noteUnanswered(device.clock.now(), kFiles);
    device.responsiveness.noteUnanswered(device.clock.now(), kFiles);
    ASSERT_TRUE(device.responsiveness.isUnresponsive());
    EXPECT_EQ(silentTold, 1);

    const auto waitForACall = [&] {
        device.callEvery20msUntil([&] { return device.responsiveness.mayCall(); }, 2 * DeviceResponsiveness::kAskAgainAfter);
    };
    for (int spell = 0; spell < 2; ++spell) {
        SCOPED_TRACE(spell);
        waitForACall();
        EXPECT_FALSE(device.responsiveness.isUnresponsive());   // calls go
        EXPECT_EQ(againTold, 0);
        const int asked = device.asked.load();
        device.responsiveness.noteUnanswered(device.clock.now(), kFiles);   // still stuck
        EXPECT_TRUE(device.responsiveness.isUnresponsive());
        EXPECT_EQ(device.asked.load(), asked);
        EXPECT_EQ(silentTold, 1);
    }

    waitForACall();
    device.responsiveness.noteAnswered(kLockdown);
    EXPECT_EQ(againTold, 0);
    device.responsiveness.noteAnswered(kFiles);
    EXPECT_EQ(againTold, 1);
    EXPECT_FALSE(device.responsiveness.isUnresponsive());
    // Answering since, it is a new spell: one unanswered call only makes it suspect.
    device.responsiveness.noteUnanswered(device.clock.now(), kFiles);
    EXPECT_FALSE(device.responsiveness.isUnresponsive());
}

// Tasks handed to a device's runner of later work, run when the test says so.
struct LaterTasks
{
    struct Task {
        Clock::duration after;
        std::function<void()> run;
    };
    std::vector<Task> pending;
    DeviceResponsiveness::Later later()
    {
        return [this](Clock::duration after, std::function<void()> run) { pending.push_back({after, std::move(run)}); };
    }
    // Runs the one task out, after moving the clock on by its wait unless told not to; false when
    // none is out.
    bool runNext(TestClock &clock, bool moveClock = true)
    {
        if (pending.size() != 1)
            return false;
        const Task task = pending.front();
        pending.clear();
        if (moveClock)
            clock.advance(task.after);
        task.run();
        return true;
    }
};

// A device others share, asked again while it counts silent even when nothing calls it.
struct IdleDevice {
    TestClock clock;
    std::atomic<int> asked{0};
    std::atomic<bool> answers{false};
    int silentTold = 0;
    int againTold = 0;
    LaterTasks tasks;
    std::shared_ptr<DeviceResponsiveness> responsiveness = std::make_shared<DeviceResponsiveness>(
        [this] {
            ++asked;
            return answers.load();
        },
        [this] { return clock.now(); });
    IdleDevice()
    {
        responsiveness->whenSilent([this] { ++silentTold; });
        responsiveness->whenAnswersAgain([this] { ++againTold; });
        responsiveness->askAgainWhileSilent(tasks.later());
    }
};

// A silent device nothing calls is still asked again, once every kAskAgainAfter, one task out at
// a time; the first question it answers tells it answers again, and the asking stops.
TEST(DeviceResponsivenessTest, AnIdleSilentDeviceIsAskedAgainUntilItAnswers)
{
    IdleDevice device;
    EXPECT_TRUE(device.tasks.pending.empty());   // answering devices are not asked
    device.responsiveness->noteUnanswered(device.clock.now(), kFiles);
    ASSERT_TRUE(device.responsiveness->isUnresponsive());
    EXPECT_EQ(device.asked.load(), 1);
    ASSERT_EQ(device.tasks.pending.size(), 1u);
    EXPECT_EQ(device.tasks.pending.front().after, DeviceResponsiveness::Limits().askAgainAfter);

    for (int round = 2; round <= 4; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(device.tasks.runNext(device.clock));
        EXPECT_EQ(device.asked.load(), round);
        EXPECT_TRUE(device.responsiveness->isUnresponsive());
    }
    EXPECT_EQ(device.againTold, 0);

    device.answers = true;
    ASSERT_TRUE(device.tasks.runNext(device.clock));
    EXPECT_FALSE(device.responsiveness->isUnresponsive());
    EXPECT_EQ(device.againTold, 1);
    EXPECT_TRUE(device.tasks.pending.empty());

    // Silent again later: the asking starts again.
    device.answers = false;
    device.responsiveness->noteUnanswered(device.clock.now(), kFiles);
    EXPECT_EQ(device.silentTold, 2);
    EXPECT_EQ(device.tasks.pending.size(), 1u);
}

// A call that asked the device meanwhile counts: the task out asks only once the wait since that
// question passed. A device that went is not asked again.
TEST(DeviceResponsivenessTest, TheAskingAgainCountsOtherQuestionsAndStopsWhenTheDeviceWent)
{
    IdleDevice device;
    device.responsiveness->noteUnanswered(device.clock.now(), kFiles);
    ASSERT_EQ(device.tasks.pending.size(), 1u);
    const auto wait = DeviceResponsiveness::Limits().askAgainAfter;

    // A call asks it just as its task falls due: the task asks nothing and is out again for the
    // whole wait since that question.
    device.clock.advance(wait);
    EXPECT_FALSE(device.responsiveness->mayCall());
    ASSERT_EQ(device.asked.load(), 2);
    ASSERT_TRUE(device.tasks.runNext(device.clock, false));
    EXPECT_EQ(device.asked.load(), 2);
    ASSERT_EQ(device.tasks.pending.size(), 1u);
    EXPECT_EQ(device.tasks.pending.front().after, wait);
    ASSERT_TRUE(device.tasks.runNext(device.clock));
    EXPECT_EQ(device.asked.load(), 3);

    device.responsiveness->stopAskingAgain();
    ASSERT_TRUE(device.tasks.runNext(device.clock));
    EXPECT_EQ(device.asked.load(), 3);
    EXPECT_TRUE(device.tasks.pending.empty());

    // Nor is a device gone by the time its task runs.
    IdleDevice gone;
    gone.responsiveness->noteUnanswered(gone.clock.now(), kFiles);
    const LaterTasks::Task task = gone.tasks.pending.front();
    gone.responsiveness.reset();
    task.run();   // must not touch what went
}

} // namespace
