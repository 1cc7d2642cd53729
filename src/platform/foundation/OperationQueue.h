#pragma once

#include <QString>
#include <QThreadPool>

#include <functional>

// An operation queue of a given width: operations run on its own threads, at most
// maxConcurrentOperationCount at once, in the order they were added when the width is 1.
class OperationQueue {
public:
    explicit OperationQueue(int maxConcurrentOperationCount = 1, const QString &name = {});
    ~OperationQueue(); // waits for the running and queued operations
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
    mutable QThreadPool m_pool;
    QString m_name;
};
