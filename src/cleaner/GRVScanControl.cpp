#include "GRVScanControl.h"

void GRVScanControl::pauseScan()
{
    std::lock_guard lock(condition_.mutex);
    status_.setIsPause(true);
}

void GRVScanControl::resumeScan()
{
    std::lock_guard lock(condition_.mutex);
    if (!status_.isPause())
        return;
    status_.setIsPause(false);
    condition_.signal();
}

void GRVScanControl::stopScan()
{
    std::lock_guard lock(condition_.mutex);
    status_.setStopScan(true);
    condition_.signal();
}

bool GRVScanControl::checkpoint()
{
    std::unique_lock lock(condition_.mutex);
    // A loop, not a single wait: a spurious wake-up must not end a pause.
    condition_.condition.wait(lock, [this] { return !status_.isPause() || status_.stopScan(); });
    return status_.stopScan();
}
