#pragma once

#include "AMFileEntity.h"
#include "DeviceFileResult.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class GRVFileSystem;

// The names a change of the device's photo database leaves on the device while it runs, and
// the repair that brings a change cut short (an unplug, a crash) back to one whole library.
//
// The change (the junk clean) goes through these states, each recognisable from the names in
// "PhotoData/" and the DCIM folders:
//   1. renderings copied beside the originals they will replace ("IMG_0012.JPG.corvo-staged");
//   2. the new database uploaded as "Photos.sqlite.corvo-new";
//   3. "Photos.sqlite-wal" moved aside to "Photos.sqlite-wal.corvo-old", then "-shm" likewise;
//   4. "Photos.sqlite.corvo-new" renamed over "Photos.sqlite" (the one step that commits);
//   5. the staged renderings renamed over their originals, the other file work;
//   6. the aside files removed.
// While "Photos.sqlite.corvo-new" exists the rename had not happened: the old library comes
// back (aside files restored, the upload and the staged renderings removed). Without it, aside
// files mean the rename went through: the cleaned library stays (staged renderings put in
// place, aside files removed). Staged renderings alone were left before the upload: removed.
// An aside "-wal" or "-shm" is never restored over one the device wrote meanwhile: then every
// file is kept and the outcome says so.
class GRVPhotoLibraryRepair {
public:
    static inline const QString kFolder = QStringLiteral("PhotoData");
    static inline const QString kDatabase = QStringLiteral("PhotoData/Photos.sqlite");

    static QString newName(const QString &path) { return path + QStringLiteral(".corvo-new"); }
    static QString asideName(const QString &path) { return path + QStringLiteral(".corvo-old"); }
    static QString stagedName(const QString &path) { return path + QStringLiteral(".corvo-staged"); }

    // The device operations the repair needs, on paths relative to the media area.
    struct Files {
        // The entries of a folder (links as links); none when it cannot be listed.
        std::function<std::optional<QList<AMFileEntity>>(const QString &folder)> items;
        std::function<DeviceFileResult(const QString &from, const QString &to)> rename;
        std::function<DeviceFileResult(const QString &path)> unlink;
    };
    static Files onFileSystem(GRVFileSystem &fileSystem);

    enum class Outcome {
        Nothing,      // no change was left on the device
        Undone,       // the old library is back
        Finished,     // the cleaned library stays, its file work done
        Kept,         // the device wrote its own files meanwhile: everything kept as found
        Unfinished,   // a step failed (the device went away again): the next connect goes on
        Unknown,      // the photo folder could not be listed
    };
    struct Result {
        Outcome outcome = Outcome::Nothing;
        QString message;        // for the log and the user, empty for Nothing
        QStringList kept;       // the change's files left on the device (Kept, Unfinished)
        // The library is one whole state (no change of ours is pending on it).
        bool whole() const { return outcome == Outcome::Nothing || outcome == Outcome::Undone || outcome == Outcome::Finished; }
    };

    static Result repair(const Files &files);
    // On connect, before anything reads the library: the device's sync lock is taken (with its
    // bounded wait) only when a change was left.
    static Result repairOnConnect(GRVFileSystem &fileSystem);

    // Whether names of "PhotoData/" show a change of the database that is still pending.
    static bool isPending(const QStringList &photoDataNames);
};
