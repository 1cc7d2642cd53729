/*
 * Removes or replaces photo files on the device and writes how each photo ended into its entry of
 * the result. Photos to remove and photos to keep are handled as two groups, each in the same
 * order: one batch of questions about the paths, a judgement of each answer, the changes, then a
 * second look at changes that failed. Notes made on the way gather in one Removal per photo, which
 * settle turns into an outcome once nothing more is to be done for that photo. Batches rely on
 * parallel vectors, so entries must stay in step.
 */
#include "GRVCleanFileWork.h"

#include "CleanerLog.h"
#include "GRVJunkPaths.h"
#include "GRVPhotoLibraryRepair.h"
#include "GRVRememberedAnswers.h"
#include "MyHelper.h"

#include <QImage>

// The device files and the result are held by reference and must outlive this object. The function
// is called again at each use of questions(), so nothing is asked for before the first path needs
// it.
GRVCleanFileWork::GRVCleanFileWork(GRVJunkDeviceFiles &files, std::function<GRVJunkQuestions *()> questions, int major,
                                   GRVCleanResult &result)
    : files_(files)
    , questions_(std::move(questions))
    , major_(major)
    , result_(result)
{ }

// The index must name an entry that exists in result.items. Bytes already credited to the entry
// stay as they are.
void GRVCleanFileWork::drop(GRVCleanResult &result, Item &w, Outcome outcome, const QString &reason)
{
    GRVCleanItemResult &r = result.items[w.index];
    r.outcome = outcome;
    r.reason = reason;
    qCInfo(lcCleaner).noquote() << "photo clean: leaving" << r.path << "-" << reason;
}

// The outcome is Failed here as for a final refusal; only the waits flag tells the two apart.
void GRVCleanFileWork::wait(GRVCleanResult &result, Item &w, const QString &why)
{
    drop(result, w, Outcome::Failed, why);
    w.waits = true;
}

// The whole photo path is appended, file name included: "DCIM/100APPLE/IMG_0001.JPG" gives the
// folder "PhotoData/Thumbnails/V2/DCIM/100APPLE/IMG_0001.JPG". Nothing is validated here, so the
// path must have been checked before.
QString GRVCleanFileWork::thumbnailFolder(const QString &original)
{
    return QStringLiteral("PhotoData/Thumbnails/V2/") + original;
}

bool GRVCleanFileWork::removesThePhoto(Action action)
{
    return action == Action::RemoveWhole || action == Action::RemoveTrashed;
}

void GRVCleanFileWork::Removal::keep(const QString &path, const QString &why)
{
    qCWarning(lcCleaner).noquote() << "the device keeps" << path << "-" << why;
    kept << QStringLiteral("%1 (%2)").arg(path, why);
}

void GRVCleanFileWork::Removal::wait(const QString &path, const QString &why)
{
    qCWarning(lcCleaner).noquote() << "the device did not show the end of" << path << "-" << why;
    waits << QStringLiteral("%1 (%2)").arg(path, why);
}

bool GRVCleanFileWork::refusedByTheDevice(const DeviceFileResult &r)
{
    // A status outside this list counts as no answer, which leads callers to look at the device
    // again or to wait instead of recording a final refusal.
    switch (r.status) {
    case AFCStatus::NotFound:
    case AFCStatus::NotADirectory:
    case AFCStatus::IsADirectory:
    case AFCStatus::Exists:
    case AFCStatus::DirectoryNotEmpty:
    case AFCStatus::PermissionDenied:
    case AFCStatus::NoSpace:
    case AFCStatus::Busy:
    case AFCStatus::InvalidArgument:
    case AFCStatus::NotSupported: return true;
    default: return false;
    }
}

// A missing path returns false and leaves no note, so a photo whose files are already gone can
// still settle as Cleaned. The answer is handed back in found because callers need the size it
// holds.
bool GRVCleanFileWork::mayDelete(const QString &path, uint32_t type, Removal &removal, GRVJunkPathCheck &found,
                                 GRVJunkQuestions *told)
{
    found = check(path, type, told);
    if (found.state == GRVJunkPathCheck::State::Unanswered)
        removal.wait(path, found.reason);
    else if (found.kept())
        removal.keep(path, found.reason);
    return found.present();
}

void GRVCleanFileWork::failedRemoval(const QString &path, uint32_t type, const DeviceFileResult &r, qint64 size, Removal &removal)
{
    // Both tests are needed: a refusing status counts as final only while the device is still
    // reachable.
    if (refusedByTheDevice(r) && !deviceGone()) {
        removal.keep(path, r.error);
        return;
    }
    // No answer: whether it went is what the device shows now.
    const GRVJunkPathCheck now = check(path, type);
    // This check goes without remembered answers, since those date from before the removal. A path
    // now missing was removed after all, and its size, taken beforehand, is credited.
    if (now.state == GRVJunkPathCheck::State::Missing)
        removal.freed += size;
    else
        removal.wait(path, now.state == GRVJunkPathCheck::State::Unanswered ? now.reason : r.error);
}

void GRVCleanFileWork::deleteFile(const QString &path, Removal &removal, GRVJunkQuestions *told)
{
    GRVJunkPathCheck found;
    if (!mayDelete(path, AMFileEntity::File, removal, found, told))
        return;
    // The size comes from the check made before the unlink, as the file can no longer be measured
    // afterwards.
    if (const DeviceFileResult r = files().unlink(path); !r) {
        failedRemoval(path, AMFileEntity::File, r, found.info.size, removal);
        return;
    }
    removal.freed += found.info.size;
}

void GRVCleanFileWork::deleteFolder(const QString &path, Removal &removal, GRVJunkQuestions *told)
{
    GRVJunkPathCheck found;
    if (!mayDelete(path, AMFileEntity::Folder, removal, found, told))
        return;
    took(path, files().removeFolder(path), removal);
}

void GRVCleanFileWork::took(const QString &folder, const GRVJunkFolderRemoval &gone, Removal &removal)
{
    // What went counts regular files only: a link inside is removed as a link, and what it
    // points at stays where it is.
    removal.freed += gone.freed;
    // The size passed is 0 because the bytes that went are already added above; a folder found
    // missing on the second look would otherwise be counted twice.
    if (!gone.result)
        failedRemoval(folder, AMFileEntity::Folder, gone.result, 0, removal);
}

std::optional<QString> GRVCleanFileWork::editPath(const Item &w) const
{
    // From version 8 on there may be no adjustment folder path, and callers then skip the edit;
    // below 8 the rendering path is returned as it stands.
    return major_ >= 8 ? GRVJunkPaths::adjustmentFolder(w.original) : std::optional<QString>(w.rendering);
}

void GRVCleanFileWork::removeEdit(const Item &w, Removal &removal, GRVJunkQuestions *told)
{
    const std::optional<QString> path = editPath(w);
    if (!path)
        return;
    if (major_ >= 8)
        deleteFolder(*path, removal, told);
    else
        deleteFile(*path, removal, told);
}

void GRVCleanFileWork::settle(Item &w, const Removal &removal)
{
    GRVCleanItemResult &r = item(w);
    // Added, not assigned: for a kept edited version putInPlace has already stored the difference
    // made by the rename. If that was 1,000,000 and the edit's folder freed 2,500,000, the entry
    // ends at 3,500,000.
    r.bytesFreed += removal.freed;
    // One path with an unknown end makes the whole photo wait, even when others were plainly
    // refused; the reason then lists both kinds.
    if (!removal.waits.isEmpty()) {
        wait(w,
             QStringLiteral("the device kept %1 for now: the next connect finishes it")
                 .arg((removal.waits + removal.kept).join(QStringLiteral("; "))));
        return;
    }
    if (removal.kept.isEmpty()) {
        r.outcome = Outcome::Cleaned;
        return;
    }
    r.outcome = Outcome::Failed;
    r.reason = QStringLiteral("the device kept %1").arg(removal.kept.join(QStringLiteral("; ")));
}

// Gives a path that failed its check the form of a refused rename, so putInPlace can deal with it
// though no rename was sent. The status must be one that refusedByTheDevice accepts, or the
// refusal would be taken for a missing answer.
DeviceFileResult GRVCleanFileWork::refusedBy(const GRVJunkPathCheck &check)
{
    return DeviceFileResult::failure(AFCStatus::PermissionDenied, check.reason);
}

GRVCleanFileWork::Placed GRVCleanFileWork::renderingInPlace(const Item &w)
{
    const GRVJunkPathCheck original = check(w.original, AMFileEntity::File);
    if (original.state == GRVJunkPathCheck::State::Missing || original.refused())
        return Placed::No;
    if (!original.present())
        return Placed::Unknown;
    const GRVJunkPathCheck rendering = check(w.rendering, AMFileEntity::File);
    // The staged copy and the edit both gone: the work was done before (a cut after it).
    if (rendering.state == GRVJunkPathCheck::State::Missing)
        return Placed::Yes;
    if (rendering.refused())
        return Placed::No;
    if (!rendering.present())
        return Placed::Unknown;
    // Comparing sizes first settles most differing files without reading either of them.
    if (original.info.size != rendering.info.size)
        return Placed::No;
    // Both files are held in memory whole, and the second is read only if the first could be. A
    // failed read proves nothing about the content, hence Unknown and not No.
    const std::optional<QByteArray> placed = files().readWhole(w.original);
    const std::optional<QByteArray> wanted = placed ? files().readWhole(w.rendering) : std::nullopt;
    if (!placed || !wanted)
        return Placed::Unknown;
    return *placed == *wanted ? Placed::Yes : Placed::No;
}

GRVCleanFileWork::Placed GRVCleanFileWork::placedAfterAll(const Item &w, const DeviceFileResult &replaced)
{
    // Asked afresh, because an answer remembered from before the rename would still show the
    // staged copy.
    const GRVJunkPathCheck staged = check(w.staged, AMFileEntity::File);
    if (staged.present())
        // Still beside the original: a refusal of a device that answers is final; a rename
        // without an answer may still be done by the device.
        return refusedByTheDevice(replaced) && !deviceGone() ? Placed::No : Placed::Unknown;
    if (staged.state != GRVJunkPathCheck::State::Missing)
        return Placed::Unknown;
    return renderingInPlace(w);
}

bool GRVCleanFileWork::putInPlace(Item &w, const GRVJunkPathCheck &before, const DeviceFileResult &replaced)
{
    GRVCleanItemResult &r = item(w);
    if (!replaced) {
        // Only Yes leaves the switch and goes on to the accounting below; the other cases return
        // false, which keeps the caller from removing the edit.
        switch (placedAfterAll(w, replaced)) {
        case Placed::Yes:
            qCInfo(lcCleaner).noquote() << "photo clean: the device did not answer the rename of" << w.staged
                                        << "but shows the rendering in place";
            break;
        case Placed::No:
            // The library let the edit go with the commit: the staged copy is the edited version
            // now, and the rename waits for a device that agrees to it, the copy kept.
            if (const GRVJunkPathCheck staged = check(w.staged, AMFileEntity::File); staged.present()) {
                wait(w, QStringLiteral("waiting: the device refused to put the edited version in place of %1 (%2); "
                                       "it is kept as %3 and the next connect tries again")
                            .arg(w.original, replaced.error, w.staged));
                return false;
            }
            // Reached when the staged copy is not there to try again with, so the item fails
            // without being marked as waiting.
            r.outcome = Outcome::Failed;
            r.reason = QStringLiteral("the original stays: %1").arg(replaced.error);
            return false;
        case Placed::Unknown:
            wait(w,
                 QStringLiteral("the device did not answer the rename of %1 over %2: the next connect finishes it (%3)")
                     .arg(w.staged, w.original, replaced.error));
            return false;
        }
    }
    w.staged.clear();
    // Must be set before settle adds the edit's bytes. An original of 3,000,000 replaced by a copy
    // of 2,000,000 gives 1,000,000; a copy larger than the original gives a negative number, and
    // with no original the copy's whole size is subtracted.
    r.bytesFreed = (before.present() ? before.info.size : 0) - w.stagedSize;
    return true;
}

// Needs one entry in removals for each photo in ws, at the same position.
void GRVCleanFileWork::removeEditsTogether(const std::vector<Item *> &ws, std::vector<Removal> &removals, GRVJunkQuestions &told)
{
    if (major_ < 8) {
        // A rendering file each.
        for (size_t k = 0; k < ws.size(); ++k)
            removeEdit(*ws[k], removals[k], &told);
        return;
    }
    QStringList folders;
    // Maps each folder sent back to its photo, as photos without a removable folder are left out.
    // With three photos and nothing to remove for the second, at is {0, 2}, and gone[1] belongs to
    // removals[2].
    std::vector<size_t> at;
    for (size_t k = 0; k < ws.size(); ++k) {
        GRVJunkPathCheck found;
        if (const std::optional<QString> folder = editPath(*ws[k]);
            folder && mayDelete(*folder, AMFileEntity::Folder, removals[k], found, &told)) {
            folders << *folder;
            at.push_back(k);
        }
    }
    const std::vector<GRVJunkFolderRemoval> gone = told.folderRemovals(folders);
    for (size_t i = 0; i < at.size(); ++i)
        took(folders[qsizetype(i)], gone[i], removals[at[i]]);
}

void GRVCleanFileWork::rewriteThumbnails(const Item &w, GRVJunkQuestions *told, Removal *removal)
{
    const QString folder = thumbnailFolder(w.original);
    // A folder that is missing has no thumbnails to make again, so only an unanswered check is
    // noted.
    if (const GRVJunkPathCheck found = check(folder, AMFileEntity::Folder, told); !found.present()) {
        if (removal && found.state == GRVJunkPathCheck::State::Unanswered)
            removal->wait(folder, found.reason);
        return;
    }
    // The picture is decoded and scaled once, and the same bytes are written to each thumbnail in
    // the folder.
    const std::optional<QByteArray> bytes = files().readWhole(w.original);
    const std::optional<QImage> image = bytes ? MyHelper::imageFromData(*bytes) : std::nullopt;
    const std::optional<QByteArray> thumb = image ? MyHelper::scalingImage1(*image, 256) : std::nullopt;
    if (!thumb) {
        qCInfo(lcCleaner) << "create thumbnal photo failed";
        return;
    }
    // The listing reports links as links: only regular files are rewritten.
    for (const AMFileEntity &e : files().items(folder).value_or(QList<AMFileEntity>())) {
        if (e.FileType != AMFileEntity::File || !e.Name.toLower().endsWith(QLatin1String(".jpg")))
            continue;
        const QString target = folder + u'/' + e.Name;
        // The name comes from the device's listing; one that is not a single path component could
        // lead the write and rename outside the folder.
        if (!GRVJunkPaths::isSingleComponent(e.Name))
            continue;
        const QString temporary = GRVPhotoLibraryRepair::newName(target);
        // Clears what an earlier attempt may have left under the temporary name before writing
        // there.
        if (files().fileInfo(temporary))
            (void)files().unlink(temporary);
        const DeviceFileResult written = files().writeData(*thumb, temporary);
        // A failed write skips the rename and is carried on as the result, so a partly written
        // file does not replace the old thumbnail.
        const DeviceFileResult placed = written ? files().rename(temporary, target) : written;
        if (placed)
            continue;
        // The edited thumbnail may still be in place: the photo is not cleaned until the device
        // shows the new one there. A refusal keeps it, told; a change without an answer waits,
        // and the next connect makes the thumbnails again (its temporary name included).
        (void)files().unlink(temporary);
        qCWarning(lcCleaner).noquote() << "cannot rewrite the thumbnail" << target << "-" << placed.error;
        if (!removal)
            continue;
        if (refusedByTheDevice(placed) && !deviceGone())
            removal->keep(target, placed.error);
        else
            removal->wait(target, placed.error);
    }
}

// The order matters: edits are removed only after the renames have been judged, because the
// rendering is what renderingInPlace compares the original with.
void GRVCleanFileWork::keepFilesTogether(const std::vector<Item *> &ws)
{
    QStringList paths;
    for (const Item *w : ws) {
        if (w->action == Action::KeepEdited && !w->editOnly)
            paths << w->original << w->staged;
        else if (w->action == Action::KeepOriginal && major_ >= 7)
            paths << thumbnailFolder(w->original);
        if (const std::optional<QString> edit = editPath(*w))
            paths << *edit;
    }
    GRVRememberedAnswers told(*questions());
    told.askAbout(paths);
    // The kept edited versions go in place side by side; then the edits of the photos whose
    // originals are as they should be go side by side, and the thumbnails of those that keep
    // their originals are made again.
    std::vector<Item *> renaming, editsGo;
    std::vector<GRVJunkPathCheck> before;
    GRVJunkPathPairs renames;
    for (Item *w : ws) {
        // Nothing is to be renamed when the original stays or the photo has left the library, so
        // these go straight to the removal of the edit.
        if (w->action != Action::KeepEdited || w->editOnly) {
            editsGo.push_back(w);
            continue;
        }
        // A staged copy that is gone was renamed before (a repair after a cut), or never there:
        // the edit goes only once the photo's file is its rendering.
        const GRVJunkPathCheck staged = check(w->staged, AMFileEntity::File, &told);
        if (!staged.present()) {
            const Placed placed = staged.state == GRVJunkPathCheck::State::Missing ? renderingInPlace(*w) : Placed::Unknown;
            if (placed == Placed::Yes)
                editsGo.push_back(w);
            else if (placed == Placed::No)
                drop(*w, Outcome::Failed, QStringLiteral("the original was not replaced by its edited version"));
            else
                wait(*w, QStringLiteral("the device did not answer about %1: the next connect finishes it").arg(w->staged));
            continue;
        }
        const GRVJunkPathCheck original = check(w->original, AMFileEntity::File, &told);
        if (original.state == GRVJunkPathCheck::State::Unanswered) {
            wait(*w, QStringLiteral("%1: the next connect finishes it").arg(original.reason));
            continue;
        }
        // No rename is sent over an original whose check refused it; putInPlace still decides
        // whether the item waits or fails.
        if (original.kept()) {
            (void)putInPlace(*w, original, refusedBy(original));
            continue;
        }
        // Noted now because the rename takes the staged path away, and putInPlace needs the size
        // for its sum.
        w->stagedSize = staged.info.size;
        renaming.push_back(w);
        // Kept in step with renaming and renames, so that one index finds the photo, its
        // original's earlier state and the answer to its rename.
        before.push_back(original);
        renames << qMakePair(w->staged, w->original);
    }
    const std::vector<DeviceFileResult> replaced = told.renames(renames);
    for (size_t k = 0; k < renaming.size(); ++k)
        if (putInPlace(*renaming[k], before[k], replaced[k]))
            editsGo.push_back(renaming[k]);
    // Sized only now that editsGo is complete; photos that dropped out or wait are not in it and
    // keep the outcome already set.
    std::vector<Removal> removals(editsGo.size());
    removeEditsTogether(editsGo, removals, told);
    for (size_t k = 0; k < editsGo.size(); ++k) {
        // Has to come before settle, so that a thumbnail the device kept or left unanswered still
        // counts in the photo's outcome.
        if (editsGo[k]->action == Action::KeepOriginal && !editsGo[k]->editOnly && major_ >= 7)
            rewriteThumbnails(*editsGo[k], &told, &removals[k]);
        settle(*editsGo[k], removals[k]);
    }
}

std::optional<QString> GRVCleanFileWork::thumbnailFile(const Item &w) const
{
    // The thumbnail lies directly in the photo's own thumbnail folder, or it is left alone.
    const std::optional<QStringList> thumb = GRVJunkPaths::safeComponents(w.photo->thumbPath());
    const QString folder = thumbnailFolder(w.original);
    // The component count admits only files directly inside. For
    // "PhotoData/Thumbnails/V2/DCIM/100APPLE/IMG_0001.JPG" the folder has 5 slashes and so 6
    // components, and a file in it must have 5 + 2 = 7.
    if (thumb && thumb->size() == folder.count(u'/') + 2 && GRVJunkPaths::isStrictlyBelow(thumb->join(u'/'), folder))
        return thumb->join(u'/');
    return std::nullopt;
}

void GRVCleanFileWork::removeFilesTogether(const std::vector<Item *> &ws)
{
    // One file to remove; work is the photo's position in ws, since a photo can have two targets,
    // its thumbnail and its original.
    struct Target
    {
        size_t work;
        QString path;
        GRVJunkPathCheck found;
    };
    std::vector<Target> targets;
    for (size_t k = 0; k < ws.size(); ++k) {
        if (const std::optional<QString> thumb = thumbnailFile(*ws[k]))
            targets.push_back({k, *thumb, {}});
        targets.push_back({k, ws[k]->original, {}});
    }
    GRVRememberedAnswers told(*questions());
    QStringList paths;
    for (const Target &t : targets)
        paths << t.path;
    told.askAbout(paths);
    QStringList there;
    for (Target &t : targets)
        if ((t.found = files().checkPath(t.path, AMFileEntity::File, nullptr, &told)).present())
            there << t.path;
    // Only the paths found present are sent, so the answers are fewer than the targets whenever
    // one is missing, kept or unanswered.
    const std::vector<DeviceFileResult> removed = questions()->removals(there);
    std::vector<Removal> removals(ws.size());
    // Advances only for targets that were sent. If the first of three targets is missing,
    // removed[0] belongs to the second. This relies on a present path being neither unanswered nor
    // kept.
    size_t next = 0;
    for (const Target &t : targets) {
        Removal &removal = removals[t.work];
        if (t.found.state == GRVJunkPathCheck::State::Unanswered) {
            removal.wait(t.path, t.found.reason);
        } else if (t.found.kept()) {
            removal.keep(t.path, t.found.reason);
        } else if (t.found.present()) {
            if (const DeviceFileResult &r = removed[next++]; r)
                removal.freed += t.found.info.size;
            else
                failedRemoval(t.path, AMFileEntity::File, r, t.found.info.size, removal);
        }
    }
    for (size_t k = 0; k < ws.size(); ++k) {
        // Only a whole removal has an edit to delete as well. Its notes join those of the photo's
        // files before settle, so an edit that stays keeps the photo from counting as Cleaned.
        if (ws[k]->action == Action::RemoveWhole)
            removeEdit(*ws[k], removals[k]);
        settle(*ws[k], removals[k]);
    }
}

// The items are changed through these pointers (staged, stagedSize, waits), so the caller must
// keep them alive and can read waits afterwards.
void GRVCleanFileWork::carryOut(const std::vector<Item *> &ws)
{
    std::vector<Item *> removing, keeping;
    for (Item *w : ws)
        (removesThePhoto(w->action) ? removing : keeping).push_back(w);
    // An empty group is skipped, so it does not ask for the device's questions needlessly.
    if (!removing.empty())
        removeFilesTogether(removing);
    if (!keeping.empty())
        keepFilesTogether(keeping);
}
