#pragma once

#include "CallWatchdog.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

// Whether a device still answers, shared by its lockdown connection and every service started
// on it. A device that takes in requests and answers nothing makes each library call wait its
// whole limit (30 s); a call that should answer at once (quickCall) waits kNoAnswer instead.
//
// A phone can also be slow without being frozen (a big folder, a calculation, a service started
// right after it woke), so one call that went unanswered only makes the device suspect: before
// that call's failure is reported the device is asked a quick question on a fresh connection
// (kQuestionLimit). One that answers is used on at once; one that does not, or that leaves a
// second call in a row unanswered, counts as silent: every later call fails at once, until the
// device is connected again.
class DeviceResponsiveness
{
public:
    // A call that failed after waiting this long found the device not answering: a lost link
    // or a refusal fails at once. Also the longest a call that should answer at once may take.
    static constexpr std::chrono::seconds kNoAnswer{5};
    // The longest the quick question may take: a working phone answers it in milliseconds.
    static constexpr std::chrono::milliseconds kQuestionLimit{1000};

    // Asks the device a quick question on a fresh connection within kQuestionLimit; true when it
    // answered.
    using Question = std::function<bool()>;

    DeviceResponsiveness() = default;
    explicit DeviceResponsiveness(Question question)
        : m_question(std::move(question))
    { }

    bool isUnresponsive() const { return m_silent.load(); }
    // Called once, on the thread of the call that found it, when the device comes to count as
    // silent (at once when it already does).
    void whenSilent(std::function<void()> callback);
    // A call that started at `started` went unanswered: see the class comment. Without a
    // question the device counts as silent at once. Returns whether it still answers.
    bool noteUnanswered(std::chrono::steady_clock::time_point started);
    // A call got the device's answer: the device is no longer suspect.
    void noteAnswered()
    {
        if (m_suspect.load(std::memory_order_relaxed))
            m_suspect.store(false);
    }
    void reset()
    {
        m_silent.store(false);
        m_suspect.store(false);
    }

    // Runs one library call. Without running it, `timedOut` when the device no longer answers;
    // `timedOut` as well, and the device noted, when it failed after waiting kNoAnswer with an
    // error that says nothing came back (noAnswer). An answer the device gave, however late
    // (a refusal on a busy machine), is passed on. `unanswered`, when given, is set when the
    // call went unanswered (its connection is then of no use any more).
    template <typename Error, typename Call, typename NoAnswer>
    Error call(Error success, Error timedOut, Call &&libraryCall, NoAnswer &&noAnswer, bool *unanswered = nullptr)
    {
        if (isUnresponsive())
            return timedOut;
        const auto started = std::chrono::steady_clock::now();
        const Error error = libraryCall();
        return judged(error, success, timedOut, started, false, noAnswer, unanswered);
    }

    // The same for a call that should answer at once (a value, a file's information, a folder's
    // names, an open or a close) on its connection's socket: still waiting after kNoAnswer, the
    // socket is shut down, which ends the call, and the device is noted. Calls that may work
    // long (a big read, a write) use call(). Calls on one connection must not overlap, so that
    // the limit counts the device's time only. `unanswered` is also set when the socket was shut
    // down just after the call answered.
    template <typename Error, typename Call, typename NoAnswer>
    Error quickCall(int socket, Error success, Error timedOut, Call &&libraryCall, NoAnswer &&noAnswer,
                    bool *unanswered = nullptr)
    {
        if (isUnresponsive())
            return timedOut;
        const auto started = std::chrono::steady_clock::now();
        Error error = timedOut;
        const CallWatchdog::Outcome watched = CallWatchdog::run(socket, kNoAnswer, [&] {
            error = libraryCall();
            return error == success || !noAnswer(error);
        });
        if (watched.socketShut && unanswered)
            *unanswered = true;
        return judged(error, success, timedOut, started, watched.cut, noAnswer, unanswered);
    }

private:
    template <typename Error, typename NoAnswer>
    Error judged(Error error, Error success, Error timedOut, std::chrono::steady_clock::time_point started, bool cut,
                 NoAnswer &noAnswer, bool *unanswered)
    {
        if (!cut && (error == success || !noAnswer(error))) {
            noteAnswered();
            return error;
        }
        // A lost link or a shut connection fails at once: no sign of a silent device.
        if (!cut && std::chrono::steady_clock::now() - started < kNoAnswer)
            return error;
        if (unanswered)
            *unanswered = true;
        (void)noteUnanswered(started);
        return timedOut;
    }

    Question m_question;
    std::function<void()> m_whenSilent;   // guarded by m_asking
    std::mutex m_asking;   // one question at a time; a call cut meanwhile waits for its answer
    std::atomic<bool> m_silent{false};
    // A call went unanswered and the device answered the question since, at m_answeredAt
    // (guarded by m_asking); no call has got its answer since.
    std::atomic<bool> m_suspect{false};
    std::chrono::steady_clock::time_point m_answeredAt;
};

using DeviceResponsivenessPtr = std::shared_ptr<DeviceResponsiveness>;
