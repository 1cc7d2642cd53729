#pragma once

#include <QString>

// Names handed out by a device (listing entries) before they are joined to a
// path: "." and ".." are the listing's own entries and are skipped quietly; an
// empty name or one holding "/" or NUL could leave the folder and is refused
// with a log line naming the folder.
namespace DevicePathName {
enum class Verdict { Use, Skip, Refuse };
Verdict check(const QString &name, const QString &folder);
} // namespace DevicePathName
