/*
 * Checks how a run passes from its gate through its body to the notifications it posts, and how it
 * works out progress figures. A scripted subclass supplies a body that completes or throws, while
 * the figures are tested on the base class directly. Each test that looks at notifications gives
 * the run a centre of its own with a recorder on it, so runs do not see each other's posts.
 */
#include "GRVAbstractProgress.h"
#include "GRVResultSingleton.h"
#include "GRVTransResultState.h"
#include "NotificationRecorder.h"
#include "StringTable.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

class ScriptedRun : public GRVAbstractProgress
{
public:
    enum class Body { Normal, ThrowStd, ThrowOther };
    ScriptedRun(bool allow, Body body)
        : m_allow(allow), m_body(body) {}
    // Waits here because the body uses this class's members and overrides, which are gone by the
    // time the base destructor runs.
    ~ScriptedRun() override { waitForQueue(); }

    bool beforeProgress() override { return m_allow; }
    void doProgress() override
    {
        // Counted before the throw, so a body that fails still counts as run once.
        ++bodyRuns;
        if (m_body == Body::ThrowStd)
            throw std::runtime_error("boom");
        if (m_body == Body::ThrowOther)
            throw 42;
        post(GRVTransferNotification::Complete, QStringLiteral("done"));
    }
    int bodyRuns = 0;

private:
    bool m_allow;
    Body m_body;
};

struct RunCase {
    const char *label;
    bool allow;
    ScriptedRun::Body body;
    int bodyRuns;
    QStringList names;
};

// A background run must turn an exception of either kind into a single error notification. With
// the gate closed it stays silent and the body is not entered.
TEST(GRVAbstractProgressTest, BodyGateAndExceptions)
{
    const QString error = StringTable::localizedString(QStringLiteral("MSG_SystemError_Unknown_Error"));
    const RunCase cases[] = {
        {"normal body completes", true, ScriptedRun::Body::Normal, 1, {"Trans_Complete"}},
        {"gate closed: nothing runs or posts", false, ScriptedRun::Body::Normal, 0, {}},
        {"std exception ends with an error", true, ScriptedRun::Body::ThrowStd, 1, {"Trans_Error"}},
        {"any other exception ends with an error", true, ScriptedRun::Body::ThrowOther, 1, {"Trans_Error"}},
    };
    for (const RunCase &c : cases) {
        SCOPED_TRACE(c.label);
        NotificationCenter center;
        NotificationRecorder recorder(center);
        ScriptedRun run(c.allow, c.body);
        run.setNotificationCenter(&center);
        run.startProgress();
        // bodyRuns is a plain int written by the run, so it is read only after the run has
        // finished.
        ASSERT_TRUE(run.waitUntilFinished(60000));
        EXPECT_EQ(run.bodyRuns, c.bodyRuns);
        EXPECT_EQ(recorder.names(), c.names);
        for (const Notification &n : recorder.named(GRVTransferNotification::Error)) {
            EXPECT_EQ(n.object.toString(), error);
            EXPECT_TRUE(n.userInfo.isEmpty());
        }
    }
}

// Differs from the background run in two ways: a start notification comes first, and the error
// carries the bare key instead of the localized text. The call returns true even though the body
// threw.
TEST(GRVAbstractProgressTest, InCurrentThreadPostsStartAndBareKeyOnError)
{
    NotificationCenter center;
    NotificationRecorder recorder(center);
    ScriptedRun run(true, ScriptedRun::Body::ThrowStd);
    run.setNotificationCenter(&center);
    EXPECT_TRUE(run.startProgressInCurrentThread());
    EXPECT_EQ(recorder.names(), (QStringList{"Trans_Start", "Trans_Error"}));
    EXPECT_EQ(recorder.named("Trans_Error").at(0).object.toString(), QStringLiteral("MSG_SystemError_Unknown_Error"));
}

TEST(GRVAbstractProgressTest, PostMessageSkipsEmptyTextAndClosedPage)
{
    NotificationCenter center;
    NotificationRecorder recorder(center);
    GRVAbstractProgress run;
    run.setNotificationCenter(&center);
    run.postMessage(QString());
    run.postMessage(QStringLiteral("Copying"));
    // Closing the page silences later messages; the one posted before it stays recorded.
    run.setIsCloseView(true);
    run.postMessage(QStringLiteral("After close"));
    const auto posted = recorder.all();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].name, QStringLiteral("Trans_Current_Message"));
    EXPECT_EQ(posted[0].object.toString(), QStringLiteral("Copying"));
    EXPECT_TRUE(posted[0].userInfo.isEmpty());
}

TEST(GRVAbstractProgressTest, RunOfADeviceTagsItsNotificationsWithTheDeviceKey)
{
    // The resolver finds no device, yet the key given to the constructor must still be attached.
    // It is set for the class, not for one run, and is therefore cleared again below.
    GRVAbstractProgress::setDeviceResolver([](const QString &) { return std::shared_ptr<GRVTransferFiles>(); });
    NotificationCenter center;
    NotificationRecorder recorder(center);
    GRVAbstractProgress run(QStringLiteral("serial-9"));
    run.setNotificationCenter(&center);
    run.postMessage(QStringLiteral("Copying"));
    GRVAbstractProgress::setDeviceResolver({});
    const auto posted = recorder.all();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].userInfo, (QVariantMap{{QStringLiteral("IPodUniqueKey"), QStringLiteral("serial-9")}}));
}

struct FileProgressCase {
    const char *label;
    qint64 totalSize;
    qint64 movedBefore; // bytes already counted before this piece
    int piece, fileSize, fileCopied;
    double rate;
    int item, items;
    qint64 totalTime;
    double curProgress, totalProgress;
};

TEST(GRVAbstractProgressTest, FileProgressFigures)
{
    // In the first case 1000 + 500 bytes are counted against a total of 1000, and the expected
    // total is 98 rather than 150. In the third, 250 of 1000 gives 25 percent, and 1000 bytes at a
    // rate of 100 give a total time of 10. The zero sizes in the second and last cases must yield
    // 0 instead of a division by zero.
    const FileProgressCase cases[] = {
        {"over 100 percent falls back to the item share", 1000, 1000, 500, 1000, 500, 0, 2, 4, 0, 50, 98},
        {"nothing to move gives 0", 0, 0, 100, 200, 100, 10, 1, 1, 0, 50, 0},
        {"rate gives the estimated total time", 1000, 0, 250, 1000, 250, 100, 1, 2, 10, 25, 25},
        {"empty file gives 0 for the file", 1000, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0},
    };
    for (const FileProgressCase &c : cases) {
        SCOPED_TRACE(c.label);
        NotificationCenter center;
        NotificationRecorder recorder(center);
        GRVAbstractProgress run;
        run.setNotificationCenter(&center);
        run.setTransTotalSize(c.totalSize);
        run.setTransferRate(c.rate);
        run.setCurrItemIndex(c.item);
        run.setTotalItemCount(c.items);
        // This call only raises the running byte count; its own figures do not matter, since the
        // last notification is the one examined.
        if (c.movedBefore > 0)
            run.fileCopyProgress({{"CurCopiedSize", int(c.movedBefore)}, {"FileSize", 1}, {"TotalCopiedSize", 1}});
        run.fileCopyProgress({{"CurCopiedSize", c.piece}, {"FileSize", c.fileSize}, {"TotalCopiedSize", c.fileCopied}});
        const auto posted = recorder.named("Trans_FileProgress");
        ASSERT_FALSE(posted.empty());
        const QVariantMap info = posted.back().userInfo;
        EXPECT_EQ(info.value("TotalTime").toLongLong(), c.totalTime);
        EXPECT_DOUBLE_EQ(info.value("CurProgress").toDouble(), c.curProgress);
        EXPECT_DOUBLE_EQ(info.value("TotalProgress").toDouble(), c.totalProgress);
        EXPECT_TRUE(info.contains("SpendTime"));
    }
}

// A tick first divides the bytes moved by the time so far and then adds half a second. The second
// tick therefore gives 1000 / 0.5 = 2000; advancing the time first would give 1000.
TEST(GRVAbstractProgressTest, TimerTickMeasuresRateThenAdvances)
{
    GRVAbstractProgress run;
    run.myTimerAction();
    EXPECT_DOUBLE_EQ(run.transferRate(), 0);
    EXPECT_DOUBLE_EQ(run.takeTime(), 0.5);
    run.fileCopyProgress({{"CurCopiedSize", 1000}, {"FileSize", 1000}, {"TotalCopiedSize", 1000}});
    run.myTimerAction();
    EXPECT_DOUBLE_EQ(run.transferRate(), 2000);
    EXPECT_DOUBLE_EQ(run.takeTime(), 1.0);
}

} // namespace

// Two devices' runs side by side: each keeps its own result log, so a run that starts (and
// clears its log) never wipes what the other has recorded.
TEST(GRVAbstractProgressTest, EachRunHasAResultLogOfItsOwn)
{
    // Neither run is started; the logs are used directly. Clearing the second one must leave the
    // failure count of the first at 1.
    ScriptedRun first(true, ScriptedRun::Body::Normal);
    ScriptedRun second(true, ScriptedRun::Body::Normal);
    first.transResult().addMediaFaildCount();
    first.transResult().recordMediaReult(QStringLiteral("a.jpg"), GRVTransResultStateFailed, QStringLiteral("x"), QStringLiteral("why"));
    second.transResult().reInit();
    EXPECT_NE(&first.transResult(), &second.transResult());
    EXPECT_EQ(first.transResult().mediaFaildCount(), 1);
}
