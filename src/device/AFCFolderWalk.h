#pragma once

#include "AFCAccessSession.h"
#include "FolderWalkOptions.h"

class AFCFileVerbs;
class ScanStatus;

// The folder walk of the junk scans behind AFCDirectoryAccess: every file under a device
// folder becomes a found item of the cleaner, with progress, obeying pause and stop. Reports
// its failure in what it returns, nowhere else.
class AFCFolderWalk {
public:
    AFCFolderWalk(AFCAccessSession &session, AFCFileVerbs &verbs) : session_(session), verbs_(verbs) {}

    // Fails when a folder could not be opened; a stop ends the walk with success.
    DeviceFileResult walk(const QString &path, const FolderWalkOptions &options);

private:
    DeviceFileResult step(const QString &path, const FolderWalkOptions &options, ScanStatus &status);

    AFCAccessSession &session_;
    AFCFileVerbs &verbs_;
};
