#pragma once

// What the photo clean's step files share: the clean's state (GRVPhotoClean::Impl) and the helpers
// more than one step uses. Private to src/cleaner: only the files of GRVPhotoClean include it.

#include "GRVPhotoClean.h"

#include "CleanerLog.h"
#include "GRVCleanFileWork.h"
#include "GRVDatabaseCopy.h"
#include "GRVRememberedAnswers.h"
#include "GRVSharedFiles.h"
#include "NotificationCenter.h"
#include "SqliteDatabase.h"

#include <QSet>

#include <chrono>
#include <array>

using Action = GRVCleanItemResult::Action;
using Outcome = GRVCleanItemResult::Outcome;

namespace GRVPhotoCleanParts {

struct Failure {
    QString text;
};

// How long a clean whose lock went with its connection tries to take it again.
inline constexpr std::chrono::seconds kLockAgainWithin{15};

inline QString notCleaned(const QString &why)
{
    return QStringLiteral("not cleaned: %1").arg(why);
}

inline QString thumbnailFolder(const QString &original)
{
    return GRVCleanFileWork::thumbnailFolder(original);
}

// The clean's actions as its record names them, and back.
using RecordAction = GRVPhotoLibraryRecord::FileWork::Action;
inline constexpr std::pair<Action, RecordAction> kRecordActions[] = {
    {Action::RemoveWhole, RecordAction::RemoveWhole},
    {Action::KeepOriginal, RecordAction::KeepOriginal},
    {Action::KeepEdited, RecordAction::KeepEdited},
    {Action::RemoveTrashed, RecordAction::RemoveTrashed},
};

inline RecordAction recordAction(Action action)
{
    for (const auto &[ours, recorded] : kRecordActions)
        if (ours == action)
            return recorded;
    return RecordAction::RemoveTrashed;
}

inline Action actionOf(RecordAction recorded)
{
    for (const auto &[ours, theirs] : kRecordActions)
        if (theirs == recorded)
            return ours;
    return Action::RemoveTrashed;
}

inline bool removesThePhoto(Action action)
{
    return GRVCleanFileWork::removesThePhoto(action);
}

// Removed photos whose files are checked and removed together, side by side.
inline constexpr size_t kRemovedTogether = 256;

} // namespace GRVPhotoCleanParts

struct GRVPhotoClean::Impl {
    GRVJunkDevice device;
    GRVScanControlPtr control;
    NotificationCenter &center;
    GRVPhotoCleanOptions options;

    // One item of work, pointing at its entry in the result.
    using Work = GRVCleanFileWork::Item;

    std::shared_ptr<GRVCleanResult> result = std::make_shared<GRVCleanResult>();
    std::vector<Work> work;
    int major = 0;
    bool locked = false;
    bool deviceWritten = false;   // staged renderings or the new database went to the device
    QStringList movedAside;       // the companions the swap moved aside
    std::unique_ptr<GRVDatabaseCopy> copy;

    Impl(GRVJunkDevice dev, GRVScanControlPtr c, NotificationCenter &n, GRVPhotoCleanOptions o)
        : device(std::move(dev))
        , control(c ? std::move(c) : GRVScanControl::create())
        , center(n)
        , options(std::move(o))
        , major(device.majorVersion())
    {
    }

    GRVJunkDeviceFiles &files() { return *device.files; }
    GRVCleanItemResult &item(const Work &w) { return result->items[w.index]; }
    QString currentStep;
    void step(const QString &name)
    {
        currentStep = name;
        qCInfo(lcCleaner).noquote() << "photo clean:" << name;
        keepLock();
        if (options.onStep)
            options.onStep(name);
    }
    // A lock that went with its connection (cut by an answer that did not come) is taken again
    // before the next step; without it the clean stops as a cut clean does.
    void keepLock()
    {
        if (!locked || !files().syncLockLost())
            return;
        qCWarning(lcCleaner).noquote() << "photo clean: the device's sync lock went with its connection; taking it again";
        files().unlockSync();
        locked = false;
        // The device gives the lock up once it sees the cut connection go: a device busy with the
        // answer that was not waited for holds it until that answer is done.
        const auto until = std::chrono::steady_clock::now() + GRVPhotoCleanParts::kLockAgainWithin;
        DeviceFileResult again = files().lockSync(nullptr);
        while (!again && again.status == AFCStatus::Busy && std::chrono::steady_clock::now() < until)
            again = files().lockSync(nullptr);
        if (!again)
            throw GRVPhotoCleanParts::Failure{
                QStringLiteral("the device's sync lock went with its connection and cannot be taken again: %1").arg(again.error)};
        locked = true;
    }
    void drop(Work &w, Outcome outcome, const QString &reason) { GRVCleanFileWork::drop(*result, w, outcome, reason); }
    bool pending(const Work &w) { return result->items[w.index].outcome == Outcome::NotRun; }
    // Nothing more is done to the item now; the record keeps its work (GRVCleanFileWork::wait).
    void wait(Work &w, const QString &why) { GRVCleanFileWork::wait(*result, w, why); }
    // Left because the library changed since the scan (see GRVCleanItemResult::changedSinceScan).
    void dropChanged(Work &w, const QString &reason)
    {
        drop(w, Outcome::Dropped, reason);
        item(w).changedSinceScan = true;
    }

    // Whether the device went or stopped answering: asked where something on it was not as
    // expected, so that neither is ever told as another cause (nor the one as the other).
    DeviceReach lost() { return files().reach(); }
    bool deviceGone() { return lost() != DeviceReach::Answering; }
    // Throws the device's loss when it went or stopped answering.
    void stopIfGone()
    {
        if (const DeviceReach reach = lost(); reach != DeviceReach::Answering)
            throw GRVPhotoCleanParts::Failure{DeviceReachRule::why(reach)};
    }
    // The result says why the clean stopped when the device went or stopped answering (asked
    // now; else the loss `f` was thrown for); false when the device is there and answering.
    bool tellLost(const GRVPhotoCleanParts::Failure *f = nullptr)
    {
        DeviceReach reach = lost();
        for (const DeviceReach thrown : {DeviceReach::Gone, DeviceReach::Silent})
            if (reach == DeviceReach::Answering && f && f->text == DeviceReachRule::why(thrown))
                reach = thrown;
        if (reach == DeviceReach::Answering)
            return false;
        qCWarning(lcCleaner).noquote() << "photo clean: the device"
                                       << (reach == DeviceReach::Gone ? "was unplugged" : "stopped answering") << "during the"
                                       << currentStep << "step";
        result->error = DeviceReachRule::why(reach);
        result->errorId = DeviceReachRule::whyId(reach);
        return true;
    }
    // Gives each item the clean did not come to this reason, where it has none.
    void tellWhyNotRun(const QString &why)
    {
        for (GRVCleanItemResult &item : result->items)
            if (item.outcome == Outcome::NotRun && item.reason.isEmpty())
                item.reason = why;
    }
    void classify(const GRVPhotoCleanRequest &request);
    void validate(SqliteDatabase &db);
    void checkSchema(SqliteDatabase &db);
    void stage();
    // Stages the kept edited versions of these photos side by side.
    void stageTogether(const std::vector<Work *> &ws);
    void unstage();
    void writeDatabase(SqliteDatabase &db);
    void removeBatch(SqliteDatabase &db, const std::vector<const Work *> &batch, bool trashed);
    QStringList joinTables(SqliteDatabase &db);
    void swapDatabase(const QString &localPath);
    // After a failure: the repair takes back whatever the clean wrote and says whether the
    // library was checked to be as it was, or is left for the next connect.
    void leaveAsItWas();
    // Puts the moved-aside companions back in their places (before the rename only).
    void putBackAside();
    // Removes the moved-aside companions, the last mark of the change; false when one stays.
    bool dropAside();
    // A change of the swap the device did not answer and has not shown the end of ("move
    // PhotoData/Photos.sqlite-wal aside"); empty when none. Nothing is put back or taken back
    // after it: the record names what the clean meant, and the next connect's repair decides by
    // what the device holds then.
    QString unknownChange;
    // What the device shows of a change whose call failed.
    enum class Change { Made, NotMade, Unknown };
    // Whether path is there now; none when the device did not say.
    std::optional<bool> isThere(const QString &path);
    // Looks at the device for the end of a change whose call failed: path there (madeWhenThere)
    // or gone. A refusal, or a connection the device dropped, has ended the change: one look
    // decides. A call cut by its time limit may still be carried out by a busy device after the
    // cut: it is looked for again until it shows, for at most options.changeSettlesWithin, a stop
    // ending the wait. Unknown where it did not show, or the device went or stopped answering.
    Change settle(const DeviceFileResult &failed, const QString &path, bool madeWhenThere);
    // A change of the swap that failed: returns where the device shows it made after all; throws
    // why where it shows it not made (refused), and where it cannot say, notes the change as
    // unknownChange and throws that the device did not answer.
    void madeAfterAll(const DeviceFileResult &failed, const QString &path, bool madeWhenThere, const QString &refused,
                      const QString &asked);
    // Carries out the file work of each item still pending (when doWork), in the order of the
    // items, posting each item's progress and, between the two kinds, the edited kind's Complete
    // and the trashed kind's Start.
    void finish(bool cleanEdited, bool cleanTrash, bool doWork);
    // The file work after the commit, as the clean's file step and the repair carry it out.
    GRVCleanFileWork fileWork()
    {
        return GRVCleanFileWork(
            files(), [this] { return questions(); }, major, *result);
    }
    // The waiting items' work written as the record's only work (the record stays on the device).
    void keepWaitingWork();

    // Progress by kind (0 edited, 1 trashed): each item passes five stages, checked against the
    // library, checked on the device, its kept edited version staged, written in the database,
    // its files done; a kind's ring shows the share of its items' stages done. Only the ring on
    // show moves: the edited one until the file step reaches the trashed photos.
    static constexpr int kStages = 5;
    static int kindOf(const GRVCleanItemResult &i) { return i.action == Action::RemoveTrashed ? 1 : 0; }
    std::array<qsizetype, 2> itemsOfKind{};
    std::array<qsizetype, 2> stagesDone{};
    std::array<int, 2> postedPermille{-1, -1};
    int shownKind = 0;
    void countKinds(bool cleanEdited);
    // One more stage of this item done, in the current step.
    void advance(const Work &w);
    // Every item of both kinds is through this many stages.
    void throughStage(int stage);
    // Posts the kind's progress when its ring is on show and it moved (always: also when not).
    void postProgress(int kind, qint64 freed, int count, bool always);
    qint64 freedSoFar() const;
    // A copy of the result as it stands, for a Complete posted before the end.
    GRVCleanResultPtr snapshot() const;
    bool switchedKinds = false;
    // Folders this clean found to be folders (not links) while it chose what to clean; every
    // step that deletes or replaces a file checks its whole way again just before (check).
    QSet<QString> knownFolders;
    GRVJunkPathCheck checkWhileChoosing(const QString &path, uint32_t type)
    {
        return files().checkPath(path, type, &knownFolders, remembered ? remembered.get() : questions());
    }
    // While the clean chooses: what the device said about every path the items' checks read.
    std::unique_ptr<GRVRememberedAnswers> remembered;
    // The paths refusal(w) checks.
    QStringList choosingPaths(const Work &w) const;
    // told: answers a batch asked for already, asked again for nothing.
    GRVJunkPathCheck check(const QString &path, uint32_t type, GRVJunkQuestions *told = nullptr)
    {
        return files().checkPath(path, type, nullptr, told ? told : questions());
    }
    // The checks ask about a path's components side by side, on connections held until the
    // clean ends.
    std::unique_ptr<GRVJunkQuestions> asking;
    GRVJunkQuestions *questions()
    {
        if (!asking)
            asking = files().questions();
        return asking.get();
    }

    // The record of this change on the device, once written (see GRVPhotoLibraryRecord).
    std::optional<GRVPhotoLibraryRecord> record;
    GRVPhotoLibraryRepair::Context repairContext() const
    {
        return {device.serialNumber, device.backupRoot, &GRVPhotoClean::finishFileWork};
    }
    // Writes the record on the device and beside the host backup, before the first change; files
    // named like a clean's that no record explains are first copied to the backup and removed.
    void writeRecord();
    // Writes the record again once the upload is on the device: its identity, what its rows
    // say, and the file work that follows the rename.
    void recordUpload(const GRVLibraryFileIdentity &upload);
    // One item's file work as the record names it.
    static GRVPhotoLibraryRecord::FileWork fileWorkOf(const Work &w);
    // The record as recordUpload writes it: base with an upload of that identity and the file work.
    GRVPhotoLibraryRecord recordOf(GRVPhotoLibraryRecord base, const GRVLibraryFileIdentity &upload) const;
    // What the library as it is now says of a photo of the record.
    enum class RowNow { Gone, Listed, Edited, Unknown };
    RowNow rowNow(SqliteDatabase &db, qint64 asset);
    void removeStrays();
    // Why an item may not be cleaned, from what the device holds on the way to each file it
    // deletes or replaces; none when it may.
    std::optional<QString> refusal(const Work &w);
    // Items whose files another photo that stays in the library still reaches are refused: the
    // library's rows, each followed to the device file it reaches, then the refusals.
    void refuseSharedFiles(SqliteDatabase &db);
    struct LibraryRow {
        int key = 0;
        QString path;   // as the row spells it
    };
    std::vector<LibraryRow> libraryRows(SqliteDatabase &db);
    // Every row by the device file it reaches, however it spells the way and whatever links are
    // on it (see GRVReachedFiles).
    GRVSharedFiles reachedFiles(const std::vector<LibraryRow> &rows);
    // The rows that go are the pending removals; a refusal keeps its row, so this runs to a
    // fixed point.
    void refuseShared(const GRVSharedFiles &shared);
    void checkOnDevice(SqliteDatabase &db);
};
