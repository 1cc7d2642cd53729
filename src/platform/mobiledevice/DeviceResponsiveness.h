#pragma once

#include "CallWatchdog.h"

#include <atomic>
#include <chrono>
#include <memory>

// Whether a device still answers, shared by its lockdown connection and every service started
// on it. A device that takes in requests and answers nothing makes each library call wait its
// whole limit (30 s); a call that should answer at once (quickCall) waits kNoAnswer instead.
// After the first such call every later one fails at once, until the device is connected again.
class DeviceResponsiveness
{
public:
    // A call that failed after waiting this long found the device not answering: a lost link
    // or a refusal fails at once. Also the longest a call that should answer at once may take.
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

    // The same for a call that should answer at once (a value, a file's information, a folder's
    // names, an open or a close) on its connection's socket: still waiting after kNoAnswer, the
    // socket is shut down, which ends the call, and the device is marked. Calls that may work
    // long (a big read, a write) use call(). Calls on one connection must not overlap, so that
    // the limit counts the device's time only.
    template <typename Error, typename Call, typename NoAnswer>
    Error quickCall(int socket, Error success, Error timedOut, Call &&libraryCall, NoAnswer &&noAnswer)
    {
        bool cut = false;
        const Error error = call(
            success, timedOut,
            [&] {
                Error e = timedOut;
                cut = CallWatchdog::run(socket, kNoAnswer, [&] { e = libraryCall(); });
                return e;
            },
            noAnswer);
        if (!cut)
            return error;
        m_unresponsive.store(true);
        return timedOut;
    }

private:
    std::atomic<bool> m_unresponsive{false};
};

using DeviceResponsivenessPtr = std::shared_ptr<DeviceResponsiveness>;
