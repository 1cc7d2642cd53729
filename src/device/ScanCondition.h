#pragma once

#include <condition_variable>
#include <mutex>

// The lock and wait/signal condition a scan run shares with its walk: pausing,
// resuming and stopping change the ScanStatus flags under the lock and signal.
class ScanCondition {
public:
    std::mutex mutex;
    std::condition_variable condition;

    void signal() { condition.notify_all(); }
};
