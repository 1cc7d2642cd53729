#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The rules every device path must pass before the junk cleaner deletes or replaces it. Paths
// built from photo-database text ("ZDIRECTORY", "ZFILENAME") are outside input: a ".." or an
// absolute directory must never turn a delete into one outside the photo's own place.
namespace GRVJunkPaths {

// The path's components when it is relative (a single leading "/" is the media root and is
// allowed), without "." or ".." or empty components and without NUL, backslash or control
// characters; none otherwise.
std::optional<QStringList> safeComponents(const QString &path);
bool isSafe(const QString &path);
// The path in its one spelling ("a/b/c", no leading "/"), or none when it is not safe.
std::optional<QString> normalized(const QString &path);

// The components of any path text as the device would walk it from the media root: empty and
// "." components dropped, ".." taking the one before it away (never above the root). Unlike
// safeComponents it refuses nothing: it is for comparing what other rows name, not for acting.
QStringList lexicalComponents(const QString &path);

// A single safe path component (a file name with no folder part).
bool isSingleComponent(const QString &name);

// "<directory>/<fileName>" when the directory is safe and the name a single safe component.
std::optional<QString> photoPath(const QString &directory, const QString &fileName);

// Whether path lies strictly below folder (both safe), with at least `extraDepth` components
// beyond it.
bool isStrictlyBelow(const QString &path, const QString &folder, int extraDepth = 1);

// The adjustment folder of a photo on iOS 8 and later: "PhotoData/Mutations/<original without
// extension>"; none unless it lies strictly below "PhotoData/Mutations/" with at least two
// components below it (a folder and the photo's own).
std::optional<QString> adjustmentFolder(const QString &originalFilePath);

// The file name without its last extension ("IMG_0001.JPG" -> "IMG_0001").
QString stem(const QString &fileName);

// Whether the name ends in the extension of a picture or a video a photo library keeps.
bool isPhotoFileName(const QString &name);
// The original of a photo the cleaner may delete or replace: a picture or video in a folder
// below "DCIM/" ("DCIM/100APPLE/IMG_0001.JPG"). Never the photo database, never a file under
// another top folder.
bool isOriginalPhotoPath(const QString &path);
// The edited renderings the device keeps for an original: on iOS 8 and later in the photo's
// adjustment folder, on older systems under "PhotoData/Metadata/" beside the original's path
// (the full rendering, then the lesser one). Empty for a path that is not an original.
QStringList renderingPaths(const QString &originalFilePath, bool iOS8OrLater);

} // namespace GRVJunkPaths
