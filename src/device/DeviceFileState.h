#pragma once

#include "AMFileEntity.h"

#include <QString>
#include <QVariantMap>

// What the device's file service says of one path, without following a link.
struct DeviceFileState
{
    uint32_t type = AMFileEntity::Other;   // AMFileEntity::Type
    qint64 size = 0;
    qint64 modifiedNs = 0;   // st_mtime, nanoseconds since 1970
    QString linkTarget;   // a link's target as the device gives it

    bool isFile() const { return type == AMFileEntity::File; }
    bool isFolder() const { return type == AMFileEntity::Folder; }
    friend bool operator==(const DeviceFileState &, const DeviceFileState &) = default;

    // From the file information the file service answers ("st_ifmt", "st_size", "st_mtime_ns",
    // "LinkTarget").
    static DeviceFileState fromInfo(const QVariantMap &info);
};
