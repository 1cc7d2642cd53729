#pragma once

#include "GRVResultList.h"

#include <QList>

class NotificationCenter;
class ScanCondition;
class ScanStatus;

// How the folder walk of a junk scan runs and where it reports each file it finds.
struct FolderWalkOptions {
    GRVResultList &scanResult;            // each file is added by the cleaner's counting rule
    QList<GRVFileDataPtr> &subFileList;   // and appended here
    int &subFileCount;                    // grows by one per file
    qint64 &subFileSize;                  // grows by each file's size
    NotificationCenter &nc;               // gets "Photo_Junks_Progress_Scan" for each file
    ScanCondition &condition;             // the run's lock for pause and stop
    int scanType = 0;                     // 6: files are added unchecked
    float rate = 0;                       // reported with every file, unchanged
    ScanStatus *status = nullptr;         // the run's flags; none: the process-wide ones
};
