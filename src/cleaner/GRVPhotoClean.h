#pragma once

#include "GRVCleanResult.h"
#include "GRVJunkDevice.h"
#include "GRVPhotoEntity.h"
#include "GRVPhotoLibraryRepair.h"
#include "GRVScanControl.h"

#include <QString>

#include <chrono>
#include <functional>

class NotificationCenter;
class SqliteDatabase;
struct sqlite3;

// What the page asks of one photo clean.
struct GRVPhotoCleanRequest {
    GRVPhotoList trashed;      // photos in the recently-deleted state to remove (the checked ones)
    GRVPhotoList edited;       // every edited record of the scan, with its two check states
    bool cleanEdited = false;  // handle the edited records
    bool cleanTrash = false;   // remove the trashed photos
    // Edited photos with both sides checked that the user confirmed removing entirely. A record
    // with both sides checked that is not listed here is refused, never removed.
    GRVPhotoList confirmedWholeRemovals;
    // The clean's own stop (the page's teardown sets it); never the scan's, whose stop or pause
    // the user's answers leave behind. None: a stop of its own that nothing sets.
    GRVScanControlPtr control;
};

// Seams for tests and the page; the defaults are what a user's clean uses.
struct GRVPhotoCleanOptions {
    // Called with the working copy's connection once it is open (tests make statements or the
    // commit fail through SQLite's own hooks).
    std::function<void(sqlite3 *)> onWorkingCopyOpened;
    // Called as each step begins, with its name: "lock", "repair", "copy", "validate", "stage",
    // "transaction", "checkpoint", "upload", "swap", "files", "tidy".
    std::function<void(const QString &step)> onStep;
    // The largest record of a clean on the device; a clean whose record would be larger is not made.
    qint64 maxRecordBytes = GRVPhotoLibraryRecord::kMaxBytes;
    // How long a change of the database swap the device did not answer (its call cut by the time
    // limit) is looked for on the device: a busy phone makes it seconds later. One not seen made
    // by then is unknown, and left for the next connect's repair.
    std::chrono::milliseconds changeSettlesWithin{30000};
};

// The only code that writes a device's photo database. One clean follows one protocol, and a
// failure in any step up to the swap leaves the device exactly as it was:
//   1. take the device's sync lock (bounded wait); no lock, no clean; a change an earlier clean
//      left unfinished is finished or undone first (GRVPhotoLibraryRepair), or nothing is done;
//   2. copy the database files into a private folder, check their sizes, keep a pristine host
//      backup ("<backupRoot>/<serial>/<time>/");
//   3. open the copy without creating, "PRAGMA quick_check", check every table and column the
//      statements use, re-validate every record against the fresh copy (dropping those that
//      changed: a photo restored from the trash, an edit undone, a moved file); refuse every
//      record whose files are not photo files in photo folders ("DCIM/" originals, their
//      renderings, adjustment and thumbnail folders), whose way on the device holds a link or
//      a file where a folder belongs, whose file (or edit) another photo that stays still
//      names, or that would keep an original missing on the device;
//   4. keep-edited: check each rendering (there, not empty, decodes) and copy it on the device
//      beside the original under a temporary name, checking its length;
//   5. one transaction of bound statements; any error rolls back and stops;
//   6. checkpoint the write-ahead log into the main file, close, quick_check again;
//   7. stop if the device's database changed since step 2; upload the main file under a
//      temporary name, check its length and head, only then name it in the record (with the
//      file work that follows), move the device's "-wal"/"-shm" aside, rename the new file into
//      place (on a failure the repair takes every step back and checks it did; a move or rename
//      the device did not answer is looked for on the device first, and one it does not show
//      made or refused is left, with the record, for the next connect's repair);
//   8. the file work: staged renderings over originals, adjustment folders, files of removed
//      photos, thumbnails rewritten through temporary names; every path is checked again on
//      the device before it is deleted, and a folder's links are removed as links; then the
//      moved-aside files go (until then they mark the change as pending);
//   9. release the lock and report per-item outcomes (what the device kept) and the bytes
//      actually freed.
// Every state between the steps is recognisable from the device's file names, so a clean the
// device left midway is finished or undone on its next connect (GRVPhotoLibraryRepair).
// The request's stop is honoured between steps 1 to 4 only, and never waited on.
class GRVPhotoClean {
public:
    GRVPhotoClean(GRVJunkDevice device, GRVScanControlPtr control, NotificationCenter &center,
                  GRVPhotoCleanOptions options = {});
    ~GRVPhotoClean();

    // Posts "Photo_Junks_Start_Clean", progress and "Photo_Junks_Complete_Clean" (44 for the
    // edited records, 46 for the trashed photos; both pairs when both kinds are asked for).
    GRVCleanResultPtr run(const GRVPhotoCleanRequest &request);

    // The file work of a clean cut after its commit, for the repair that finishes it (the clean's
    // own repair step, and the device pool the program hands it to: GRVIpodPool::setFileWork): each
    // photo of the record loses the files the clean removes, by the same rules, read from the
    // library as it is now (never a file a row reaches, the photo's own included: a photo listed
    // again keeps its files, one edited again its edit and thumbnails; never a way through a
    // link); what the device kept is listed, and the work the device could not be asked about
    // now (the library unreadable, a path without an answer) is left pending for the next connect.
    static GRVPhotoLibraryRepair::FileWorkDone finishFileWork(const GRVPhotoLibraryRepair::Files &files,
                                                             const GRVPhotoLibraryRecord &record);

    // The temporary names beside a device file.
    static QString stagedName(const QString &path) { return GRVPhotoLibraryRepair::stagedName(path); }
    static QString newName(const QString &path) { return GRVPhotoLibraryRepair::newName(path); }
    static QString asideName(const QString &path) { return GRVPhotoLibraryRepair::asideName(path); }

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
