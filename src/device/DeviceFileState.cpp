/*
 * Builds a file state from the file service's answer; a missing or non-numeric size or time
 * becomes 0, a missing link target an empty string.
 */
#include "DeviceFileState.h"

#include "AFCDirectoryAccess.h"

DeviceFileState DeviceFileState::fromInfo(const QVariantMap &info)
{
    DeviceFileState s;
    s.type = AFCDirectoryAccess::fileTypeFromIfmt(info.value(QStringLiteral("st_ifmt")).toString());
    s.size = info.value(QStringLiteral("st_size")).toLongLong();
    s.modifiedNs = info.value(QStringLiteral("st_mtime_ns")).toLongLong();
    s.linkTarget = info.value(QStringLiteral("LinkTarget")).toString();
    return s;
}
