#pragma once

#include "AFCLanes.h"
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
//   2. the new database uploaded as "Photos.sqlite.corvo-new", checked, and only then named in
//      the record ("uploaded"), with the file work that follows;
//   3. "Photos.sqlite-wal" moved aside to "Photos.sqlite-wal.corvo-old", then "-shm" likewise;
//   4. "Photos.sqlite.corvo-new" renamed over "Photos.sqlite" (the one step that commits);
//   5. the staged renderings renamed over their originals, thumbnails rewritten through
//      "<thumb>.corvo-new", the other file work;
//   6. the aside files removed, then the record.
// The phone keeps using its library between those steps, so the repair decides from what the
// record lets it prove, never from names alone:
//   - the database is the uploaded one, unchanged: the change is finished;
//   - the database is the uploaded one as the phone went on writing it (the record says the
//     upload was on the device, and the device says its name is gone): the change is finished,
//     the phone's writes kept. Rows neither prove nor unprove the rename (the phone writes the
//     same rows when it reverts an edit, and edits or deletes photos after it); they decide only
//     what the file work may still remove: the library as it is now, log included, keeps every
//     file a row reaches, the photo's own included. A record that never said its upload was on
//     the device proves no rename, and a device that does not say whether the upload is there
//     proves nothing (the record stays for the next connect);
//   - the database is the one the change read, unchanged, and the phone's log beside it holds no
//     write (none, empty, or no frame valid for its header): the change is undone, the old log
//     goes back (the old index only where no reader made one since: SQLite rebuilds it);
//   - the phone wrote since (the database matches neither, or its log beside the old database
//     holds a write): the phone's library stays as the phone has it; the change's files are
//     copied to the host backup folder and removed from the device, nothing is put back (the
//     writes a moved-aside log held may then be missing from the library, and the user is told);
//   - anything else (a file of the change that is not what the record says): every file stays
//     as found, the record goes, and the user is told what was left and where the host copy is.
// Before the repair removes an upload its record names, the record stops naming it, so that a
// cut in the middle never leaves a record that names an upload no longer there.
// File work the device could not be asked about now (the library unreadable, a path without an
// answer) stays in the record for the next connect; a file of the change the device refuses to
// give up is told once, by number with where its list is, and holds up no later clean.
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
    // What the device answered about one path.
    struct Lookup {
        enum class Answer { There, NotThere, NoAnswer };
        Answer answer = Answer::NoAnswer;
        FileState state;   // There: the path's own information
        // NoAnswer where the device answered and refused to say: its words ("permission
        // denied"). The repair cannot tell from it whether the path is there; the file work tells
        // the refusal as one.
        QString refused;
    };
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
        // A folder with everything in it (links removed as links).
        std::function<DeviceFileResult(const QString &path)> unlinkFolder;
        // What the device answers about one path, telling "not there" from no answer (a refusal,
        // a cut connection). Unset: every missing information counts as "not there".
        std::function<Lookup(const QString &path)> lookup;
        // More connections to ask many questions side by side; unset or none: one at a time.
        std::function<std::unique_ptr<AFCLanes>()> lanes;
    };
    static Lookup lookUp(const Files &files, const QString &path);
    // moreConnections: how to open more connections to the file service for the file work's
    // questions (none: they are asked one at a time).
    static Files onFileSystem(GRVFileSystem &fileSystem, AFCLanes::Opener moreConnections = {});
    // The same files whose every change goes only while the device's sync lock is held: a lock
    // that went with its connection is taken again first, and a change that cannot have it fails
    // unasked.
    static Files whileLocked(const Files &files, GRVFileSystem &fileSystem);

    // What finishing a committed change did with the files its record says go: the paths the
    // device kept, each with why (the device refused, or did not answer about it), and the work
    // left for the next connect (the library could not be read now).
    struct FileWorkDone {
        QStringList kept;
        QList<GRVPhotoLibraryRecord::FileWork> pending;
        QString pendingWhy;
        bool deviceGone = false;   // the device stopped answering: the work is not finished
    };
    // The file work of a committed change, by the rule the change itself follows (never a file a
    // photo that stays still reaches), the staged renderings' renames over their originals
    // included: a photo edited again since keeps its original. The junk cleaner knows that rule;
    // the program hands it in where it makes the device pool (GRVIpodPool::setFileWork).
    using FileWork = std::function<FileWorkDone(const Files &files, const GRVPhotoLibraryRecord &record)>;

    // Whose device it is and where this computer keeps its copies ("<backupRoot>/<serial>/...").
    struct Context {
        QString serialNumber;
        QString backupRoot;
        // The file work of a committed change; none: a program that cannot do it leaves it, with
        // its record, to one that can.
        FileWork fileWork;
    };

    enum class Outcome {
        Nothing,      // no change was left on the device (or only names of ours without a record)
        InUse,        // another holds the device's sync lock (another program, or another copy of this one)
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
        // The change's files left on the device (Undecided, Unfinished), or those its file work
        // kept (Finished).
        QStringList kept;
        // Where the change's files were copied on this computer, if they were; or, for files its
        // file work kept, the folder holding their list.
        QString hostCopy;
        // PhoneKept: the log the change had moved aside held writes of the phone's, which may be
        // missing from the library now (its copy is in hostCopy).
        bool logLost = false;
        // No change of ours is pending on the library any more.
        bool whole() const
        {
            return outcome != Outcome::Unfinished && outcome != Outcome::Unknown && outcome != Outcome::InUse;
        }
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
    static Result repairOnConnect(GRVFileSystem &fileSystem, const Context &context,
                                  AFCLanes::Opener moreConnections = {});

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

    // The index moved aside beside a database the phone wrote nothing to since: where a reader
    // made an index since, that one stays (SQLite rebuilds it from the log, and a second index
    // put under its name is how two connections stop seeing each other's locks) and the moved
    // one goes; where none was made, the moved one goes back (the file a connection still open
    // may hold). The index changes under every reader: its content is no evidence either way.
    static DeviceFileResult putBackIndex(const Files &files);

    // Writes bytes to a device path through a temporary name, replacing what was there.
    static DeviceFileResult replaceFile(const Files &files, const QByteArray &bytes, const QString &path);
};
