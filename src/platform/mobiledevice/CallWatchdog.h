#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

// Bounds library calls that should answer at once. The library waits up to 30 s for each answer
// and offers no way to shorten that per call; a call still waiting when its limit passes has its
// connection's socket shut down, which ends the wait at once (the call fails). The connection is
// of no use afterwards. One thread watches every running call.
class CallWatchdog
{
public:
    struct Outcome
    {
        // The call ended for want of an answer: its socket was shut down before it answered.
        bool cut = false;
        // The socket was shut down, before or just after the call answered: its connection is of
        // no use any more, whatever the call brought back.
        bool socketShut = false;
    };

    // Runs `call` with its connection's socket. `call` returns whether it got the device's answer
    // (a refusal is an answer). A call that answered is never counted cut, even when its limit
    // passed between its return and the end of its watch. Without a socket (-1) the call runs
    // unwatched. The socket must stay open until this returns (the caller holds its connection).
    template <typename Call>
    static Outcome run(int socket, std::chrono::steady_clock::duration limit, Call &&call)
    {
        if (socket < 0) {
            (void)call();
            return {};
        }
        // Ended however the call ends.
        struct Watch {
            std::uint64_t ticket;
            bool answered = false;
            bool ended = false;
            Outcome end()
            {
                ended = true;
                return disarm(ticket, answered);
            }
            ~Watch()
            {
                if (!ended)
                    (void)disarm(ticket, false);
            }
        } watch{arm(socket, std::chrono::steady_clock::now() + limit)};
        watch.answered = call();
        if (const auto hook = s_beforeDisarm.load(std::memory_order_acquire))
            hook(watch.ticket);
        return watch.end();
    }

    // For tests: runs between a call's return and the end of its watch, with the watch's ticket.
    static void setBeforeDisarm(void (*hook)(std::uint64_t ticket)) { s_beforeDisarm.store(hook, std::memory_order_release); }
    // For tests: the watch fires now, as at its deadline; returns once it has.
    static void fireNow(std::uint64_t ticket);

private:
    static std::uint64_t arm(int socket, std::chrono::steady_clock::time_point deadline);
    // Ends the watch, deciding under the watch's lock: cut when it fired and the call had no
    // answer. Once this returns the socket is not touched again.
    static Outcome disarm(std::uint64_t ticket, bool answered);

    // Read by every watched call on every thread, written by a test.
    static inline std::atomic<void (*)(std::uint64_t)> s_beforeDisarm{nullptr};
};
