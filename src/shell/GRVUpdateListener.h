#pragma once

#include <memory>

class GRVUpdateInfo;

// Update statuses, as the update window shows them.
namespace GRVUpdateStatus {
inline constexpr int DownloadFailed = -1;   // nothing could be fetched
inline constexpr int Unusable = -2;         // fetched, but not a usable description
inline constexpr int UpToDate = 0;
inline constexpr int NewRelease = 1;
inline constexpr int SkippedRelease = 2;    // automatic checks only: the user skipped this one
inline constexpr int NoAddress = -3;        // no description address is configured: nothing to check
} // namespace GRVUpdateStatus

// Receives the one report of an update check.
class GRVUpdateListener
{
public:
    virtual ~GRVUpdateListener() = default;
    // The description is given with statuses 0, 1 and 2, never with -1, -2 and -3.
    virtual void UpdaterStatus(int status, std::shared_ptr<const GRVUpdateInfo> UpdateInfo, bool Manual) = 0;
};
