#pragma once

#include "GRVFileData.h"
#include "GRVPhotoEntity.h"

#include <QMetaType>
#include <QString>

#include <memory>
#include <vector>

// What became of one item a clean was asked to handle.
struct GRVCleanItemResult {
    enum class Action {
        KeepEdited,     // the edited rendering replaces the original
        KeepOriginal,   // the edit is dropped, the original stays
        RemoveWhole,    // an edited photo removed with both its files
        RemoveTrashed,  // a photo in the recently-deleted state removed
        CacheFile,      // a cache file deleted
    };
    enum class Outcome {
        Cleaned,        // done
        Untouched,      // nothing was asked for this item (both sides unchecked)
        Dropped,        // no longer matches the device (restored, edit undone, file gone) or unsafe
        Refused,        // not allowed: a whole-photo removal not confirmed, a lesser rendering, not a
                        // photo file in a photo folder, a link on the way, a file another photo
                        // names, a kept picture missing on the device
        Failed,         // the device or the database refused: the item is as it was, or (the
                        // reason says "the device kept ...") some of its files stayed
        NotRun,         // the clean stopped before this item's turn
    };

    Action action = Action::CacheFile;
    Outcome outcome = Outcome::NotRun;
    QString path;            // the photo's file or the cache file
    qint64 bytesFreed = 0;
    QString reason;          // why it is not Cleaned
    // Dropped because the device's photo library no longer holds it as the scan saw it (another
    // program's clean, or the phone, changed it since): a new scan shows it as it is now.
    bool changedSinceScan = false;
    GRVPhotoEntityPtr photo; // photo items
    GRVFileDataPtr file;     // cache items
};

// The outcome of one clean: success only when every step of the protocol went through (items
// dropped or refused on the way do not make it fail; see each item). bytesFreed counts what
// was actually removed from the device, less what was written to it.
struct GRVCleanResult {
    bool success = false;
    bool stopped = false;             // ended early by the run's stop, between whole steps
    // On a failure: the device's photo library was checked to be as it was before the clean
    // (nothing written, or every change taken back and the device listed again).
    bool libraryUnchanged = false;
    // The device went away in the middle of the clean's change of it: the next connect finishes
    // it (the cleaned database was in place) or undoes it (GRVPhotoLibraryRepair).
    bool interrupted = false;
    QString error;                    // why it failed, empty on success
    // Why it failed in the user's words: a text id the page translates; empty where error has
    // no such words.
    QString errorId;
    // What the clean's own first step found and did with an earlier clean the device was left
    // in the middle of (finished, undone or tidied away), told to the user as after a connect;
    // empty when there was none.
    QString earlierClean;
    // On a failure after the device was written, when the device had changed its library
    // meanwhile: what was kept and where the copies of the clean's files are, for the user.
    QString repairMessage;
    QString backupFolder;             // host copy of the database taken before any change
    // Items of a clean that went through whose file work the device left unknown or undone (a
    // change without an answer, a path it would not describe): the record on the device keeps
    // their work, and the next connect finishes it.
    int waitingItems = 0;
    qint64 bytesFreed = 0;
    std::vector<GRVCleanItemResult> items;

    int count(GRVCleanItemResult::Outcome outcome) const
    {
        int n = 0;
        for (const auto &i : items)
            n += i.outcome == outcome ? 1 : 0;
        return n;
    }
};

using GRVCleanResultPtr = std::shared_ptr<const GRVCleanResult>;
Q_DECLARE_METATYPE(GRVCleanResultPtr)
