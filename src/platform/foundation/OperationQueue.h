#pragma once

#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>

// An operation queue of a given width: at most maxConcurrentOperationCount of its operations
// run at once, started in the order they were added (and run in that order when the width is 1).
//
// By default the queue runs them on threads of its own, and its destructor waits for every
// operation added. Given a pool shared with other queues, it starts them there instead, each
// queue within its own width and all of them within the pool's threads; such a queue never
// waits when it goes: it drops its operations not yet started, its running ones finish on the
// pool, and whoever owns the pool waits for them.
class OperationQueue {
public:
    explicit OperationQueue(int maxConcurrentOperationCount = 1, const QString &name = {});
    OperationQueue(int maxConcurrentOperationCount, QThreadPool &sharedPool, const QString &name = {});
    ~OperationQueue();
    OperationQueue(const OperationQueue &) = delete;
    OperationQueue &operator=(const OperationQueue &) = delete;

    void addOperation(std::function<void()> operation);
    // Removes every operation that has not started; running ones finish.
    void cancelAllOperations();
    void waitUntilAllOperationsAreFinished();
    [[nodiscard]] bool waitUntilAllOperationsAreFinished(int timeoutMs);
    bool isIdle() const;
    int maxConcurrentOperationCount() const;
    QString name() const { return m_name; }

private:
    struct Lane;

    std::unique_ptr<QThreadPool> m_threads;   // the queue's own threads; none on a shared pool
    std::shared_ptr<Lane> m_lane;
    QString m_name;
};
