/*
 * Turns a clean request into a list of work and narrows it to the photos that may really be
 * cleaned. classify adds a result item per photo and, for those to be handled, a work entry that
 * points back to it by index. checkSchema and validate then hold the work against the fresh
 * database copy, and checkOnDevice against the device's files and the other photos of the library.
 * A doubt about one photo drops that entry, which later steps skip through pending; a thrown
 * Failure ends the whole clean. validate must run before checkOnDevice, since it fills in the
 * paths the device is asked about.
 */
#include "GRVPhotoCleanImpl.h"

#include "GRVEditerPhotoScan.h"
#include "GRVJunkPaths.h"
#include "GRVPhotoQueries.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QScopeGuard>

// Choosing what to clean: each item checked against the library and on the device, and
// refused where another photo that stays still reaches its files.

using namespace GRVPhotoCleanParts;

namespace {

QString notAPhotoFile(const QString &path)
{
    return QStringLiteral("not cleaned: %1 is not a photo file").arg(path);
}

// The picture kept in place of the other one is there and plausible: a regular file with
// bytes, and for a format this program reads, a head it recognises.
bool isPlausiblePicture(GRVJunkDeviceFiles &files, const QString &path, const GRVJunkFileInfo &info)
{
    if (info.size <= 0)
        return false;
    static const QStringList readable{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                      QStringLiteral("gif"), QStringLiteral("bmp")};
    // Formats outside this list pass on their size alone: a HEIC original with bytes in it is
    // accepted without being read.
    if (!readable.contains(QFileInfo(path).suffix(), Qt::CaseInsensitive))
        return true;
    // Only the head is fetched, at most 4096 bytes, so a large photo costs one short read; a
    // 900-byte file is read whole.
    const std::optional<QByteArray> head = files.read(path, 0, std::min<qint64>(info.size, 4096));
    // A read that fails counts as not plausible, so the other picture is not given up on a guess.
    if (!head)
        return false;
    // imageFormat looks only for a known signature and does not decode, so a picture damaged
    // further in still passes.
    QBuffer buffer;
    buffer.setData(*head);
    return buffer.open(QIODevice::ReadOnly) && !QImageReader::imageFormat(&buffer).isEmpty();
}

} // namespace

// Edited records go in before trashed ones, and finish relies on that order: it switches from the
// edited kind to the trash kind at the first trashed item it meets. Null photos get no item at
// all.
void GRVPhotoClean::Impl::classify(const GRVPhotoCleanRequest &request)
{
    // The returned reference points into result->items and holds only until the next add, which
    // may move the items.
    const auto add = [&](const GRVPhotoEntityPtr &photo, Action action) -> GRVCleanItemResult & {
        GRVCleanItemResult r;
        r.action = action;
        r.photo = photo;
        r.path = action == Action::RemoveTrashed ? photo->allPath() : photo->originalFilePath();
        result->items.push_back(r);
        return result->items.back();
    };
    // One piece of work per photo: a photo listed twice would be handled twice.
    QSet<int> assets;
    // Must directly follow the add for the same photo, because it takes the last item as that
    // photo's. The set of assets spans both lists, so a photo queued as edited and listed again as
    // trashed is handled once, and its second item is dropped.
    const auto queue = [&](const GRVPhotoEntityPtr &photo, Action action) {
        if (assets.contains(photo->asset())) {
            result->items.back().outcome = Outcome::Dropped;
            result->items.back().reason = QStringLiteral("listed twice");
            return;
        }
        assets.insert(photo->asset());
        work.push_back({result->items.size() - 1, photo, action, {}, {}, {}, 0});
    };
    if (request.cleanEdited) {
        for (const GRVPhotoEntityPtr &photo : request.edited) {
            if (!photo)
                continue;
            const bool ori = photo->oriCheckState() == 1;
            const bool edit = photo->editCheckState() == 1;
            // With neither side checked the photo only gets an item for the report. The action is
            // a filler, as no work is queued for it.
            if (!ori && !edit) {
                add(photo, Action::KeepOriginal).outcome = Outcome::Untouched;
                continue;
            }
            // A checked side is the one to remove, so the action names the opposite side: original
            // checked alone gives KeepEdited, edit checked alone gives KeepOriginal, both give
            // RemoveWhole.
            const Action action = ori && edit ? Action::RemoveWhole : ori ? Action::KeepEdited : Action::KeepOriginal;
            GRVCleanItemResult &r = add(photo, action);
            const auto &confirmed = request.confirmedWholeRemovals;
            // The lookup compares pointers, not asset numbers: the confirmed list must hold the
            // same photo objects as the edited list, or the removal is refused.
            if (action == Action::RemoveWhole && std::find(confirmed.begin(), confirmed.end(), photo) == confirmed.end()) {
                r.outcome = Outcome::Refused;
                r.reason = QStringLiteral("removing the whole photo was not confirmed");
            } else if (action == Action::KeepEdited && GRVEditerPhotoScan::isLesserRendering(photo->editerFilePath())) {
                r.outcome = Outcome::Refused;
                r.reason = QStringLiteral("the edited rendering is smaller than the photo");
            } else {
                queue(photo, action);
            }
        }
    }
    if (request.cleanTrash) {
        for (const GRVPhotoEntityPtr &photo : request.trashed) {
            if (!photo)
                continue;
            add(photo, Action::RemoveTrashed);
            queue(photo, Action::RemoveTrashed);
        }
    }
}

// Collects the tables and columns by the kinds of work present, so a library that lacks only the
// edit tables can still have its trash cleaned. A gap throws and stops the clean before anything
// is written, rather than failing halfway through the statements.
void GRVPhotoClean::Impl::checkSchema(SqliteDatabase &db)
{
    bool edits = false, removals = false, trashed = false, keepEdited = false;
    for (const Work &w : work) {
        // RemoveWhole counts both as an edit and as a removal, so it asks for the edit tables and
        // the album table.
        edits = edits || w.action != Action::RemoveTrashed;
        keepEdited = keepEdited || w.action == Action::KeepEdited;
        removals = removals || w.action == Action::RemoveWhole || w.action == Action::RemoveTrashed;
        trashed = trashed || w.action == Action::RemoveTrashed;
    }
    std::vector<std::pair<QString, QStringList>> needed;
    QStringList asset{QStringLiteral("Z_PK"), QStringLiteral("ZADDITIONALATTRIBUTES"), QStringLiteral("ZDIRECTORY"),
                      QStringLiteral("ZFILENAME")};
    QStringList attributes{QStringLiteral("Z_PK"), QStringLiteral("ZASSET")};
    const QStringList embedded{QStringLiteral("ZEMBEDDEDTHUMBNAILHEIGHT"), QStringLiteral("ZEMBEDDEDTHUMBNAILLENGTH"),
                               QStringLiteral("ZEMBEDDEDTHUMBNAILOFFSET"), QStringLiteral("ZEMBEDDEDTHUMBNAILWIDTH")};
    const QStringList original{QStringLiteral("ZORIGINALFILESIZE"), QStringLiteral("ZORIGINALHEIGHT"),
                               QStringLiteral("ZORIGINALWIDTH")};
    // From version 8 on validate reads this column for edited photos too, to see that they are not
    // in the trash.
    if (trashed || major >= 8)
        asset << QStringLiteral("ZTRASHEDSTATE");
    if (edits) {
        // From version 8 on an edit hangs on the photo's attributes row, before that on the asset
        // row. validate makes the same split, and the two must stay in step.
        if (major >= 8) {
            asset << QStringLiteral("ZHASADJUSTMENTS");
            attributes << QStringLiteral("ZUNMANAGEDADJUSTMENT");
            needed.push_back({QStringLiteral("ZUNMANAGEDADJUSTMENT"), {QStringLiteral("ZASSETATTRIBUTES")}});
        } else {
            needed.push_back({QStringLiteral("ZADJUSTMENT"), {QStringLiteral("ZASSET")}});
        }
        if (major >= 7)
            attributes << QStringLiteral("ZEDITORBUNDLEID") << QStringLiteral("ZEXIFTIMESTAMPSTRING");
        if (keepEdited)
            attributes << embedded << original;
    }
    needed.push_back({QStringLiteral("ZGENERICASSET"), asset});
    needed.push_back({QStringLiteral("ZADDITIONALASSETATTRIBUTES"), attributes});
    if (removals) {
        // The album table and its columns differ between system versions; without known names a
        // removal could not take the photo out of its albums, so the clean stops.
        const GRVPhotoQueries::JoinTable join =
            GRVPhotoQueries::joinTable(GRVPhotoQueries::branchForVersion(device.productVersion));
        if (join.table.isEmpty())
            throw Failure{QStringLiteral("the album tables of system version %1 are not known").arg(device.productVersion)};
        needed.push_back({join.table, {join.albumColumn, join.assetColumn}});
    }
    for (const auto &[table, columns] : needed) {
        // An empty column list is taken as a missing table.
        const QStringList have = db.columnNames(table);
        if (have.isEmpty())
            throw Failure{QStringLiteral("the photo database has no table %1").arg(table)};
        // SQLite treats column names without regard to case, so the comparison does too.
        for (const QString &column : columns)
            if (!have.contains(column, Qt::CaseInsensitive))
                throw Failure{QStringLiteral("the photo database has no column %1.%2").arg(table, column)};
    }
}

// Compares each entry with its row in the fresh copy and stores the checked paths in original and
// rendering, which the later steps use instead of the scan's own strings.
void GRVPhotoClean::Impl::validate(SqliteDatabase &db)
{
    for (Work &w : work) {
        // Runs on each way out of the loop body, so dropped entries advance the progress as well
        // as kept ones.
        const auto checked = qScopeGuard([&] { advance(w); });
        const GRVPhotoEntityPtr &p = w.photo;
        if (w.action == Action::RemoveTrashed) {
            const std::optional<QString> path = GRVJunkPaths::photoPath(p->photoPath(), p->fileName());
            if (!path) {
                drop(w, Outcome::Dropped, QStringLiteral("unsafe path"));
                continue;
            }
            if (!GRVJunkPaths::isOriginalPhotoPath(*path)) {
                drop(w, Outcome::Refused, notAPhotoFile(*path));
                continue;
            }
            w.original = *path;
            SqliteStatement *s = db.prepare(QStringLiteral(
                "SELECT ZDIRECTORY, ZFILENAME, ZADDITIONALATTRIBUTES, ZTRASHEDSTATE FROM ZGENERICASSET WHERE Z_PK = ?1"));
            if (!s)
                throw Failure{db.lastError()};
            s->bind(1, p->asset());
            const bool found = s->step();
            // State, attributes row and path must all match the scan. A photo restored since then
            // no longer has state 1, and a row whose own path is refused by photoPath gives no
            // value, which never equals original; both end as changed.
            const bool same = found && s->int32(QStringLiteral("ZTRASHEDSTATE")) == 1
                              && s->int32(QStringLiteral("ZADDITIONALATTRIBUTES")) == p->addtionZPK()
                              && GRVJunkPaths::photoPath(s->text(QStringLiteral("ZDIRECTORY")),
                                                         s->text(QStringLiteral("ZFILENAME"))) == w.original;
            // Reset only after the columns are read, and before leaving: a SELECT left mid-way
            // would keep its read open on the copy.
            s->reset();
            if (!same)
                dropChanged(w, QStringLiteral("no longer in the recently-deleted state on the device"));
            continue;
        }
        const std::optional<QString> path = GRVJunkPaths::normalized(p->originalFilePath());
        if (!path || !GRVJunkPaths::isSingleComponent(path->section(u'/', -1))
            || !GRVJunkPaths::isSafe(p->editerFilePath())) {
            drop(w, Outcome::Dropped, QStringLiteral("unsafe path"));
            continue;
        }
        w.original = *path;
        // The dereference rests on the isSafe check of the same path above.
        w.rendering = *GRVJunkPaths::normalized(p->editerFilePath());
        if (!GRVJunkPaths::isOriginalPhotoPath(w.original)) {
            drop(w, Outcome::Refused, notAPhotoFile(w.original));
            continue;
        }
        // The rendering must be one of the places derived from the original, so an edited record
        // cannot lead the clean to some other picture.
        if (!GRVJunkPaths::renderingPaths(w.original, major >= 8).contains(w.rendering)) {
            drop(w, Outcome::Refused, notAPhotoFile(w.rendering));
            continue;
        }
        // The lookup goes by attributes row, so it also shows when several assets share one.
        // Before version 8 the trash state is a constant 0; later a NULL state reads as 0, not
        // trashed.
        const QString assetSql = major >= 8
            ? QStringLiteral("SELECT Z_PK, ZDIRECTORY, ZFILENAME, IFNULL(ZTRASHEDSTATE, 0) AS TRASHED FROM ZGENERICASSET "
                             "WHERE ZADDITIONALATTRIBUTES = ?1")
            : QStringLiteral("SELECT Z_PK, ZDIRECTORY, ZFILENAME, 0 AS TRASHED FROM ZGENERICASSET WHERE "
                             "ZADDITIONALATTRIBUTES = ?1");
        SqliteStatement *s = db.prepare(assetSql);
        if (!s)
            throw Failure{db.lastError()};
        s->bind(1, p->zpk());
        // same holds the verdict on the last row read, so it means something only together with a
        // count of exactly one. No row or two rows drop the photo whatever same says.
        int rows = 0;
        bool same = false;
        while (s->step()) {
            ++rows;
            same = s->int32(QStringLiteral("Z_PK")) == p->asset() && s->int32(QStringLiteral("TRASHED")) != 1
                   && GRVJunkPaths::photoPath(s->text(QStringLiteral("ZDIRECTORY")), s->text(QStringLiteral("ZFILENAME")))
                          == w.original;
        }
        s->reset();
        if (rows != 1 || !same) {
            dropChanged(w, QStringLiteral("the photo changed on the device since the scan"));
            continue;
        }
        SqliteStatement *adj = db.prepare(
            major >= 8 ? QStringLiteral("SELECT count(*) AS N FROM ZUNMANAGEDADJUSTMENT WHERE ZASSETATTRIBUTES = ?1")
                       : QStringLiteral("SELECT count(*) AS N FROM ZADJUSTMENT WHERE ZASSET = ?1"));
        if (!adj)
            throw Failure{db.lastError()};
        // The key follows the table chosen above: the attributes row from version 8 on, the asset
        // row before.
        adj->bind(1, major >= 8 ? p->zpk() : p->asset());
        const bool adjusted = adj->step() && adj->int64(QStringLiteral("N")) > 0;
        adj->reset();
        if (!adjusted)
            dropChanged(w, QStringLiteral("the edit was undone on the device since the scan"));
    }
}

// Returns the first reason found to leave the photo alone, or none. A file that is merely missing
// is no reason here, except for the original that KeepOriginal relies on; the rendering KeepEdited
// relies on is checked when it is staged.
std::optional<QString> GRVPhotoClean::Impl::refusal(const Work &w)
{
    const GRVJunkPathCheck original = checkWhileChoosing(w.original, AMFileEntity::File);
    if (original.kept())
        return notCleaned(original.reason);
    // The picture the user keeps must be there before the other one goes.
    if (w.action == Action::KeepOriginal) {
        if (!original.present())
            return notCleaned(QStringLiteral("the original %1 is missing on the device").arg(w.original));
        if (!isPlausiblePicture(files(), w.original, original.info))
            return notCleaned(QStringLiteral("the original %1 is empty or not a picture").arg(w.original));
    }
    if (w.action != Action::RemoveTrashed) {
        if (major >= 8) {
            const std::optional<QString> folder = GRVJunkPaths::adjustmentFolder(w.original);
            if (!folder)
                return notAPhotoFile(w.original);
            if (const GRVJunkPathCheck edit = checkWhileChoosing(*folder, AMFileEntity::Folder); edit.kept())
                return notCleaned(edit.reason);
        }
        if (const GRVJunkPathCheck rendering = checkWhileChoosing(w.rendering, AMFileEntity::File); rendering.kept())
            return notCleaned(rendering.reason);
    }
    // A removed photo loses its thumbnail; keeping the original rewrites the thumbnails.
    if (w.action != Action::KeepEdited) {
        const GRVJunkPathCheck thumbs = checkWhileChoosing(thumbnailFolder(w.original), AMFileEntity::Folder);
        if (thumbs.kept())
            return notCleaned(thumbs.reason);
    }
    return std::nullopt;
}

// Takes in the whole library, not just the work, since a photo nobody asked to clean may reach the
// same files. Rows without a folder or name are left out; the others give paths such as
// "DCIM/100APPLE" + "/" + "IMG_0001.JPG".
std::vector<GRVPhotoClean::Impl::LibraryRow> GRVPhotoClean::Impl::libraryRows(SqliteDatabase &db)
{
    SqliteStatement *s = db.prepare(QStringLiteral(
        "SELECT Z_PK, ZDIRECTORY, ZFILENAME FROM ZGENERICASSET WHERE ZDIRECTORY IS NOT NULL AND ZFILENAME IS NOT NULL"));
    if (!s)
        throw Failure{db.lastError()};
    std::vector<LibraryRow> rows;
    while (s->step())
        rows.push_back({s->int32(QStringLiteral("Z_PK")),
                        s->text(QStringLiteral("ZDIRECTORY")) + u'/' + s->text(QStringLiteral("ZFILENAME"))});
    s->reset();
    return rows;
}

GRVSharedFiles GRVPhotoClean::Impl::reachedFiles(const std::vector<LibraryRow> &rows)
{
    QStringList paths;
    for (const LibraryRow &row : rows)
        paths << row.path;
    // While choosing, the walk reads what the checks of the items were told, and what it is
    // told stays for them; on the clean's own connections either way.
    GRVReachedFiles reach(files(), remembered ? remembered.get() : questions());
    // The answers are matched to the rows by position, so paths must keep one entry per row,
    // duplicates included.
    const std::vector<GRVReachedFiles::Reach> reached = reach.filesOf(paths);
    GRVSharedFiles shared;
    for (size_t i = 0; i < rows.size(); ++i)
        shared.add(rows[i].key, reached[i]);
    return shared;
}

// Repeats until a pass refuses no removal, because each refused photo becomes one that stays. Say
// A shares a file with B, and B with C, which stays: the first pass has A and B going and refuses
// B; the second has only A going and refuses it because of B; the third finds nothing and ends the
// loop.
void GRVPhotoClean::Impl::refuseShared(const GRVSharedFiles &shared)
{
    const auto removes = [](const Work &w) { return w.action == Action::RemoveWhole || w.action == Action::RemoveTrashed; };
    bool refusedOne = true;
    while (refusedOne) {
        refusedOne = false;
        QSet<int> going;
        for (const Work &w : work)
            if (pending(w) && removes(w))
                going.insert(w.photo->asset());
        for (Work &w : work) {
            if (!pending(w))
                continue;
            if (const std::optional<QString> why =
                    shared.whyKept(w.original, w.photo->asset(), w.action != Action::RemoveTrashed, going)) {
                drop(w, Outcome::Refused, notCleaned(*why));
                // Only a refused removal calls for another pass; a photo that keeps one side was
                // never among those going.
                refusedOne = refusedOne || removes(w);
            }
        }
    }
}

void GRVPhotoClean::Impl::refuseSharedFiles(SqliteDatabase &db)
{
    const GRVSharedFiles shared = reachedFiles(libraryRows(db));
    // Files the device did not describe because it went or stopped answering are no cause to
    // keep a photo: the clean stops, and says why.
    stopIfGone();
    refuseShared(shared);
}

// Names the paths refusal will check, so that they can be asked about together; a path added there
// belongs here too. From version 8 on a KeepOriginal entry gives four paths, a KeepEdited three
// and a trashed photo two.
QStringList GRVPhotoClean::Impl::choosingPaths(const Work &w) const
{
    QStringList paths{w.original};
    if (w.action != Action::RemoveTrashed) {
        if (const std::optional<QString> folder = GRVJunkPaths::adjustmentFolder(w.original); folder && major >= 8)
            paths << *folder;
        paths << w.rendering;
    }
    if (w.action != Action::KeepEdited)
        paths << thumbnailFolder(w.original);
    return paths;
}

void GRVPhotoClean::Impl::checkOnDevice(SqliteDatabase &db)
{
    // The checks of every item asked side by side first.
    remembered = std::make_unique<GRVRememberedAnswers>(*questions());
    // The answers are valid for this round of choosing only; the guard clears them even when a
    // Failure leaves the function, so later steps do not read old ones.
    const auto forget = qScopeGuard([this] { remembered.reset(); });
    QStringList paths;
    for (const Work &w : work)
        if (pending(w))
            paths << choosingPaths(w);
    remembered->askAbout(paths);
    for (Work &w : work) {
        const auto checked = qScopeGuard([&] { advance(w); });
        if (!pending(w))
            continue;
        if (const std::optional<QString> why = refusal(w)) {
            // Comes before the drop: a refusal caused by a lost device must stop the clean, not be
            // recorded as a fault of this photo.
            stopIfGone();
            drop(w, Outcome::Refused, *why);
        }
    }
    // Runs after the loop above, since photos refused there now stay and so protect the files they
    // share with others. It must also run before the remembered answers are cleared, because
    // reachedFiles reads them.
    refuseSharedFiles(db);
    stopIfGone();
    throughStage(2);
}
