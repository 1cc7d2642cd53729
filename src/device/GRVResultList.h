#pragma once

#include "GRVFileData.h"

#include <QList>

// The result of one junk scan: its counters and the files it found.
struct GRVResultList {
    qint64 checkFileCount = 0;
    qint64 checkFileSize = 0;
    qint64 allCheckedFileCount = 0;
    qint64 allCheckedFileSize = 0;
    qint64 cleanFileCount = 0;   // items a clean removed (the cache-file clean counts)
    qint64 cleanFileSize = 0;    // bytes a clean removed
    qint64 allSuspectedFileCount = 0;   // kept for the record's shape: zeroed by a reset, never set
    qint64 allSuspectedFileSize = 0;
    QList<GRVFileDataPtr> scanItems;
};
