/*
 * Checks that checkpoint blocks while its control is paused, returns true once that control is
 * stopped and false otherwise, with no flag shared between controls.
 */
#include "GRVScanControl.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

using namespace std::chrono_literals;

TEST(GRVScanControl, APauseHoldsTheWorkerUntilAResumeOrAStop)
{
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stop" : "resume");
        const auto control = GRVScanControl::create();
        control->pauseScan();
        control->pauseScan();   // twice: still one pause
        std::promise<void> waiting;
        auto worker = std::async(std::launch::async, [&] {
            waiting.set_value();
            return control->checkpoint();
        });
        // The 50 ms below start only once the worker runs, so a slow thread start cannot pass for
        // a held checkpoint.
        waiting.get_future().wait();
        EXPECT_EQ(worker.wait_for(50ms), std::future_status::timeout);   // held by the pause
        if (stop)
            control->stopScan();
        else
            control->resumeScan();
        // Bounded, because get() alone would block without reporting a failure if the worker
        // stayed held.
        ASSERT_EQ(worker.wait_for(60s), std::future_status::ready);
        EXPECT_EQ(worker.get(), stop);
        EXPECT_EQ(control->isPause(), stop);   // a stop leaves the pause as it was
    }
}

TEST(GRVScanControl, EachRunHasItsOwnFlags)
{
    const auto first = GRVScanControl::create();
    const auto second = GRVScanControl::create();
    // Only the first is stopped: a flag shared between controls would make the second checkpoint
    // return true.
    first->stopScan();
    EXPECT_TRUE(first->checkpoint());
    EXPECT_FALSE(second->checkpoint());
    second->resumeScan();   // without a pause: nothing happens
    EXPECT_FALSE(second->isPause());
    EXPECT_FALSE(second->checkpoint());
}
