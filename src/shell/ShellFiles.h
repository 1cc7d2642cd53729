#pragma once

#include <QString>

// File operations of the shell that never follow a link: what a link points at is neither
// read, copied nor removed.
namespace ShellFiles {

// Removes the file or the folder with everything in it; a link is removed, never its target.
// Nothing there is fine. Errors are logged, not reported.
void removeTree(const QString &path);

enum class Kind { Missing, RegularFile, Folder, Other };
// What is at the path itself (a link is Other).
Kind kindOf(const QString &path);

// Copies a regular file, streamed in pieces; false (and no target left) for a link, anything
// that is not a regular file, or an error.
bool copyRegularFile(const QString &source, const QString &target, QString *error = nullptr);

// The entry at path (a link itself, not followed) is the file that reference names (a link
// there is followed): same device and inode.
bool isSameFile(const QString &path, const QString &reference);

} // namespace ShellFiles
