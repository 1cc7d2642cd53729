#pragma once

#include <atomic>

// The one set of scan control flags shared by the photo-junk page, the scanners
// and the device folder walk. Changes are made while holding the run's
// ScanCondition; reads outside it see the latest value.
class ScanStatus {
public:
    static ScanStatus &shareInstance();
    ScanStatus() = default;   // tests may build their own

    bool stopScan() const { return stopScan_.load(); }
    void setStopScan(bool v) { stopScan_.store(v); }
    bool isPause() const { return isPause_.load(); }
    void setIsPause(bool v) { isPause_.store(v); }
    bool stopClean() const { return stopClean_.load(); }
    void setStopClean(bool v) { stopClean_.store(v); }
    bool skipScan() const { return skipScan_.load(); }
    void setSkipScan(bool v) { skipScan_.store(v); }

private:
    std::atomic<bool> stopScan_{false};
    std::atomic<bool> isPause_{false};
    std::atomic<bool> stopClean_{false};
    std::atomic<bool> skipScan_{false};
};
