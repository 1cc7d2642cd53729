#pragma once
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace photolibgen {

// One album as the photo model should show it. paths are the device paths ("DIR/NAME") of its
// photos in list order.
struct ExpectedAlbum
{
    int key = 0;
    int kind = 0;
    int type = 0;
    int subType = 0;
    QString title;
    int photoCount = 0;
    QStringList paths;
};

struct ExpectedBurst
{
    int key = 0;
    QString burstId;
    QStringList paths;   // oldest first
};

// What the generator wrote and what a reader of the library must find.
struct PhotoLibraryManifest
{
    QString iosVersion;
    QString branch;            // "4", "5", "6", "7", "8", "8.3", "9.2"
    int assets = 0;
    quint32 seed = 0;
    bool cloudMaster = false;  // ZGENERICASSET has a ZMASTER column
    bool walCompanions = false;
    bool filesWritten = false;
    bool videosArePlaceholders = false;

    QList<ExpectedAlbum> albums;        // the album list: database rows in order, then the virtual albums, with counts
    QList<ExpectedAlbum> myAlbums;      // entries of My Albums in order
    QList<ExpectedAlbum> shareAlbums;   // photo stream and shared albums in order
    QList<ExpectedBurst> bursts;

    // Category lists: device paths in list order (live photos sorted: their query has no order).
    QStringList cameraRoll, photoStream, photoLibrary, photoVideo, timeLapse, slowMotion, panoramas, livePhotos;
    QStringList damaged;        // synced photos a new sync would replace, oldest first
    QString negativeSizePath;   // a photo whose database size is negative (the file's length counts)
    qint64 negativeSizeLength = -1;

    // Photo junk (with the junk option): edited photos by their original's path, with a full
    // rendering and with only a lesser one; the trashed photos; the cache files.
    QStringList editedPhotos, lesserEditedPhotos, trashedPhotos, cacheFiles;

    QStringList files;          // every file written below the media folder
    QStringList notes;

    QJsonObject toJson() const;
};

} // namespace photolibgen
