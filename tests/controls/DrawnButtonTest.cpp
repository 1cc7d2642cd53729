/*
 * Tabulates when a drawn button sends its action under four fire policies, by calling one static
 * function that needs no widget.
 */
#include "DrawnButton.h"

#include <gtest/gtest.h>

namespace {

using Policy = DrawnButton::FirePolicy;
using Action = DrawnButton::MouseAction;

struct FireCase
{
    Policy policy;
    Action action;
    bool inside;
    bool enabled;
    bool fires;
};

TEST(DrawnButtonPolicy, DecidesWhenTheActionGoesOut)
{
    // OnReleaseInside needs the pointer inside and the button enabled, OnReleaseWhileEnabled
    // ignores the position, and OnAnyRelease ignores both.
    const FireCase cases[] = {
        {Policy::OnPress, Action::Press, true, true, true},
        {Policy::OnPress, Action::Release, true, true, false},
        {Policy::OnReleaseInside, Action::Press, true, true, false},
        {Policy::OnReleaseInside, Action::Release, true, true, true},
        {Policy::OnReleaseInside, Action::Release, false, true, false},
        {Policy::OnReleaseInside, Action::Release, true, false, false},
        {Policy::OnAnyRelease, Action::Release, false, false, true},
        {Policy::OnAnyRelease, Action::Press, true, true, false},
        {Policy::OnReleaseWhileEnabled, Action::Release, false, true, true},
        {Policy::OnReleaseWhileEnabled, Action::Release, true, false, false},
    };
    int index = 0;
    for (const FireCase &c : cases) {
        // The rows have no names, so a failure is located by its row number, counted from 0.
        SCOPED_TRACE(index++);
        EXPECT_EQ(DrawnButton::fires(c.policy, c.action, c.inside, c.enabled), c.fires);
    }
}

} // namespace
