#pragma once

#include "AMFileEntity.h"
#include "DeviceFileResult.h"
#include "DeviceFileState.h"
#include "GRVPhotoLibraryRecord.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class GRVFileSystem;

// The names a change of the device's photo database leaves on the device while it runs, and
// the repair that brings a change cut short (an unplug, a crash) back to one whole library.
//
// The change (the junk clean) first writes its record (GRVPhotoLibraryRecord) to
// "PhotoData/Photos.sqlite.corvo-record", then goes through these steps:
//   1. renderings copied beside the originals they will replace ("IMG_0012.JPG.corvo-staged");
//   2. the new database uploaded as "Photos.sqlite.corvo-new" (its identity in the record first);
//   3. "Photos.sqlite-wal" moved aside to "Photos.sqlite-wal.corvo-old", then "-shm" likewise;
//   4. "Photos.sqlite.corvo-new" renamed over "Photos.sqlite" (the one step that commits);
//   5. the staged renderings renamed over their originals, thumbnails rewritten through
//      "<thumb>.corvo-new", the other file work;
//   6. the aside files removed, then the record.
// The phone keeps using its library between those steps, so the repair decides from what the
// record lets it prove, never from names alone:
//   - the database is the uploaded one, unchanged: the change is finished;
//   - the database is the uploaded one as the phone went on writing it (the record names the
//     upload, its name is gone, and the database's rows are what the change wrote: the photos it
//     removed absent, those it kept without adjustments): the change is finished, the phone's
//     writes kept;
//   - the database is the one the change read, unchanged, and the phone's log beside it holds no
//     write (none, empty, or no frame valid for its header): the change is undone, the old log
//     goes back (the old index only where no reader made one since: SQLite rebuilds it);
//   - the phone wrote since (the database matches neither, or its log beside the old database
//     holds a write): the phone's library stays as the phone has it; the change's files are
//     copied to the host backup folder and removed from the device, nothing is put back (the
//     writes a moved-aside log held are then lost from the library, and the user is told);
//   - anything else (a file of the change that is not what the record says): every file stays
//     as found, the record goes, and the user is told what was left and where the host copy is.
// Names of ours without a record (or with a record of another device) are left alone and logged.
// No outcome keeps the library from being read as the phone has it.
class GRVPhotoLibraryRepair {
public:
    static inline const QString kFolder = QStringLiteral("PhotoData");
    static inline const QString kDatabase = QStringLiteral("PhotoData/Photos.sqlite");
    static inline const QString kLog = QStringLiteral("PhotoData/Photos.sqlite-wal");
    static inline const QString kIndex = QStringLiteral("PhotoData/Photos.sqlite-shm");

    static QString newName(const QString &path) { return path + QStringLiteral(".corvo-new"); }
    static QString asideName(const QString &path) { return path + QStringLiteral(".corvo-old"); }
    static QString stagedName(const QString &path) { return path + QStringLiteral(".corvo-staged"); }
    // The mark in a change's host backup folder once nothing of the change is pending on the
    // device (the backup may then be let go among the older ones).
    static inline const QString kFinishedMark = QStringLiteral("finished");

    // What the device says of one path, without following a link.
    using FileState = DeviceFileState;
    // The device operations the repair needs, on paths relative to the media area.
    struct Files {
        // The entries of a folder (links as links); none when it cannot be listed.
        std::function<std::optional<QList<AMFileEntity>>(const QString &folder)> items;
        // None when the path is not there (or the device cannot be asked).
        std::function<std::optional<FileState>(const QString &path)> info;
        // Up to length bytes from offset; none on a failure.
        std::function<std::optional<QByteArray>(const QString &path, qint64 offset, qint64 length)> read;
        std::function<DeviceFileResult(const QString &devicePath, const QString &localPath)> download;
        // Bytes to a device path that must not exist yet.
        std::function<DeviceFileResult(const QByteArray &bytes, const QString &devicePath)> write;
        std::function<DeviceFileResult(const QString &from, const QString &to)> rename;
        std::function<DeviceFileResult(const QString &path)> unlink;
    };
    static Files onFileSystem(GRVFileSystem &fileSystem);

    // Whose device it is and where this computer keeps its copies ("<backupRoot>/<serial>/...").
    struct Context {
        QString serialNumber;
        QString backupRoot;
    };

    enum class Outcome {
        Nothing,      // no change was left on the device (or only names of ours without a record)
        Undone,       // the library is as the phone had it before the change
        Finished,     // the changed library stays, its file work done
        PhoneKept,    // the phone wrote since: its library stays as it is, the change's files are removed
        Undecided,    // what is on the device matches no state the change could leave: every file stays as found
        Unfinished,   // a step failed (the device went away again): the next connect goes on
        Unknown,      // the photo folder could not be listed
    };
    struct Result {
        Outcome outcome = Outcome::Nothing;
        QString message;        // the user's sentence (the log has the detail), empty for Nothing
        QStringList kept;       // the change's files left on the device (Undecided, Unfinished)
        QString hostCopy;       // where the change's files were copied on this computer, if they were
        // PhoneKept: the log the change had moved aside held writes of the phone's, which are
        // not in the library any more (its copy is in hostCopy).
        bool logLost = false;
        // No change of ours is pending on the library any more.
        bool whole() const { return outcome != Outcome::Unfinished && outcome != Outcome::Unknown; }
        // The library is the phone's own, as it was before the change or as the phone changed it,
        // with nothing of it lost by the change.
        bool unchangedByUs() const
        {
            return outcome == Outcome::Nothing || outcome == Outcome::Undone
                   || (outcome == Outcome::PhoneKept && !logLost) || outcome == Outcome::Undecided;
        }
        // Something the user should hear of on the device's next page.
        bool worthTelling() const { return outcome != Outcome::Nothing; }
    };

    // The host folder of the clean's backups in an application-support folder (the user's when empty).
    static QString backupRootIn(const QString &appSupportPath);

    static Result repair(const Files &files, const Context &context);
    // On connect, before anything reads the library: the device's sync lock is taken (with its
    // bounded wait) only when a record was left; without one there is nothing to tell.
    static Result repairOnConnect(GRVFileSystem &fileSystem, const Context &context);

    // The whole file's identity as the device has it now; none when it cannot be read.
    static std::optional<GRVLibraryFileIdentity> identityOnDevice(const Files &files, const QString &path,
                                                                  GRVLibraryFileIdentity::Kind kind);
    // Whether the device's file is still the recorded one by its size, time and header markers
    // (a quick check, for the moments just before a change moves or renames a file).
    static bool looksUnchanged(const Files &files, const QString &path, const GRVLibraryFileIdentity &recorded,
                               GRVLibraryFileIdentity::Kind kind);
    // Whether the log at path holds a write (at least one frame valid for its header); a log
    // that cannot be read counts as a write.
    static bool logHoldsAWrite(const Files &files, const QString &path);

    // Writes bytes to a device path through a temporary name, replacing what was there.
    static DeviceFileResult replaceFile(const Files &files, const QByteArray &bytes, const QString &path);
};
