#pragma once

#include "CallWatchdog.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

// Whether a device still answers, shared by its lockdown connection and every service started
// on it. A device that takes in requests and answers nothing makes each library call wait its
// whole limit (30 s); a call that should answer at once (quickCall) waits limits().noAnswer
// instead (kNoAnswer unless a test set another).
//
// A phone can also be slow without being frozen (a big folder, a calculation, a service started
// right after it woke, every service at once right after boot), so one call that went unanswered
// only makes the device suspect: before that call's failure is reported the device is asked a
// quick question on a fresh connection (wholly within limits().question, connect included). One
// that answers is used on at once; one that does not counts as silent, and so does one whose service
// leaves a second call in a row unanswered while the device answers the question (a stuck
// service: each service is counted on its own, an answer on lockdown does not clear it).
//
// A device counted silent fails every call at once, and is asked the quick question again from a
// later call, at most once every limits().askAgainAfter: when it answers it is used again. So a
// frozen device costs a call at most the question's limit, and that once per that wait. Given a
// runner of later work (askAgainWhileSilent), a device counted silent is also asked when no call
// comes, every limits().askAgainAfter, so that one that answers again is told so by itself. A device
// silent for a stuck service answers the question all along: calls go again, but it is told as
// answering again only once a call on that service got its answer, and a call there that goes
// unanswered makes it silent again at once (it was never told otherwise).
class DeviceResponsiveness : public std::enable_shared_from_this<DeviceResponsiveness>
{
public:
    // A call that failed after waiting this long found the device not answering: a lost link
    // or a refusal fails at once. Also the longest a call that should answer at once may take.
    static constexpr std::chrono::seconds kNoAnswer{5};
    // The longest the quick question may take: a working phone answers it in milliseconds.
    static constexpr std::chrono::milliseconds kQuestionLimit{1000};
    // How often a device counted silent is asked again, at most.
    static constexpr std::chrono::seconds kAskAgainAfter{3};
    // The channel of lockdown exchanges; a service's is its name.
    static inline const QString kLockdown = QStringLiteral("lockdown");

    // How long a device is given, the production values unless a test hands in shorter ones:
    // a call that should answer at once, the quick question, and the wait before a device
    // counted silent is asked again.
    struct Limits
    {
        std::chrono::steady_clock::duration noAnswer = kNoAnswer;
        std::chrono::steady_clock::duration question = kQuestionLimit;
        std::chrono::steady_clock::duration askAgainAfter = kAskAgainAfter;
    };

    // Asks the device a quick question on a fresh connection, wholly within limits().question
    // (connect included); true when it answered. Called without any lock of this class held.
    using Question = std::function<bool()>;

    // The clock the asking again is timed by (the steady clock unless a test hands in its own).
    using Now = std::function<std::chrono::steady_clock::time_point()>;

    // Runs `task` once `after` passed, off the calling thread.
    using Later = std::function<void(std::chrono::steady_clock::duration after, std::function<void()> task)>;

    DeviceResponsiveness() = default;
    explicit DeviceResponsiveness(Question question, Now now = {})
        : DeviceResponsiveness(std::move(question), std::move(now), Limits())
    { }
    DeviceResponsiveness(Question question, Now now, Limits limits)
        : m_question(std::move(question))
        , m_now(now ? std::move(now) : Now(&std::chrono::steady_clock::now))
        , m_limits(limits)
    { }

    const Limits &limits() const { return m_limits; }

    // The limits of the devices the library attaches from now on (each device's are fixed when it
    // is attached): the production ones unless a test set others.
    static Limits limitsForNewDevices()
    {
        const auto given = s_limitsForNewDevices.load(std::memory_order_acquire);
        return given ? given() : Limits();
    }
    // For tests: `limits` gives the limits of the devices attached from now on; null restores the
    // production ones.
    static void setLimitsForNewDevices(Limits (*limits)()) { s_limitsForNewDevices.store(limits, std::memory_order_release); }

    // Silent now: calls fail at once (until a later call finds it answering again).
    bool isUnresponsive() const { return m_silent.load(); }
    // `callback` is called each time the device comes to count as silent, on the thread of the
    // call that found it (at once when it already does); it replaces the one set before.
    void whenSilent(std::function<void()> callback);
    // `callback` is called each time a device counted silent answers again, on the thread of the
    // call that found it; it replaces the one set before.
    void whenAnswersAgain(std::function<void()> callback);
    // Whether a call may go to the device: true unless it counts as silent. A silent device is
    // asked the quick question again when limits().askAgainAfter passed since it was last asked (true
    // when it answered); meanwhile false at once. Takes no lock while it asks.
    bool mayCall();
    // A call on `channel` that started at `started` went unanswered: see the class comment.
    // Without a question the device counts as silent at once.
    void noteUnanswered(std::chrono::steady_clock::time_point started, const QString &channel);
    // A call on `channel` got the device's answer: that channel is no longer suspect.
    void noteAnswered(const QString &channel)
    {
        if (m_suspects.load(std::memory_order_relaxed) > 0 || m_hasStuck.load(std::memory_order_relaxed))
            clearSuspect(channel);
    }
    void reset();

    // From now on, while the device counts as silent it is asked the quick question again every
    // limits().askAgainAfter even when no call comes (a call that asked it meanwhile counts), by
    // one task at a time run through `later`, until it answers or stopAskingAgain(). Only for a
    // device owned by a shared pointer: a task does nothing once the device is gone.
    void askAgainWhileSilent(Later later);
    // The device went: it is no longer asked again when no call comes.
    void stopAskingAgain();

    // Runs one library call on `channel`. Without running it, `timedOut` when the device no
    // longer answers; `timedOut` as well, and the device noted, when it failed after waiting
    // limits().noAnswer with an error that says nothing came back (noAnswer). An answer the device gave,
    // however late (a refusal on a busy machine), is passed on. `unanswered`, when given, is set
    // when the call went unanswered (its connection is then of no use any more). With
    // `unansweredSince` given the device is neither asked nor noted here: the caller asks mayCall()
    // before it takes its locks, and notes the start of an unanswered call put there once it let
    // go of them.
    template <typename Error, typename Call, typename NoAnswer>
    Error call(Error success, Error timedOut, Call &&libraryCall, NoAnswer &&noAnswer, bool *unanswered = nullptr,
               const QString &channel = {}, std::optional<std::chrono::steady_clock::time_point> *unansweredSince = nullptr)
    {
        if (!unansweredSince && !mayCall())
            return timedOut;
        if (isUnresponsive())
            return timedOut;
        const auto started = std::chrono::steady_clock::now();
        const Error error = libraryCall();
        return judged(error, success, timedOut, started, false, noAnswer, unanswered, channel, unansweredSince);
    }

    // The same for a call that should answer at once (a value, a file's information, a folder's
    // names, an open or a close) on its connection's socket: still waiting after limits().noAnswer, the
    // socket is shut down, which ends the call, and the device is noted. Calls that may work
    // long (a big read, a write) use call(). Calls on one connection must not overlap, so that
    // the limit counts the device's time only. `unanswered` is also set when the socket was shut
    // down just after the call answered.
    template <typename Error, typename Call, typename NoAnswer>
    Error quickCall(int socket, Error success, Error timedOut, Call &&libraryCall, NoAnswer &&noAnswer,
                    bool *unanswered = nullptr, const QString &channel = {},
                    std::optional<std::chrono::steady_clock::time_point> *unansweredSince = nullptr)
    {
        if (!unansweredSince && !mayCall())
            return timedOut;
        if (isUnresponsive())
            return timedOut;
        const auto started = std::chrono::steady_clock::now();
        Error error = timedOut;
        const CallWatchdog::Outcome watched = CallWatchdog::run(socket, m_limits.noAnswer, [&] {
            error = libraryCall();
            return error == success || !noAnswer(error);
        });
        if (watched.socketShut && unanswered)
            *unanswered = true;
        return judged(error, success, timedOut, started, watched.cut, noAnswer, unanswered, channel, unansweredSince);
    }

private:
    template <typename Error, typename NoAnswer>
    Error judged(Error error, Error success, Error timedOut, std::chrono::steady_clock::time_point started, bool cut,
                 NoAnswer &noAnswer, bool *unanswered, const QString &channel,
                 std::optional<std::chrono::steady_clock::time_point> *unansweredSince)
    {
        if (!cut && (error == success || !noAnswer(error))) {
            noteAnswered(channel);
            return error;
        }
        // A lost link or a shut connection fails at once: no sign of a silent device.
        if (!cut && std::chrono::steady_clock::now() - started < m_limits.noAnswer)
            return error;
        if (unanswered)
            *unanswered = true;
        if (unansweredSince)
            *unansweredSince = started;
        else
            noteUnanswered(started, channel);
        return timedOut;
    }
    void clearSuspect(const QString &channel);
    // Hands the next task of askAgainWhileSilent to m_later, due `after` from now.
    void scheduleAskingAgain(std::chrono::steady_clock::duration after);
    // The task: asks the device when the wait since its last question passed, and hands in the
    // next task while it still counts as silent.
    void askAgainUnasked();
    // Asks the question with m_mutex unlocked (`lock` holds it before and after); one at a time.
    bool ask(std::unique_lock<std::mutex> &lock);
    // Counts as silent, for a stuck service when `stuck` names one; told unless it was already
    // told for one.
    void becomeSilent(std::unique_lock<std::mutex> &lock, const QString &stuck);

    Question m_question;
    Now m_now = &std::chrono::steady_clock::now;
    Limits m_limits;
    mutable std::mutex m_mutex;   // guards what follows; never held while the question waits
    std::condition_variable m_asked;
    bool m_asking = false;        // a question is out
    std::function<void()> m_whenSilent;
    std::function<void()> m_whenAnswersAgain;
    std::atomic<bool> m_silent{false};
    // Channels that left a call unanswered, each with when the device answered the question
    // since; no call on them has got its answer since.
    std::map<QString, std::chrono::steady_clock::time_point> m_suspectSince;
    std::atomic<int> m_suspects{0};   // m_suspectSince's size
    // The stuck service the device was told silent for, until a call on it gets its answer.
    QString m_stuck;
    std::atomic<bool> m_hasStuck{false};
    std::chrono::steady_clock::time_point m_lastAsked;
    Later m_later;
    bool m_askingAgain = false;   // a task of askAgainWhileSilent is out
    bool m_wentAway = false;      // stopAskingAgain() was called

    // Read when a device is attached, on the library's threads; written by a test.
    static inline std::atomic<Limits (*)()> s_limitsForNewDevices{nullptr};
};

using DeviceResponsivenessPtr = std::shared_ptr<DeviceResponsiveness>;
