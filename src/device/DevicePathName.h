#pragma once

#include <QString>

// Names handed out by a device (listing entries) before they are joined to a
// path: "." and ".." are the listing's own entries and are skipped quietly; an
// empty name or one holding "/" or NUL could leave the folder and is refused
// with a log line naming the folder.
namespace DevicePathName {
enum class Verdict { Use, Skip, Refuse };
Verdict check(const QString &name, const QString &folder);

// Whether a name is one of this program's own files in transit on the device
// (".<target name>.<8 hex digits>.partial", written beside an upload's target). Such a file
// is never a user's: listings, sizes and the model leave it out.
bool isTransferTemporary(const QString &name);
// The temporary name for an upload to `targetName`.
QString transferTemporaryName(const QString &targetName);
} // namespace DevicePathName
