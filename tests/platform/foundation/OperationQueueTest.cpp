/*
 * Exercises OperationQueue's width, order, cancelling and destruction, on its own and on a shared
 * QThreadPool, and then the Dispatch helpers. The queue tests hold operations at a gate or
 * condition variable until as many have started as the limits allow, then let them go and compare
 * the counts. Operations refer to locals of the test, so each test waits for the queue or the pool
 * before those locals are destroyed. Waits have time limits, so a failure ends the test instead of
 * hanging it.
 */
#include "Dispatch.h"
#include "OperationQueue.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <numeric>
#include <vector>

TEST(OperationQueue, WidthOneRunsInOrderOneAtATime)
{
    OperationQueue queue(1, QStringLiteral("serial"));
    // Written without a lock: this relies on the rule being tested, that a queue of width one
    // never overlaps its operations. It is read only after the queue has finished.
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<int> maxRunning{0};
    for (int i = 0; i < 20; ++i) {
        queue.addOperation([&, i] {
            maxRunning = std::max(maxRunning.load(), ++running);
            order.push_back(i);
            --running;
        });
    }
    ASSERT_TRUE(queue.waitUntilAllOperationsAreFinished(60000));
    EXPECT_TRUE(queue.isIdle());
    EXPECT_EQ(maxRunning.load(), 1);
    std::vector<int> expected(20);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(order, expected);
}

TEST(OperationQueue, WidthLimitsConcurrency)
{
    OperationQueue queue(3);
    std::mutex mutex;
    std::condition_variable release;
    bool go = false;
    std::atomic<int> running{0};
    std::atomic<int> maxRunning{0};
    for (int i = 0; i < 9; ++i) {
        queue.addOperation([&] {
            maxRunning = std::max(maxRunning.load(), ++running);
            std::unique_lock lock(mutex);
            // Three operations stop here while the other six wait in the queue. The limit of five
            // seconds keeps them from waiting forever if the gate is never opened.
            release.wait_for(lock, std::chrono::seconds(5), [&] { return go; });
            --running;
        });
    }
    // The timer fires only when this thread's event loop runs. That is why the loop below waits in
    // slices of 10 ms and processes events in between; one long wait would keep the timer from
    // ever opening the gate.
    QTimer::singleShot(100, [&] {
        std::lock_guard lock(mutex);
        go = true;
        release.notify_all();
    });
    while (!queue.waitUntilAllOperationsAreFinished(10))
        QCoreApplication::processEvents();
    EXPECT_EQ(maxRunning.load(), 3);
}

namespace {

// Holds the operations that pass it until opened; counts how many are inside, per queue and in all.
class Gate
{
public:
    explicit Gate(int queues)
        : m_running(queues, 0)
        , m_peak(queues, 0)
    { }

    // Entering is announced before the wait, so that waitForTotal can wake up. The wait gives up
    // the mutex, which lets further operations come in and raise the peaks. Once the gate is open
    // an operation counts itself in and out without stopping.
    void pass(int queue)
    {
        std::unique_lock lock(m_mutex);
        ++m_running[queue];
        m_peak[queue] = std::max(m_peak[queue], m_running[queue]);
        m_peakTotal = std::max(m_peakTotal, ++m_total);
        m_changed.notify_all();
        m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return m_open; });
        --m_running[queue];
        --m_total;
        ++m_passed;
    }
    // Waits for an exact number, not for at least that many, so ask only for the total at which
    // the limits stop further arrivals.
    bool waitForTotal(int total)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return m_total == total; });
    }
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    std::vector<int> peaks() const
    {
        std::lock_guard lock(m_mutex);
        return m_peak;
    }
    int peakTotal() const
    {
        std::lock_guard lock(m_mutex);
        return m_peakTotal;
    }
    int passed() const
    {
        std::lock_guard lock(m_mutex);
        return m_passed;
    }

private:
    // Mutable because the const getters lock it too; they return copies taken under the lock.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    std::vector<int> m_running;
    std::vector<int> m_peak;
    int m_total = 0;
    int m_peakTotal = 0;
    int m_passed = 0;
};

}   // namespace

// Queues on one shared pool: each keeps its own width, and together they never run more than
// the pool's threads.
TEST(OperationQueue, QueuesOnASharedPoolKeepTheirWidthsWithinThePoolsLimit)
{
    struct Case
    {
        int poolThreads;
        std::vector<int> widths;
        // Empty where the split between the queues is not fixed. With widths 3 and 3 on four
        // threads the peaks may be 3 and 1 or 2 and 2, so only the upper bound of each is checked.
        std::vector<int> expectedPeaks;
        int expectedTotal;
    };
    const Case cases[] = {
        {10, {3, 2, 1}, {3, 2, 1}, 6},   // room for every queue's width
        {4, {3, 3}, {}, 4},   // the pool is the tighter limit
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "pool " << c.poolThreads << " threads");
        QThreadPool pool;
        pool.setMaxThreadCount(c.poolThreads);
        Gate gate(int(c.widths.size()));
        std::vector<std::unique_ptr<OperationQueue>> queues;
        for (int width : c.widths)
            queues.push_back(std::make_unique<OperationQueue>(width, pool));
        // More than the widest queue, so every queue still has operations waiting while the gate
        // is shut.
        const int perQueue = 8;
        for (int i = 0; i < perQueue; ++i) {
            for (int q = 0; q < int(queues.size()); ++q)
                queues[q]->addOperation([&gate, q] { gate.pass(q); });
        }
        for (size_t q = 0; q < queues.size(); ++q)
            EXPECT_EQ(queues[q]->maxConcurrentOperationCount(), c.widths[q]);
        ASSERT_TRUE(gate.waitForTotal(c.expectedTotal));
        // Whatever would start beyond a limit has a moment to do so before the gate opens.
        QThread::msleep(200);
        gate.open();
        for (auto &queue : queues)
            ASSERT_TRUE(queue->waitUntilAllOperationsAreFinished(60000));
        for (auto &queue : queues)
            EXPECT_TRUE(queue->isIdle());
        // Nothing may be lost on the way: 3 * 8 = 24 operations in the first case and 2 * 8 = 16
        // in the second.
        EXPECT_EQ(gate.passed(), perQueue * int(queues.size()));
        EXPECT_EQ(gate.peakTotal(), c.expectedTotal);
        const std::vector<int> peaks = gate.peaks();
        for (size_t q = 0; q < queues.size(); ++q) {
            if (c.expectedPeaks.empty())
                EXPECT_LE(peaks[q], c.widths[q]);
            else
                EXPECT_EQ(peaks[q], c.expectedPeaks[q]);
        }
        // An idle queue need not mean idle pool threads. The queues and the gate are destroyed
        // before the pool, so its threads are finished with first.
        ASSERT_TRUE(pool.waitForDone(60000));
    }
}

// Cancelling one queue drops its operations not yet started, in no other queue; its running one
// finishes, and what is added afterwards runs in order. Destroying a queue on a shared pool does
// not wait for its running operation.
TEST(OperationQueue, CancelOnASharedPoolDropsOnlyThatQueuesWaitingOperations)
{
    QThreadPool pool;
    pool.setMaxThreadCount(4);
    Gate gate(2);
    std::mutex mutex;
    std::vector<int> ranA, ranB;
    OperationQueue a(1, pool, QStringLiteral("a"));
    OperationQueue b(1, pool, QStringLiteral("b"));
    // Builds an operation that passes the gate and then notes its number. The vector is captured
    // by pointer and the numbers by value, because the operation runs long after this call has
    // returned.
    auto record = [&](std::vector<int> &ran, int queue, int i) {
        return [&gate, &mutex, ran = &ran, queue, i] {
            gate.pass(queue);
            std::lock_guard lock(mutex);
            ran->push_back(i);
        };
    };
    for (int i = 0; i < 5; ++i) {
        a.addOperation(record(ranA, 0, i));
        b.addOperation(record(ranB, 1, i));
    }
    // Both queues have width one, so two operations inside means that each has its operation 0
    // under way and 1 to 4 waiting.
    ASSERT_TRUE(gate.waitForTotal(2));
    // Drops 1 to 4 of queue a. Operation 0 has begun and completes, and 5 to 7 are added later,
    // which gives 0, 5, 6, 7; queue b keeps all five.
    a.cancelAllOperations();
    EXPECT_FALSE(a.isIdle());   // its first operation is still under way
    for (int i = 5; i < 8; ++i)
        a.addOperation(record(ranA, 0, i));
    gate.open();
    ASSERT_TRUE(a.waitUntilAllOperationsAreFinished(60000));
    ASSERT_TRUE(b.waitUntilAllOperationsAreFinished(60000));
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(ranA, (std::vector<int>{0, 5, 6, 7}));
        EXPECT_EQ(ranB, (std::vector<int>{0, 1, 2, 3, 4}));
    }

    // A queue going away leaves its running operation to the pool and drops its waiting ones.
    std::mutex holdMutex;
    std::condition_variable held;
    bool release = false;
    std::atomic<int> started{0};
    auto c = std::make_unique<OperationQueue>(1, pool);
    for (int i = 0; i < 3; ++i) {
        c->addOperation([&] {
            ++started;
            std::unique_lock lock(holdMutex);
            held.wait_for(lock, std::chrono::seconds(60), [&] { return release; });
        });
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return started == 1; }, 60000));
    QElapsedTimer timer;
    timer.start();
    c.reset();
    // The running operation is held until release is set further down, or for 60 seconds. A
    // destructor that waited for it would take those 60 seconds and exceed this bound.
    EXPECT_LT(timer.elapsed(), 30000);
    {
        std::lock_guard lock(holdMutex);
        release = true;
        held.notify_all();
    }
    // The operation left behind still uses the mutex and the flags above, so the pool must be done
    // before they go out of scope.
    ASSERT_TRUE(pool.waitForDone(60000));
    EXPECT_EQ(started.load(), 1);
}

TEST(Dispatch, ToMainRunsLaterOnTheMainThreadAndAfterRespectsItsContext)
{
    bool ranOnMain = false;
    std::atomic<bool> done{false};
    Dispatch::toGlobal([&] {
        EXPECT_FALSE(Dispatch::isMainThread());
        Dispatch::toMain([&] {
            ranOnMain = Dispatch::isMainThread();
            done = true;
        });
    });
    QDeadlineTimer deadline(60000);
    // This thread is the main thread, so what toMain hands over can run only while events are
    // processed here.
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(ranOnMain);

    int fired = 0;
    auto context = std::make_unique<QObject>();
    Dispatch::after(1, context.get(), [&] { ++fired; });
    auto gone = std::make_unique<QObject>();
    // Adds 100 instead of 1, so that a call for the destroyed context would show up in the sum as
    // something other than 1.
    Dispatch::after(1, gone.get(), [&] { fired += 100; });
    // Destroyed before any events are processed, so its callback cannot have fired yet.
    gone.reset();
    QDeadlineTimer wait(60000);
    while (fired == 0 && !wait.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // One more pass, to give a callback that should have been dropped the chance to show itself.
    QCoreApplication::processEvents();
    EXPECT_EQ(fired, 1);
}
