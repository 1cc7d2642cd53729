#pragma once
#include <QString>

#include <functional>
#include <optional>

namespace photolibgen {

struct PhotoLibraryOptions
{
    QString mediaDir;                   // the simulated device's media area
    QString iosVersion = QStringLiteral("9.3");
    int assets = 200;
    quint32 seed = 1;
    bool writeFiles = true;             // DCIM pictures and videos, thumbnails and side files
    std::optional<bool> cloudMaster;    // ZMASTER column on 8.x/9.x; default: present on 9.0-9.2
    bool walCompanions = true;          // leave the last transaction in "-wal" (with "-shm")
    bool useFfmpeg = true;              // make the video clip with ffmpeg when it is installed
    bool junk = false;                  // photo junk for the cleaner: edited photos, cache files
    // Pictures like a phone camera's (4032 x 3024, drawn scenes with a date stamp, a few MB)
    // with real thumbnails, instead of small flat gradients that are their own thumbnails.
    bool phonePictures = false;
    // With phonePictures and junk: the edited photos' renderings are phone pictures too (the
    // photo as edited, a few MB, as a phone keeps it), not small flat ones.
    bool phoneRenderings = false;
    QString pictureCache;               // where drawn pictures are kept between runs; empty: nowhere
    bool hostileNames = true;           // an album titled "../../Escape/x" (a user's text in a path)
    // How far the writing is: a stage ("drawing pictures", "writing files"), done of total.
    // Called from the generator's threads, one call at a time.
    std::function<void(const QString &stage, int done, int total)> progress;
};

} // namespace photolibgen
