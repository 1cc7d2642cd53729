#pragma once

#include "ScanCondition.h"
#include "ScanStatus.h"

#include <memory>

// The pause, resume and stop of one scan-and-clean run. The page makes one per run and shares
// it (std::shared_ptr) with every scanner of the run and with the device folder walk, so a
// run that outlives its page, or a second device's run, never shares flags with another run.
// Every operation may be called from any thread.
class GRVScanControl {
public:
    GRVScanControl() = default;
    GRVScanControl(const GRVScanControl &) = delete;
    GRVScanControl &operator=(const GRVScanControl &) = delete;

    static std::shared_ptr<GRVScanControl> create() { return std::make_shared<GRVScanControl>(); }

    // Sets the pause (no signal: the worker notices it at its next checkpoint).
    void pauseScan();
    // Clears a pause and wakes the worker; nothing when not paused.
    void resumeScan();
    // Sets the stop and wakes a paused worker. The pause stays as it was.
    void stopScan();

    bool isPause() const { return status_.isPause(); }
    bool isStopped() const { return status_.stopScan(); }

    // The check every scanner makes before each item: waits while paused (until a resume or a
    // stop), then answers whether the run must stop.
    [[nodiscard]] bool checkpoint();

    // What the device folder walk takes.
    ScanCondition &condition() { return condition_; }
    ScanStatus &status() { return status_; }

private:
    ScanCondition condition_;
    ScanStatus status_;
};

using GRVScanControlPtr = std::shared_ptr<GRVScanControl>;
