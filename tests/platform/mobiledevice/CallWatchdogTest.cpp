#include "CallWatchdog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A connection whose far end never answers unless told to.
struct Link
{
    int near = -1;
    int far = -1;
    Link()
    {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0) {
            near = fds[0];
            far = fds[1];
        }
    }
    ~Link()
    {
        ::close(near);
        ::close(far);
    }
    // Waits for one byte, as a library call waits for its answer: false when the wait ended
    // without one (the socket was shut down).
    bool awaitAnswer() const
    {
        char byte = 0;
        return ::recv(near, &byte, 1, 0) == 1;
    }
    void answer() const { (void)::send(far, "a", 1, MSG_NOSIGNAL); }
};

struct Outcome
{
    bool cut = false;
    bool answered = false;
    Clock::duration took{};
};

Outcome watched(const Link &link, Clock::duration limit)
{
    Outcome out;
    const auto started = Clock::now();
    out.cut = CallWatchdog::run(link.near, limit, [&] {
                  out.answered = link.awaitAnswer();
                  return out.answered;
              }).cut;
    out.took = Clock::now() - started;
    return out;
}

TEST(CallWatchdogTest, ACallAnsweredInTimeIsLeftAlone)
{
    const Link link;
    ASSERT_GE(link.near, 0);
    for (int i = 0; i < 100; ++i) {
        link.answer();
        const Outcome out = watched(link, 5s);
        ASSERT_FALSE(out.cut);
        ASSERT_TRUE(out.answered);
    }
}

TEST(CallWatchdogTest, ACallWithoutAnswerEndsAtItsLimit)
{
    const Link link;
    ASSERT_GE(link.near, 0);
    const Outcome out = watched(link, 200ms);
    EXPECT_TRUE(out.cut);
    EXPECT_FALSE(out.answered);
    EXPECT_GE(out.took, 200ms);
    EXPECT_LT(out.took, 2s);
}

// The watching thread sleeps toward the earliest deadline it knows; a call with a shorter limit,
// started while it sleeps (behind a call still waiting, or after calls with a long limit that
// have ended), is cut at its own limit all the same.
TEST(CallWatchdogTest, AShortLimitIsKeptBehindLongerOnes)
{
    const Link quiet, waiting, hanging;
    ASSERT_GE(hanging.near, 0);
    quiet.answer();
    ASSERT_FALSE(watched(quiet, 60s).cut);   // ended: its deadline is a minute away

    Outcome longer;
    std::thread other([&] { longer = watched(waiting, 60s); });
    std::this_thread::sleep_for(50ms);   // the other call is waiting with its minute's limit

    const Outcome out = watched(hanging, 200ms);
    EXPECT_TRUE(out.cut);
    EXPECT_LT(out.took, 2s);

    waiting.answer();
    other.join();
    EXPECT_FALSE(longer.cut);
    EXPECT_TRUE(longer.answered);
}

// Once every call has ended the watching thread waits for the next; it is woken for it.
TEST(CallWatchdogTest, ACallAfterAQuietSpellIsWatched)
{
    const Link link;
    ASSERT_GE(link.near, 0);
    link.answer();
    ASSERT_FALSE(watched(link, 100ms).cut);
    std::this_thread::sleep_for(300ms);   // past that call's deadline: nothing left to watch
    const Outcome out = watched(link, 200ms);
    EXPECT_TRUE(out.cut);
    EXPECT_LT(out.took, 2s);
}

// The limit may pass between a call's return and the end of its watch: the socket is shut down
// then, but the call brought its answer and is not counted cut (its connection is of no use any
// more, which the outcome says).
TEST(CallWatchdogTest, ACallThatAnsweredRightAtItsLimitIsNotCut)
{
    const Link link;
    ASSERT_GE(link.near, 0);
    link.answer();
    CallWatchdog::setBeforeDisarm([](std::uint64_t ticket) { CallWatchdog::fireNow(ticket); });
    bool answered = false;
    const CallWatchdog::Outcome out = CallWatchdog::run(link.near, 5s, [&] {
        answered = link.awaitAnswer();
        return answered;
    });
    CallWatchdog::setBeforeDisarm(nullptr);
    EXPECT_TRUE(answered);
    EXPECT_FALSE(out.cut);
    EXPECT_TRUE(out.socketShut);
    // The shutdown did happen: the connection takes nothing more.
    EXPECT_FALSE(link.awaitAnswer());
}

}   // namespace
