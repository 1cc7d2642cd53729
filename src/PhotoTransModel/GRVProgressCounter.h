#pragma once
#include <atomic>

// The figures of a run's preparation and copying phases. One object for the process; each
// run resets it when it is created. Fields are atomic: the run's worker writes them while
// the interface reads them.
class GRVProgressCounter
{
public:
    static GRVProgressCounter &singleton();
    GRVProgressCounter() = default; // tests build their own

    void reInit();
    // copyingTotalCount = n + prepareTotalCount - prepareTotalMediaCount
    void setMediaCopyingTotalCount(int n);

    int prepareCurrentIndex() const { return m_prepareCurrentIndex; }
    void setPrepareCurrentIndex(int v) { m_prepareCurrentIndex = v; }
    int prepareAnalysisSuccessCount() const { return m_prepareAnalysisSuccessCount; }
    void setPrepareAnalysisSuccessCount(int v) { m_prepareAnalysisSuccessCount = v; }
    void addPrepareAnalysisSuccess() { ++m_prepareAnalysisSuccessCount; }
    bool prepareAnalysisOutOfCount() const { return m_prepareAnalysisOutOfCount; }
    void setPrepareAnalysisOutOfCount(bool v) { m_prepareAnalysisOutOfCount = v; }
    int prepareTotalCount() const { return m_prepareTotalCount; }
    void setPrepareTotalCount(int v) { m_prepareTotalCount = v; }
    int copyingCurrentIndex() const { return m_copyingCurrentIndex; }
    void setCopyingCurrentIndex(int v) { m_copyingCurrentIndex = v; }
    int copyingTotalCount() const { return m_copyingTotalCount; }
    void setCopyingTotalCount(int v) { m_copyingTotalCount = v; }
    int prepareTotalMediaCount() const { return m_prepareTotalMediaCount; }
    void setPrepareTotalMediaCount(int v) { m_prepareTotalMediaCount = v; }
    bool isOutOfStorage() const { return m_isOutOfStorage; }
    void setIsOutOfStorage(bool v) { m_isOutOfStorage = v; }

private:
    std::atomic<int> m_prepareCurrentIndex{0};
    std::atomic<int> m_prepareAnalysisSuccessCount{0};
    std::atomic<bool> m_prepareAnalysisOutOfCount{false};
    std::atomic<int> m_prepareTotalCount{0};
    std::atomic<int> m_copyingCurrentIndex{0};
    std::atomic<int> m_copyingTotalCount{0};
    std::atomic<int> m_prepareTotalMediaCount{0};
    std::atomic<bool> m_isOutOfStorage{false};
};
