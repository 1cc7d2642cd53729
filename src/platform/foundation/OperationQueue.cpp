#include "OperationQueue.h"

#include <QDeadlineTimer>

OperationQueue::OperationQueue(int maxConcurrentOperationCount, const QString &name)
    : m_name(name)
{
    m_pool.setMaxThreadCount(qMax(1, maxConcurrentOperationCount));
    m_pool.setExpiryTimeout(30000);
    if (!name.isEmpty())
        m_pool.setObjectName(name);
}

OperationQueue::~OperationQueue()
{
    m_pool.waitForDone();
}

void OperationQueue::addOperation(std::function<void()> operation)
{
    m_pool.start(std::move(operation));
}

void OperationQueue::cancelAllOperations()
{
    m_pool.clear();
}

void OperationQueue::waitUntilAllOperationsAreFinished()
{
    m_pool.waitForDone();
}

bool OperationQueue::waitUntilAllOperationsAreFinished(int timeoutMs)
{
    return m_pool.waitForDone(timeoutMs);
}

bool OperationQueue::isIdle() const
{
    return m_pool.activeThreadCount() == 0 && m_pool.waitForDone(0);
}

int OperationQueue::maxConcurrentOperationCount() const
{
    return m_pool.maxThreadCount();
}
