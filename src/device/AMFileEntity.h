#pragma once

#include <QString>

#include <cstdint>

// One entry of a device listing.
struct AMFileEntity {
    enum Type : uint32_t { Other = 0, File = 1, Folder = 2, CharDevice = 3, BlockDevice = 4, SymbolicLink = 5 };

    uint32_t FileType = Other;
    qint64 FileSize = 0;
    QString FilePath;   // the full device path
    QString Name;       // the last path component
    bool isCheck = false;
};
