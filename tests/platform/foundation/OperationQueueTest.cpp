#include "Dispatch.h"
#include "OperationQueue.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTimer>

#include <atomic>
#include <mutex>

TEST(OperationQueue, WidthOneRunsInOrderOneAtATime)
{
    OperationQueue queue(1, QStringLiteral("serial"));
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
            release.wait_for(lock, std::chrono::seconds(5), [&] { return go; });
            --running;
        });
    }
    QTimer::singleShot(100, [&] {
        std::lock_guard lock(mutex);
        go = true;
        release.notify_all();
    });
    while (!queue.waitUntilAllOperationsAreFinished(10))
        QCoreApplication::processEvents();
    EXPECT_EQ(maxRunning.load(), 3);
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
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(ranOnMain);

    int fired = 0;
    auto context = std::make_unique<QObject>();
    Dispatch::after(1, context.get(), [&] { ++fired; });
    auto gone = std::make_unique<QObject>();
    Dispatch::after(1, gone.get(), [&] { fired += 100; });
    gone.reset();
    QDeadlineTimer wait(60000);
    while (fired == 0 && !wait.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
    EXPECT_EQ(fired, 1);
}
