#pragma once

#include <atomic>
#include <chrono>
#include <memory>

// Whether a device still answers, shared by its lockdown connection and every service started
// on it. A device that takes in requests and answers nothing makes each library call wait its
// whole limit (tens of seconds); after the first such call every later one fails at once, until
// the device is connected again.
class DeviceResponsiveness
{
public:
    // A call that failed after waiting this long found the device not answering: a lost link
    // or a refusal fails at once.
    static constexpr std::chrono::seconds kNoAnswer{5};

    bool isUnresponsive() const { return m_unresponsive.load(); }
    void markUnresponsive() { m_unresponsive.store(true); }
    void reset() { m_unresponsive.store(false); }

    // Runs one library call. Without running it, `timedOut` when the device no longer answers;
    // `timedOut` as well, and the device marked, when it failed after waiting kNoAnswer with an
    // error that says nothing came back (noAnswer). An answer the device gave, however late
    // (a refusal on a busy machine), is passed on and marks nothing.
    template <typename Error, typename Call, typename NoAnswer>
    Error call(Error success, Error timedOut, Call &&libraryCall, NoAnswer &&noAnswer)
    {
        if (isUnresponsive())
            return timedOut;
        const auto started = std::chrono::steady_clock::now();
        const Error error = libraryCall();
        if (error == success || !noAnswer(error) || std::chrono::steady_clock::now() - started < kNoAnswer)
            return error;
        m_unresponsive.store(true);
        return timedOut;
    }

private:
    std::atomic<bool> m_unresponsive{false};
};

using DeviceResponsivenessPtr = std::shared_ptr<DeviceResponsiveness>;
