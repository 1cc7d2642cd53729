// The photo-junk run without widgets or a device: scripted scanners and cleans.
#include "ScriptedJunkEngine.h"
#include "NotificationCenter.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <semaphore>

namespace {

// Drives the junk run controller from the test's thread while a scripted engine supplies the
// scanners and cleans its worker runs. A test adjusts the engine's scripts first, then calls
// make(), since the controller is given the engine and options when it is built. Two semaphores
// stop the worker at a chosen item, so Stop, Cancel or teardown can be called at a known moment
// instead of racing it. Results come back through signals, so the tests wait on spies that are
// connected before the action that triggers them.
class JunkRunControllerTest : public ::testing::Test {
protected:
    // Runs before each test, so engine scripts and clean records do not carry over. Tests that
    // loop over several cases replace the engine themselves for the same reason.
    void SetUp() override
    {
        engine = std::make_shared<ScriptedEngine>();
        options.restMs = 0;
        options.statisticsCenter = &statistics;
    }
    GRVJunkRunController &make()
    {
        // The new controller keeps whatever engine and options hold at this moment. A test that
        // swaps the engine must call make() again, which also destroys the previous controller and
        // leaves older references to it dangling.
        controller = std::make_unique<GRVJunkRunController>(engine, options);
        return *controller;
    }
    // Runs a whole scan with nobody interrupting it. A timeout ends only this helper, because
    // ASSERT returns from the function it stands in, so the calling test carries on and its own
    // checks fail too.
    void scanToEnd(GRVJunkRunController &c)
    {
        // Connected before the scan starts, so an end that comes quickly is still recorded.
        QSignalSpy done(&c, &GRVJunkRunController::scanFinished);
        c.scanPhotoTrash();
        ASSERT_TRUE(done.wait(60000));
    }
    // Blocks the worker before the given item of the given type until released.
    void gateAt(int type, int item)
    {
        // The hook runs on the scanning worker. It first reports that the item is reached and then
        // blocks, so once waitReached() returns, the items before this one are done and this one
        // is not. Item 1, for example, leaves a partial result of one item.
        engine->scripts[type].beforeItem = [this, item](int, int i) {
            if (i == item) {
                reached.release();
                gate.acquire();
            }
        };
    }
    void waitReached()
    {
        // Polls instead of blocking on the semaphore, so that the event loop keeps running and
        // signals queued by the worker are delivered meanwhile.
        ASSERT_TRUE(QTest::qWaitFor([this] { return reached.try_acquire(); }, 60000));
    }

    std::shared_ptr<ScriptedEngine> engine;
    GRVJunkRunController::Options options;
    // Declared before the controller and therefore destroyed after it, which keeps the pointer in
    // options valid for the controller's whole life.
    NotificationCenter statistics;
    std::unique_ptr<GRVJunkRunController> controller;
    // Signals from the worker to the test. A release that comes before the matching acquire is
    // remembered, so neither side has to arrive first.
    std::binary_semaphore reached{0};
    // Signals from the test to the worker. Each release lets one blocked hook go on, so a gated
    // test must release it or the worker stays blocked.
    std::binary_semaphore gate{0};
};

// Valid rates follow 90 - 360 * rate: 0.1 gives 90 - 36 = 54 and 0.5 gives 90 - 180 = -90. Zero,
// negative, above one, NaN, empty and non-numeric rates all give the angle of a full ring, -270,
// so zero does not give the 90 of the formula.
TEST(JunkRunAngle, RateToAngleTable)
{
    struct Case {
        QVariant rate;
        double angle;
    } cases[] = {
        {0.1, 54.0},
        {0.25, 0.0},
        {0.5, -90.0},
        {1.0, -270.0},
        {0.0, -270.0},
        {-0.2, -270.0},
        {1.5, -270.0},
        {QVariant(), -270.0},
        {std::numeric_limits<double>::quiet_NaN(), -270.0},
        {QStringLiteral("not a number"), -270.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rate.toString().toStdString());
        // A tolerance is needed because rates such as 0.1 have no exact binary form.
        EXPECT_NEAR(GRVJunkRunController::angleForRate(c.rate), c.angle, 1e-4);
    }
}

TEST_F(JunkRunControllerTest, ScanFindsEveryCategoryAndListsThem)
{
    auto &c = make();
    EXPECT_EQ(c.getCheckSize(), 0);
    QSignalSpy found(&c, &GRVJunkRunController::categoryFound);
    QSignalSpy rings(&c, &GRVJunkRunController::ringStarted);
    scanToEnd(c);
    EXPECT_EQ(c.pageState(), GRVPageState::Listed);
    EXPECT_EQ(c.actionTitleKey(), "MainButton_Clean");
    EXPECT_TRUE(c.actionEnabled());
    EXPECT_EQ(found.count(), 3);
    EXPECT_EQ(rings.count(), 3);
    EXPECT_EQ(c.categorySize(GRVJunkCategory::Edited), 300);
    EXPECT_EQ(c.categorySize(GRVJunkCategory::Trash), 200);
    EXPECT_EQ(c.categorySize(GRVJunkCategory::Cache), 200);
    // Less than the 700 found. An edited photo starts with only its original side ticked, which
    // gives 200 of the 300 edited bytes; the trash and the caches start fully ticked.
    EXPECT_EQ(c.getCheckSize(), 200 + 200 + 200);
    ASSERT_EQ(engine->made.size(), 3u);
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas
    // into several macro arguments.
    EXPECT_EQ(engine->made[2]->paths_, (QStringList{"/DCIM/.THMB", "/PhotoData/Backup", "/Books/Backup"}));
}

TEST_F(JunkRunControllerTest, NothingFoundEndsWithBack)
{
    // Types 44, 46 and 4 are the edited, trash and cache scans, in the order they run. With no
    // items in any of them there is nothing to list, so the page goes straight to Finished.
    for (int type : {44, 46, 4})
        engine->scripts[type].items = 0;
    auto &c = make();
    QSignalSpy empty(&c, &GRVJunkRunController::categoryEmpty);
    scanToEnd(c);
    EXPECT_EQ(c.pageState(), GRVPageState::Finished);
    EXPECT_EQ(c.actionTitleKey(), "MainButton_Back");
    EXPECT_TRUE(c.actionEnabled());
    EXPECT_EQ(empty.count(), 3);
    c.backView();
    EXPECT_EQ(c.pageState(), GRVPageState::Idle);
    EXPECT_EQ(c.actionTitleKey(), "MainButton_Scan");
}

TEST_F(JunkRunControllerTest, StopConfirmedDuringEditedScanEndsTheRun)
{
    // Item 0 has already been scanned when the worker blocks, so there is a partial result that
    // the stop has to discard.
    gateAt(44, 1);
    auto &c = make();
    QSignalSpy done(&c, &GRVJunkRunController::scanFinished);
    QSignalSpy question(&c, &GRVJunkRunController::stopQuestion);
    QSignalSpy empty(&c, &GRVJunkRunController::categoryEmpty);
    QSignalSpy notScanned(&c, &GRVJunkRunController::categoryNotScanned);
    c.scanPhotoTrash();
    waitReached();
    c.stopScanPhotoTrash();
    EXPECT_EQ(question.count(), 1);
    // The button stays disabled while the question is open, so Stop cannot be pressed a second
    // time; either answer enables it again.
    EXPECT_FALSE(c.actionEnabled());
    gate.release();   // the scanner now waits at its checkpoint
    c.confirmStopScan();
    EXPECT_TRUE(c.actionEnabled());
    ASSERT_TRUE(done.wait(60000));
    // The stopped category's partial result is not offered; the others never started.
    EXPECT_EQ(c.pageState(), GRVPageState::Finished);
    EXPECT_EQ(c.actionTitleKey(), "MainButton_Back");
    EXPECT_EQ(c.categorySize(GRVJunkCategory::Edited), 0);
    // The scanners for all three categories are created up front, so made[1] and made[2] exist
    // even though the run ended before their turn.
    EXPECT_FALSE(engine->made[1]->started);
    EXPECT_EQ(notScanned.count(), 3) << "stopped in, or never reached: none was found empty";
    EXPECT_EQ(empty.count(), 0);
    EXPECT_FALSE(engine->made[2]->started);
    EXPECT_EQ(c.getCheckSize(), 0);
}

TEST_F(JunkRunControllerTest, StopAfterEditedScanKeepsItsResult)
{
    // Blocking at the first trash item means that the edited scan has completed, so its result is
    // whole and survives the stop.
    gateAt(46, 0);
    auto &c = make();
    QSignalSpy done(&c, &GRVJunkRunController::scanFinished);
    c.scanPhotoTrash();
    waitReached();
    c.stopScanPhotoTrash();
    gate.release();
    c.confirmStopScan();
    ASSERT_TRUE(done.wait(60000));
    // One completed category with junk is enough for Listed; compare the stop during the edited
    // scan, which ends in Finished.
    EXPECT_EQ(c.pageState(), GRVPageState::Listed);
    EXPECT_EQ(c.categorySize(GRVJunkCategory::Edited), 300);
    EXPECT_EQ(c.categorySize(GRVJunkCategory::Trash), 0);
    EXPECT_FALSE(engine->made[2]->started);
}

TEST_F(JunkRunControllerTest, StopRightAfterScanIsNeverLost)
{
    auto &c = make();
    QSignalSpy done(&c, &GRVJunkRunController::scanFinished);
    c.scanPhotoTrash();
    // Both calls come before the event loop runs again, so the controller has to remember the stop
    // for a worker that may not have started scanning.
    c.stopScanPhotoTrash();   // before the worker reached its first item
    c.confirmStopScan();
    ASSERT_TRUE(done.wait(60000));
    EXPECT_EQ(c.pageState(), GRVPageState::Finished);
    EXPECT_EQ(c.getCheckSize(), 0);
}

TEST_F(JunkRunControllerTest, StopCancelledResumes)
{
    gateAt(44, 1);
    auto &c = make();
    QSignalSpy done(&c, &GRVJunkRunController::scanFinished);
    c.scanPhotoTrash();
    waitReached();
    c.stopScanPhotoTrash();
    gate.release();
    // Cancelling lifts the pause, and the scan goes on from where it stood: the edited total is
    // the full 300 and the cache scan still gets its turn.
    c.cancelStopScan();
    EXPECT_TRUE(c.actionEnabled());
    EXPECT_EQ(c.actionTitleKey(), "MainButton_Stop");
    ASSERT_TRUE(done.wait(60000));
    EXPECT_EQ(c.pageState(), GRVPageState::Listed);
    EXPECT_EQ(c.categorySize(GRVJunkCategory::Edited), 300);
    EXPECT_TRUE(engine->made[2]->started);
}

// Stop pressed as the last scanner ended: the scan ends with the question open. The question is
// withdrawn and the pause lifted; a late answer either way leaves the finished run as it is,
// and the clean that follows has a stop of its own, neither set nor paused.
TEST_F(JunkRunControllerTest, AStopQuestionOpenWhenTheScanEndsLeavesTheRunConsistent)
{
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "late Yes" : "late No");
        // A fresh engine for each answer, so that photoCleans holds one entry in the second pass
        // as well.
        engine = std::make_shared<ScriptedEngine>();
        // Blocks after the last scanner has gone through its items. The pause that the question
        // sets then has no item left to hold up, and the scan ends unanswered.
        engine->scripts[4].afterScan = [this](int) {
            reached.release();
            gate.acquire();
        };
        auto &c = make();
        QSignalSpy done(&c, &GRVJunkRunController::scanFinished);
        QSignalSpy withdrawn(&c, &GRVJunkRunController::stopQuestionWithdrawn);
        c.scanPhotoTrash();
        waitReached();
        c.stopScanPhotoTrash();
        ASSERT_TRUE(c.isStopQuestionOpen());
        gate.release();
        ASSERT_TRUE(done.wait(60000));
        EXPECT_FALSE(c.isStopQuestionOpen());
        EXPECT_EQ(withdrawn.count(), 1);
        // A pause left set would outlive the question that could lift it.
        EXPECT_FALSE(engine->made[0]->control()->isPause());
        if (confirm)
            c.confirmStopScan();
        else
            c.cancelStopScan();
        EXPECT_EQ(c.pageState(), GRVPageState::Listed);
        EXPECT_TRUE(c.actionEnabled());
        EXPECT_EQ(c.actionTitleKey(), "MainButton_Clean");
        EXPECT_EQ(c.categorySize(GRVJunkCategory::Cache), 200);

        QSignalSpy cleaned(&c, &GRVJunkRunController::cleanFinished);
        c.cleanPhotoTrash();
        c.confirmClean();
        ASSERT_TRUE(cleaned.wait(60000));
        ASSERT_EQ(engine->photoCleans.size(), 1u);
        const GRVScanControlPtr &own = engine->photoCleans[0].control;
        ASSERT_TRUE(own);
        // Compares the pointers, not the states: a clean sharing the scan's control would also be
        // hit by a late answer meant for the scan.
        EXPECT_NE(own, engine->made[0]->control());
        EXPECT_FALSE(own->isPause());
        EXPECT_FALSE(own->isStopped());
    }
}

// Stop confirmed during the trashed-photo scan: the clean of what the edited scan found gets a
// stop of its own, not the scan's, which is set.
TEST_F(JunkRunControllerTest, ACleanAfterAStoppedScanHasAStopOfItsOwn)
{
    gateAt(46, 0);
    auto &c = make();
    QSignalSpy done(&c, &GRVJunkRunController::scanFinished);
    c.scanPhotoTrash();
    waitReached();
    c.stopScanPhotoTrash();
    gate.release();
    c.confirmStopScan();
    ASSERT_TRUE(done.wait(60000));
    ASSERT_EQ(c.pageState(), GRVPageState::Listed);
    QSignalSpy cleaned(&c, &GRVJunkRunController::cleanFinished);
    c.cleanPhotoTrash();
    c.confirmClean();
    ASSERT_TRUE(cleaned.wait(60000));
    ASSERT_EQ(engine->photoCleans.size(), 1u);
    // The stop came during the trash scan, yet it shows on the edited scanner's control as well,
    // because the scanners of one run share a single control. A clean that reused it would start
    // out already stopped.
    EXPECT_TRUE(engine->made[0]->control()->isStopped());
    ASSERT_TRUE(engine->photoCleans[0].control);
    EXPECT_FALSE(engine->photoCleans[0].control->isStopped());
    EXPECT_TRUE(engine->photoCleans[0].cleanEdited);
}

TEST_F(JunkRunControllerTest, ResettingAScanResultKeepsWhatIsChecked)
{
    auto &c = make();
    scanToEnd(c);
    for (GRVAbstractScanClean *scanner : {c.getFilterPhotoScan(), c.getPhotoCachesScan()}) {
        GRVResultList &r = scanner->getScanResult();
        // Fills counters by hand so that the zeros expected after the reset prove that it cleared
        // them.
        r.cleanFileCount = 1;
        r.cleanFileSize = 10;
        r.allSuspectedFileCount = 2;
        // Copied before the reset, because r refers to the scanner's own result and changes with
        // it.
        const qint64 checkedCount = r.checkFileCount, checkedSize = r.checkFileSize;
        ASSERT_GT(checkedSize, 0);
        scanner->resetScanResult();
        // One sum covers the six totals that a reset clears. The two check totals are left out
        // because they must keep their values.
        EXPECT_EQ(r.allCheckedFileCount + r.allCheckedFileSize + r.allSuspectedFileCount + r.allSuspectedFileSize
                      + r.cleanFileCount + r.cleanFileSize,
                  0);
        EXPECT_TRUE(r.scanItems.isEmpty());
        EXPECT_TRUE(scanner->photoItems().empty());
        EXPECT_EQ(r.checkFileCount, checkedCount);
        EXPECT_EQ(r.checkFileSize, checkedSize);
    }
}

TEST_F(JunkRunControllerTest, StaleSizesClearedOnASecondRun)
{
    auto &c = make();
    scanToEnd(c);
    ASSERT_EQ(c.categorySize(GRVJunkCategory::Trash), 200);
    c.cleanPhotoTrash();
    QSignalSpy cleaned(&c, &GRVJunkRunController::cleanFinished);
    c.confirmClean();
    ASSERT_TRUE(cleaned.wait(60000));
    // Returns the page from Finished to Idle, from where a second scan can start.
    c.backView();
    // The second run: the trash scan fails, the cache scan finds nothing.
    engine->scripts[46].fail = true;
    engine->scripts[4].items = 0;
    // Connected between the runs, so the counts below belong to the second run alone.
    QSignalSpy empty(&c, &GRVJunkRunController::categoryEmpty);
    QSignalSpy notScanned(&c, &GRVJunkRunController::categoryNotScanned);
    scanToEnd(c);
    // The first run left 200 here. A failed scan must not leave that figure standing as if it had
    // just been measured.
    EXPECT_EQ(c.categorySize(GRVJunkCategory::Trash), 0);
    EXPECT_FALSE(c.categoryScanned(GRVJunkCategory::Trash));
    EXPECT_EQ(c.categoryError(GRVJunkCategory::Trash), "no database");
    EXPECT_EQ(c.categorySize(GRVJunkCategory::Cache), 0);
    // The failed scan does not know what the trash holds; the caches were found empty.
    ASSERT_EQ(notScanned.count(), 1);
    EXPECT_EQ(notScanned.at(0).at(0).toInt(), int(GRVJunkCategory::Trash));
    ASSERT_EQ(empty.count(), 1);
    EXPECT_EQ(empty.at(0).at(0).toInt(), int(GRVJunkCategory::Cache));
    // Only the originals of the edited photos are left: 200 + 0 + 0.
    EXPECT_EQ(c.getCheckSize(), 200);
}

// One row of the dispatch table. The ticks to apply come first, and the engine calls and request
// contents expected from them follow.
struct DispatchCase {
    const char *name;
    bool edited, trash, cache;
    int editedOri, editedEdit;   // check states applied to every edited photo
    int photoCleans, cacheCleans;
    bool cleanEdited, cleanTrash;
    // How many edited photos have both sides ticked and so disappear entirely. Ticking both sides
    // of the two scripted photos gives 2, ticking one side gives 0.
    size_t whole;
};

class JunkRunDispatchTest : public JunkRunControllerTest, public ::testing::WithParamInterface<DispatchCase> {};

// Sets the ticks of one row, then follows them through the question, the engine calls and the
// final page state.
TEST_P(JunkRunDispatchTest, CleanCallsTheEngineForWhatIsChecked)
{
    const DispatchCase &p = GetParam();
    auto &c = make();
    scanToEnd(c);
    for (const auto &photo : c.getFilterPhotoScan()->photoItems()) {
        // Both sides are written even when the row leaves edited photos alone, since the originals
        // are ticked after a scan.
        photo->setOriCheckState(p.edited ? p.editedOri : 0);
        photo->setEditCheckState(p.edited ? p.editedEdit : 0);
    }
    for (const auto &photo : c.getPhotoTrashScan()->photoItems())
        photo->setCheckState(p.trash ? 1 : 0);
    for (const auto &file : c.getPhotoCachesScan()->getScanResult().scanItems)
        file->checkState = p.cache ? 1 : 0;
    // The ticks were set on the items directly, so the totals have to be recounted before the plan
    // is built from them.
    c.recountEdited();
    c.recountTrash();
    c.recountCaches();

    QSignalSpy question(&c, &GRVJunkRunController::cleanQuestion);
    c.cleanPhotoTrash();
    ASSERT_EQ(question.count(), 1);
    const auto plan = question.at(0).at(0).value<GRVJunkCleanPlan>();
    // Whole removals count both kinds: two edited photos with both sides ticked, plus the two
    // trashed photos. The row "everything" gives 0 + 2 = 2.
    EXPECT_EQ(plan.wholePhotosRemoved(), int(p.whole) + (p.trash ? 2 : 0));
    EXPECT_EQ(plan.cacheFiles, p.cache ? 2 : 0);
    // The question names the database copy's folder exactly when the photo database changes.
    EXPECT_EQ(plan.backupFolder, p.photoCleans ? engine->backup : QString());

    QSignalSpy cleaned(&c, &GRVJunkRunController::cleanFinished);
    c.confirmClean();
    // These hold as soon as confirmClean() returns, before any signal from the worker is handled.
    EXPECT_EQ(c.pageState(), GRVPageState::Running);
    EXPECT_FALSE(c.actionEnabled());
    EXPECT_TRUE(c.isBusy());
    ASSERT_TRUE(cleaned.wait(60000));
    // Edited and trashed photos go out in a single request, so "everything" expects one photo
    // clean with both flags set, not two.
    EXPECT_EQ(int(engine->photoCleans.size()), p.photoCleans);
    EXPECT_EQ(engine->cacheCleans, p.cacheCleans);
    // A row with caches alone makes no photo request, and front() on an empty container is
    // undefined.
    if (p.photoCleans) {
        const GRVPhotoCleanRequest &r = engine->photoCleans.front();
        EXPECT_EQ(r.cleanEdited, p.cleanEdited);
        EXPECT_EQ(r.cleanTrash, p.cleanTrash);
        EXPECT_EQ(r.edited.size(), p.cleanEdited ? 2u : 0u);
        EXPECT_EQ(r.trashed.size(), p.cleanTrash ? 2u : 0u);
        EXPECT_EQ(r.confirmedWholeRemovals.size(), p.whole);
    }
    EXPECT_EQ(c.pageState(), GRVPageState::Finished);
    EXPECT_EQ(c.actionTitleKey(), "MainButton_Back");
    // The worker may still be winding down when cleanFinished arrives, so this polls instead of
    // checking once.
    QTRY_VERIFY_WITH_TIMEOUT(!c.isBusy(), 30000);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JunkRunDispatchTest,
    ::testing::Values(DispatchCase{"onlyCaches", false, false, true, 0, 0, 0, 1, false, false, 0},
                      DispatchCase{"onlyTrash", false, true, false, 0, 0, 1, 0, false, true, 0},
                      DispatchCase{"keepEdited", true, false, false, 1, 0, 1, 0, true, false, 0},
                      DispatchCase{"keepOriginal", true, false, false, 0, 1, 1, 0, true, false, 0},
                      DispatchCase{"removeWhole", true, false, false, 1, 1, 1, 0, true, false, 2},
                      DispatchCase{"everything", true, true, true, 1, 0, 1, 1, true, true, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(JunkRunControllerTest, CancelledCleanChangesNothing)
{
    auto &c = make();
    scanToEnd(c);
    c.cleanPhotoTrash();
    c.cancelClean();
    EXPECT_EQ(c.pageState(), GRVPageState::Listed);
    // Gives a clean started by mistake the time to finish, so the empty records below mean that
    // none ran.
    ASSERT_TRUE(c.waitUntilSafe(60000));
    EXPECT_TRUE(engine->photoCleans.empty());
    EXPECT_EQ(engine->cacheCleans, 0);
    // The question can be asked again.
    QSignalSpy question(&c, &GRVJunkRunController::cleanQuestion);
    c.cleanPhotoTrash();
    EXPECT_EQ(question.count(), 1);
}

TEST_F(JunkRunControllerTest, ChoicesChangedDuringTheQuestionAreAskedAgain)
{
    auto &c = make();
    scanToEnd(c);
    QSignalSpy question(&c, &GRVJunkRunController::cleanQuestion);
    c.cleanPhotoTrash();
    ASSERT_EQ(question.count(), 1);
    EXPECT_EQ(question.at(0).at(0).value<GRVJunkCleanPlan>().wholeEdited, 0);
    for (const auto &photo : c.getFilterPhotoScan()->photoItems())
        photo->setEditCheckState(1);   // both sides now: whole removals nobody confirmed
    c.recountEdited();
    // The ticks no longer match the plan that was shown, so this confirmation starts nothing and
    // asks again with the new plan.
    c.confirmClean();
    ASSERT_EQ(question.count(), 2);
    EXPECT_EQ(question.at(1).at(0).value<GRVJunkCleanPlan>().wholeEdited, 2);
    EXPECT_EQ(c.pageState(), GRVPageState::Listed);
    // A clean started by mistake would have run to its end by now.
    ASSERT_TRUE(c.waitUntilSafe(60000));
    EXPECT_TRUE(engine->photoCleans.empty());
    QSignalSpy cleaned(&c, &GRVJunkRunController::cleanFinished);
    // Nothing has changed since the second question, so this time the confirmation holds and the
    // clean runs.
    c.confirmClean();
    ASSERT_TRUE(cleaned.wait(60000));
    ASSERT_EQ(engine->photoCleans.size(), 1u);
    EXPECT_EQ(engine->photoCleans.front().confirmedWholeRemovals.size(), 2u);
}

TEST_F(JunkRunControllerTest, ReportShowsMeasuredBytesAndFailures)
{
    engine->photoFreed = 350;
    auto &c = make();
    scanToEnd(c);
    c.cleanPhotoTrash();
    QSignalSpy cleaned(&c, &GRVJunkRunController::cleanFinished);
    c.confirmClean();
    ASSERT_TRUE(cleaned.wait(60000));
    const auto report = cleaned.at(0).at(0).value<GRVJunkCleanReport>();
    // The freed bytes are those the engine reports, 350 for photos and 199 for caches, 549
    // together.
    EXPECT_EQ(report.bytesFreed, 350 + 199);   // not the checked 600
    ASSERT_EQ(report.failures.size(), 1);
    EXPECT_EQ(report.failures[0].reason, "restored on the device");
    // A failure listed for a single item does not turn the whole photo clean into a failed one.
    EXPECT_TRUE(report.photoCleanSucceeded);
}

TEST_F(JunkRunControllerTest, FailedPhotoCleanSaysSo)
{
    engine->photoFails = true;
    auto &c = make();
    scanToEnd(c);
    c.cleanPhotoTrash();
    QSignalSpy cleaned(&c, &GRVJunkRunController::cleanFinished);
    c.confirmClean();
    ASSERT_TRUE(cleaned.wait(60000));
    const auto report = cleaned.at(0).at(0).value<GRVJunkCleanReport>();
    EXPECT_FALSE(report.photoCleanSucceeded);
    EXPECT_EQ(report.photoCleanError, "the database changed on the device");
    // The overall result follows the photo clean: when that fails, the run has not succeeded.
    EXPECT_FALSE(report.succeeded());
}

TEST_F(JunkRunControllerTest, LateResultAfterTeardownIsDropped)
{
    gateAt(44, 1);
    auto &c = make();
    QSignalSpy any(&c, &GRVJunkRunController::ringProgress);
    QSignalSpy done(&c, &GRVJunkRunController::scanFinished);
    QSignalSpy state(&c, &GRVJunkRunController::pageStateChanged);
    c.scanPhotoTrash();
    waitReached();
    // Delivers the progress already queued by the blocked worker, so that the count taken next is
    // complete and any later increase must come from after the teardown.
    QCoreApplication::processEvents();
    const int before = any.count();
    c.teardown();
    gate.release();
    EXPECT_TRUE(c.waitUntilSafe(60000));
    // Runs the event loop for a while, so that a result queued by the ended worker would have its
    // chance to arrive.
    QTest::qWait(50);
    EXPECT_EQ(any.count(), before);
    EXPECT_EQ(done.count(), 0);
    EXPECT_EQ(state.count(), 1);   // only the scan's own start
    c.scanPhotoTrash();             // a closed page starts nothing
    // Still the three scanners of the first scan; the call after the teardown created none.
    EXPECT_EQ(engine->made.size(), 3u);
}

TEST_F(JunkRunControllerTest, CleanIsNotCutByTeardown)
{
    auto &c = make();
    scanToEnd(c);
    // The hook below uses these locals by reference, so the worker must have left the clean before
    // the test returns; the last wait sees to that.
    std::binary_semaphore inClean{0}, letGo{0};
    engine->duringClean = [&] {
        inClean.release();
        letGo.acquire();
    };
    c.cleanPhotoTrash();
    c.confirmClean();
    ASSERT_TRUE(inClean.try_acquire_for(std::chrono::seconds(5)));
    c.teardown();
    // The clean's own stop is set: it ends at its next step that changes nothing yet.
    ASSERT_TRUE(engine->photoCleans[0].control);
    EXPECT_TRUE(engine->photoCleans[0].control->isStopped());
    // A zero timeout asks without waiting. The clean is still held inside the engine, so teardown
    // has not made it safe to go on.
    EXPECT_FALSE(c.waitUntilSafe(0));
    letGo.release();
    EXPECT_TRUE(c.waitUntilSafe(60000));
    EXPECT_EQ(engine->photoCleans.size(), 1u);
}

// The page goes while its clean runs: the report the page never showed goes to the handler,
// exactly once, whichever comes first, the clean's end or the page's.
TEST_F(JunkRunControllerTest, AReportThePageNeverShowedIsHandedOn)
{
    // The three orders in which the page's end and the clean's end can fall. The report must reach
    // exactly one receiver in each.
    enum class PageGoes { BeforeTheCleanEnds, AfterTheCleanEndedUnseen, Never };
    for (const PageGoes when : {PageGoes::BeforeTheCleanEnds, PageGoes::AfterTheCleanEndedUnseen, PageGoes::Never}) {
        SCOPED_TRACE(int(when));
        engine = std::make_shared<ScriptedEngine>();
        engine->photoFreed = 1234;
        std::binary_semaphore inClean{0}, letGo{0};
        engine->duringClean = [&] {
            inClean.release();
            letGo.acquire();
        };
        auto &c = make();
        // Atomic, so that the checks hold whichever thread calls the handler.
        std::atomic<int> handedOn{0};
        std::atomic<qint64> freed{0};
        std::atomic<bool> cachesLeft{false};
        c.setUnshownReportHandler([&](const GRVJunkCleanReport &report) {
            ++handedOn;
            freed = report.bytesFreed;
            cachesLeft = report.cacheCleanSkipped;
        });
        scanToEnd(c);
        QSignalSpy shown(&c, &GRVJunkRunController::cleanFinished);
        c.cleanPhotoTrash();
        c.confirmClean();
        ASSERT_TRUE(inClean.try_acquire_for(std::chrono::seconds(30)));
        if (when == PageGoes::BeforeTheCleanEnds)
            c.teardown();
        letGo.release();
        // The worker has ended: its report waits for the GUI thread.
        ASSERT_TRUE(c.waitUntilSafe(60000));
        if (when == PageGoes::AfterTheCleanEndedUnseen)
            c.teardown();
        // The report reaches the page or the handler: one of them, once the GUI thread runs.
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown.count() + handedOn > 0; }, 30000));
        // One more round of events, so that a second delivery of the same report would show up in
        // the counts.
        QCoreApplication::processEvents();
        EXPECT_EQ(shown.count(), when == PageGoes::Never ? 1 : 0);
        EXPECT_EQ(handedOn, when == PageGoes::Never ? 0 : 1);
        // A page gone before the caches' turn leaves them; the report says so.
        if (when == PageGoes::BeforeTheCleanEnds) {
            // Only the photo bytes: teardown came while the photo clean was held, so the 199 cache
            // bytes were not freed.
            EXPECT_EQ(freed, 1234);
            EXPECT_TRUE(cachesLeft);
        } else if (when == PageGoes::AfterTheCleanEndedUnseen) {
            // Both cleans had ended before the page went, so the report has 1234 + 199 = 1433
            // bytes even though the page did not show it.
            EXPECT_EQ(freed, 1234 + 199);
            EXPECT_FALSE(cachesLeft);
        }
        // In the first two cases this is a second teardown, which must not hand the report on
        // again.
        c.teardown();
        EXPECT_EQ(handedOn, when == PageGoes::Never ? 0 : 1) << "a shown report is the page's own";
        // Destroys the controller while the semaphores and counters that its callbacks refer to
        // still exist; they go at the end of each pass.
        controller.reset();
    }
}

// Junk found and nothing ticked (a stopped scan, or everything unticked): Clean waits for a
// tick and Back leads to Scan; once something is ticked Back has nothing to do.
TEST_F(JunkRunControllerTest, NothingTickedLeadsBackToScan)
{
    auto &c = make();
    scanToEnd(c);
    ASSERT_EQ(c.pageState(), GRVPageState::Listed);
    EXPECT_FALSE(c.canGoBack());
    c.backView();
    EXPECT_EQ(c.pageState(), GRVPageState::Listed) << "something is ticked";
    // Unticking the originals is enough here, because the edited sides are not ticked after a
    // scan.
    for (const auto &photo : c.getFilterPhotoScan()->photoItems())
        photo->setOriCheckState(0);
    for (const auto &photo : c.getPhotoTrashScan()->photoItems())
        photo->setCheckState(0);
    for (const auto &file : c.getPhotoCachesScan()->getScanResult().scanItems)
        file->checkState = 0;
    // Brings the totals, the button and the way back in line with the new ticks in one call, where
    // the other tests recount by category.
    c.checksChanged();
    EXPECT_EQ(c.getCheckSize(), 0);
    EXPECT_EQ(c.actionTitleKey(), "MainButton_Clean");
    EXPECT_FALSE(c.actionEnabled());
    EXPECT_TRUE(c.canGoBack());
    // With nothing ticked there is nothing to ask about or clean, so the call must leave the
    // engine alone.
    c.cleanPhotoTrash();
    EXPECT_TRUE(engine->photoCleans.empty());
    QSignalSpy back(&c, &GRVJunkRunController::wentBack);
    c.backView();
    EXPECT_EQ(back.count(), 1);
    EXPECT_EQ(c.pageState(), GRVPageState::Idle);
    EXPECT_EQ(c.actionTitleKey(), "MainButton_Scan");
    EXPECT_TRUE(c.actionEnabled());
}

TEST_F(JunkRunControllerTest, StatisticsSizePostsTheCheckedTotal)
{
    auto &c = make();
    scanToEnd(c);
    // A value no total can have, which tells a notification that did not come from one that
    // carried zero.
    qint64 posted = -1;
    statistics.addObserver(QStringLiteral("Statistics_Size"),
                           [&](const Notification &n) { posted = n.userInfo.value("TotalSize").toLongLong(); });
    // Ticking the second side raises the edited share from 200 to the full 300, so the posted
    // total must be 700 and not the 600 that stood after the scan.
    for (const auto &photo : c.getFilterPhotoScan()->photoItems())
        photo->setEditCheckState(1);
    c.recountEdited();
    c.postStatisticsSize();
    EXPECT_EQ(posted, 300 + 200 + 200);
}

} // namespace
