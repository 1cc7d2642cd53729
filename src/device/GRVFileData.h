#pragma once

#include <QString>

#include <memory>

// One file found by a junk scan.
struct GRVFileData {
    int checkState = 0;      // 1 checked, 0 not
    qint64 fileSize = 0;     // bytes
    QString filePath;        // device path
    QString fileName;        // last path component
};

using GRVFileDataPtr = std::shared_ptr<GRVFileData>;
