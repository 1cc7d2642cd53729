#pragma once

#include <chrono>
#include <cstdint>

// Bounds library calls that should answer at once. The library waits up to 30 s for each answer
// and offers no way to shorten that per call; a call still waiting when its limit passes has its
// connection's socket shut down, which ends the wait at once (the call fails). The connection is
// of no use afterwards. One thread watches every running call.
class CallWatchdog
{
public:
    // Runs `call` with its connection's socket; true when the socket was shut down because
    // `call` had not returned within `limit`. Without a socket (-1) the call runs unwatched.
    // The socket must stay open until this returns (the caller holds its connection).
    template <typename Call>
    static bool run(int socket, std::chrono::steady_clock::duration limit, Call &&call)
    {
        if (socket < 0) {
            call();
            return false;
        }
        bool fired = false;
        {
            // Ended however the call ends.
            struct Watch {
                std::uint64_t ticket;
                bool &fired;
                ~Watch() { fired = disarm(ticket); }
            } watch{arm(socket, std::chrono::steady_clock::now() + limit), fired};
            call();
        }
        return fired;
    }

private:
    static std::uint64_t arm(int socket, std::chrono::steady_clock::time_point deadline);
    // Ends the watch; true when it fired. Once this returns the socket is not touched again.
    static bool disarm(std::uint64_t ticket);
};
