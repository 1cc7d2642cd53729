#include "OffGuiThread.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSemaphore>
#include <QTest>

#include <atomic>
#include <memory>
#include <optional>

namespace {

// An owner with one kind of request; a worker of its own pool waits on a gate where told to.
class Owner : public QObject
{
public:
    WorkGeneration loads;
    std::vector<int> applied;
    QThread *appliedOn = nullptr;
};

struct Gate
{
    QSemaphore open;
    void pass() { ASSERT_TRUE(open.tryAcquire(1, 10000)); }
};

// Until the pool is idle and what its workers posted has been delivered.
void drain(QThreadPool &pool)
{
    ASSERT_TRUE(pool.waitForDone(10000));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

TEST(OffGuiThread, WorkRunsOnThePoolAndTheResultComesBackLaterOnTheOwnersThread)
{
    QThreadPool pool;
    Owner owner;
    QThread *workedOn = nullptr;
    std::unique_ptr<int> received;
    runOffGuiThread(&owner, owner.loads.next(),
                    [&workedOn] {
                        workedOn = QThread::currentThread();
                        return std::make_unique<int>(7);   // a result that can only move
                    },
                    [&](std::unique_ptr<int> value) {
                        owner.appliedOn = QThread::currentThread();
                        received = std::move(value);
                    },
                    &pool);
    ASSERT_TRUE(pool.waitForDone(10000));
    // Never within the call, nor from the worker: through the owner's thread's queue.
    EXPECT_FALSE(received);
    ASSERT_TRUE(QTest::qWaitFor([&] { return received != nullptr; }, 10000));
    EXPECT_EQ(*received, 7);
    EXPECT_EQ(owner.appliedOn, owner.thread());
    EXPECT_NE(workedOn, owner.thread());
}

TEST(OffGuiThread, AnOwnerDestroyedBeforeTheWorkEndsNeverSeesTheResult)
{
    QThreadPool pool;
    Gate gate;
    bool applied = false;
    auto owner = std::make_unique<Owner>();
    runOffGuiThread(owner.get(), owner->loads.next(), [&gate] { gate.pass(); }, [&applied] { applied = true; }, &pool);
    owner.reset();
    gate.open.release();
    drain(pool);
    EXPECT_FALSE(applied);
}

TEST(OffGuiThread, OfOverlappingRequestsOnlyTheNewestApplies)
{
    // Which request's work ends first must not matter.
    for (const bool olderEndsLast : {false, true}) {
        SCOPED_TRACE(olderEndsLast ? "the older request ends last" : "the older request ends first");
        QThreadPool pool;
        pool.setMaxThreadCount(2);
        Gate older, newer;
        std::atomic<int> ended{0};
        Owner owner;
        const auto request = [&](int value, Gate &gate) {
            runOffGuiThread(&owner, owner.loads.next(), [value, &gate, &ended] { gate.pass(); ++ended; return value; },
                            [&owner](int v) { owner.applied.push_back(v); }, &pool);
        };
        request(1, older);
        request(2, newer);
        Gate &first = olderEndsLast ? newer : older;
        Gate &second = olderEndsLast ? older : newer;
        // The first to end is delivered before the second ends.
        first.open.release();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ended == 1; }, 10000));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        second.open.release();
        drain(pool);
        EXPECT_EQ(owner.applied, std::vector<int>{2});
    }
}

TEST(OffGuiThread, RequestsSharingAGenerationApplyUntilItIsInvalidated)
{
    QThreadPool pool;
    Owner owner;
    const auto request = [&](int value) {
        runOffGuiThread(&owner, owner.loads.current(), [value] { return value; },
                        [&owner](int v) { owner.applied.push_back(v); }, &pool);
    };
    request(1);
    request(2);
    drain(pool);
    std::sort(owner.applied.begin(), owner.applied.end());
    EXPECT_EQ(owner.applied, (std::vector<int>{1, 2}));

    Gate gate;
    runOffGuiThread(&owner, owner.loads.current(), [&gate] { gate.pass(); }, [&owner] { owner.applied.push_back(3); },
                    &pool);
    owner.loads.invalidate();   // a close or a reset
    gate.open.release();
    drain(pool);
    EXPECT_EQ(owner.applied, (std::vector<int>{1, 2}));
}

} // namespace
