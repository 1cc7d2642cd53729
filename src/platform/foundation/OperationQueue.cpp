#include "OperationQueue.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

// A queue's operations on its pool (its own or a shared one): at most width of them started
// there, the rest waiting in order. The pool's task that ran one operation goes on with the next
// waiting one, so a queue holds at most width of the pool's threads and its operations start in
// order. Running tasks keep the lane alive after the queue has gone.
struct OperationQueue::Lane : std::enable_shared_from_this<Lane>
{
    Lane(QThreadPool &pool, int width)
        : pool(pool)
        , width(width)
    { }

    void add(std::function<void()> operation)
    {
        {
            std::lock_guard lock(mutex);
            if (running >= width) {
                waiting.push_back(std::move(operation));
                return;
            }
            ++running;
        }
        start(std::move(operation));
    }
    void clear()
    {
        std::deque<std::function<void()>> dropped;
        {
            std::lock_guard lock(mutex);
            dropped.swap(waiting);
        }
        // Their captures are released here, outside the lock.
    }
    bool idleLocked() const { return running == 0 && waiting.empty(); }

    QThreadPool &pool;
    const int width;
    mutable std::mutex mutex;
    std::condition_variable finished;
    std::deque<std::function<void()>> waiting;
    int running = 0;

private:
    void start(std::function<void()> operation)
    {
        pool.start([lane = shared_from_this(), operation = std::move(operation)]() mutable {
            for (;;) {
                operation();
                operation = nullptr;   // what it captured goes before the lock is taken
                std::lock_guard lock(lane->mutex);
                if (lane->waiting.empty()) {
                    --lane->running;
                    lane->finished.notify_all();
                    return;
                }
                operation = std::move(lane->waiting.front());
                lane->waiting.pop_front();
            }
        });
    }
};

OperationQueue::OperationQueue(int maxConcurrentOperationCount, const QString &name)
    : m_threads(std::make_unique<QThreadPool>())
    , m_lane(std::make_shared<Lane>(*m_threads, qMax(1, maxConcurrentOperationCount)))
    , m_name(name)
{
    m_threads->setMaxThreadCount(m_lane->width);
    m_threads->setExpiryTimeout(30000);
    if (!name.isEmpty())
        m_threads->setObjectName(name);
}

OperationQueue::OperationQueue(int maxConcurrentOperationCount, QThreadPool &sharedPool, const QString &name)
    : m_lane(std::make_shared<Lane>(sharedPool, qMax(1, maxConcurrentOperationCount)))
    , m_name(name)
{ }

OperationQueue::~OperationQueue()
{
    // On threads of its own the queue waits for everything added; on a shared pool it only
    // drops what has not started.
    if (m_threads)
        waitUntilAllOperationsAreFinished();
    else
        m_lane->clear();
}

void OperationQueue::addOperation(std::function<void()> operation)
{
    m_lane->add(std::move(operation));
}

void OperationQueue::cancelAllOperations()
{
    m_lane->clear();
}

void OperationQueue::waitUntilAllOperationsAreFinished()
{
    std::unique_lock lock(m_lane->mutex);
    m_lane->finished.wait(lock, [this] { return m_lane->idleLocked(); });
}

bool OperationQueue::waitUntilAllOperationsAreFinished(int timeoutMs)
{
    if (timeoutMs < 0) {
        waitUntilAllOperationsAreFinished();
        return true;
    }
    std::unique_lock lock(m_lane->mutex);
    return m_lane->finished.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_lane->idleLocked(); });
}

bool OperationQueue::isIdle() const
{
    std::lock_guard lock(m_lane->mutex);
    return m_lane->idleLocked();
}

int OperationQueue::maxConcurrentOperationCount() const
{
    return m_lane->width;
}
