#pragma once
#include "PhotoLibraryManifest.h"
#include "PhotoLibraryOptions.h"

#include <optional>

namespace photolibgen {

// Writes a synthetic photo library into a simulated device's media folder: "PhotoData/Photos.sqlite"
// in the schema of the chosen system version (with "-wal" and "-shm" holding the last
// transaction), DCIM pictures and videos, thumbnails and metadata side files. Everything is
// made here and follows from the seed. The manifest says what was written and what a reader of
// the library must find.
class PhotoLibraryGenerator
{
public:
    static std::optional<PhotoLibraryManifest> generate(const PhotoLibraryOptions &options, QString *error = nullptr);

    // Whether the generator knows the schema of this system version.
    static bool supportsVersion(const QString &iosVersion);
};

// The demo library: 300 items across every category with photo junk of each kind, pictures like
// a phone camera's (kept in demoPictureCache() between runs), real movies when ffmpeg is
// installed, in the schema of the given system version (the device's own) when the generator
// knows it, else of 9.3. Album titles are ordinary ones. None (and error set) when it cannot be
// written.
using DemoProgress = std::function<void(const QString &stage, int done, int total)>;
std::optional<PhotoLibraryManifest> writeDemoLibrary(const QString &mediaDir, QString *error = nullptr,
                                                     const QString &iosVersion = QStringLiteral("9.3"),
                                                     const DemoProgress &progress = {});
// Where the demo's drawn pictures are kept: $CORVO_DEMO_PICTURE_CACHE, else a folder in the
// build folder.
QString demoPictureCache();

} // namespace photolibgen
