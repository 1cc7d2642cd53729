#pragma once

#include <memory>

class GRVUpdateInfo;

// The window side of the update check, which the application delegate drives: it owns the
// update window (at most one) and runs it modally. The delegate itself shows nothing.
class GRVUpdateWindowHost
{
public:
    virtual ~GRVUpdateWindowHost() = default;

    // Replaces the current update window (if any) by a new one in its waiting state.
    virtual void newUpdateWindow() = 0;
    // Shows the current update window modally; returns when it closes. Reports of the
    // check arrive while it runs.
    virtual void runUpdateWindow() = 0;
    // One report of a manual check, for the current update window.
    virtual void updaterStatus(int status, std::shared_ptr<const GRVUpdateInfo> UpdateInfo) = 0;
    // Replaces the update window by one opened on the description and runs it modally.
    virtual void showUpdatewindowByBackGround(std::shared_ptr<const GRVUpdateInfo> UpdateInfo) = 0;
};
