/*
 * Resets a run's figures and derives the copying total from the preparation totals.
 */
#include "GRVProgressCounter.h"

GRVProgressCounter &GRVProgressCounter::singleton()
{
    static GRVProgressCounter counter; // thread-safe first use
    return counter;
}

void GRVProgressCounter::reInit()
{
    m_prepareCurrentIndex = 0;
    m_prepareAnalysisSuccessCount = 0;
    m_prepareAnalysisOutOfCount = false;
    m_copyingCurrentIndex = 0;
    m_prepareTotalCount = 0;
    m_prepareTotalMediaCount = 0;
    m_copyingTotalCount = 0;
    m_isOutOfStorage = false;
}

void GRVProgressCounter::setMediaCopyingTotalCount(int n)
{
    // Both preparation totals must be set first: n = 10 with totals 8 and 5 gives 13.
    m_copyingTotalCount = n + m_prepareTotalCount - m_prepareTotalMediaCount;
}
