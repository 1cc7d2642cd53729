#include "GRVPhotoClean.h"

#include "CleanerLog.h"
#include "GRVAbstractScanClean.h"
#include "GRVCleanFileWork.h"
#include "GRVDatabaseCopy.h"
#include "GRVEditerPhotoScan.h"
#include "GRVJunkPaths.h"
#include "GRVPhotoQueries.h"
#include "GRVRememberedAnswers.h"
#include "GRVScanType.h"
#include "GRVSharedFiles.h"
#include "MyHelper.h"
#include "NotificationCenter.h"
#include "PictureDecoder.h"
#include "SqliteDatabase.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QHash>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <array>
#include <map>

#include <sqlite3.h>

using Action = GRVCleanItemResult::Action;
using Outcome = GRVCleanItemResult::Outcome;

namespace {

// Keys per delete statement.
constexpr int kBatch = 100;
// A rendering counts as a picture when it decodes; it need not decode at full size.
const PictureDecoder::Request kDecodeCheck{256};

// An identifier for SQL text: double quotes, inner ones doubled.
QString quoted(const QString &identifier)
{
    QString q = identifier;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

QString placeholders(qsizetype n)
{
    QStringList marks;
    for (qsizetype i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    return marks.join(u',');
}

struct Failure {
    QString text;
};

// How long a clean whose lock went with its connection tries to take it again.
constexpr std::chrono::seconds kLockAgainWithin{15};
// How often a change the device did not answer is looked for again.
constexpr std::chrono::milliseconds kLookAgainAfter{250};

QString notAPhotoFile(const QString &path)
{
    return QStringLiteral("not cleaned: %1 is not a photo file").arg(path);
}

QString notCleaned(const QString &why)
{
    return QStringLiteral("not cleaned: %1").arg(why);
}

QString thumbnailFolder(const QString &original)
{
    return GRVCleanFileWork::thumbnailFolder(original);
}

// The picture kept in place of the other one is there and plausible: a regular file with
// bytes, and for a format this program reads, a head it recognises.
bool isPlausiblePicture(GRVJunkDeviceFiles &files, const QString &path, const GRVJunkFileInfo &info)
{
    if (info.size <= 0)
        return false;
    static const QStringList readable{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                      QStringLiteral("gif"), QStringLiteral("bmp")};
    if (!readable.contains(QFileInfo(path).suffix(), Qt::CaseInsensitive))
        return true;
    const std::optional<QByteArray> head = files.read(path, 0, std::min<qint64>(info.size, 4096));
    if (!head)
        return false;
    QBuffer buffer;
    buffer.setData(*head);
    return buffer.open(QIODevice::ReadOnly) && !QImageReader::imageFormat(&buffer).isEmpty();
}

struct Nothing {};

// The clean's actions as its record names them, and back.
using RecordAction = GRVPhotoLibraryRecord::FileWork::Action;
constexpr std::pair<Action, RecordAction> kRecordActions[] = {
    {Action::RemoveWhole, RecordAction::RemoveWhole},
    {Action::KeepOriginal, RecordAction::KeepOriginal},
    {Action::KeepEdited, RecordAction::KeepEdited},
    {Action::RemoveTrashed, RecordAction::RemoveTrashed},
};

RecordAction recordAction(Action action)
{
    for (const auto &[ours, recorded] : kRecordActions)
        if (ours == action)
            return recorded;
    return RecordAction::RemoveTrashed;
}

Action actionOf(RecordAction recorded)
{
    for (const auto &[ours, theirs] : kRecordActions)
        if (theirs == recorded)
            return ours;
    return Action::RemoveTrashed;
}

// A change whose answer did not come: whether the device made it is not known.
bool answerDidNotCome(const DeviceFileResult &r)
{
    return r.status == AFCStatus::ConnectionLost || r.status == AFCStatus::TimedOut || r.status == AFCStatus::Internal;
}

bool removesThePhoto(Action action)
{
    return GRVCleanFileWork::removesThePhoto(action);
}

// Runs one statement with its values bound in order; the rows it changed. Throws on an error.
int execBound(SqliteDatabase &db, const QString &sql, const QVariantList &values)
{
    SqliteStatement *s = db.prepare(sql);
    if (!s)
        throw Failure{db.lastError()};
    for (int i = 0; i < values.size(); ++i)
        s->bind(i + 1, values[i]);
    const bool ok = s->exec();
    s->reset();
    if (!ok)
        throw Failure{QStringLiteral("%1: %2").arg(sql, db.lastError())};
    return db.changes();
}

// Removed photos whose files are checked and removed together, side by side.
constexpr size_t kRemovedTogether = 256;
// Kept edited versions staged together: at most this many, their renderings at most this large.
constexpr size_t kStagedTogether = 64;
constexpr qint64 kStagedBytes = qint64(128) << 20;

} // namespace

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
        const auto until = std::chrono::steady_clock::now() + kLockAgainWithin;
        DeviceFileResult again = files().lockSync(nullptr);
        while (!again && again.status == AFCStatus::Busy && std::chrono::steady_clock::now() < until)
            again = files().lockSync(nullptr);
        if (!again)
            throw Failure{QStringLiteral("the device's sync lock went with its connection and cannot be taken again: %1")
                              .arg(again.error)};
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
            throw Failure{DeviceReachRule::why(reach)};
    }
    // The result says why the clean stopped when the device went or stopped answering (asked
    // now; else the loss `f` was thrown for); false when the device is there and answering.
    bool tellLost(const Failure *f = nullptr)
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

GRVPhotoClean::GRVPhotoClean(GRVJunkDevice device, GRVScanControlPtr control, NotificationCenter &center,
                             GRVPhotoCleanOptions options)
    : d(std::make_unique<Impl>(std::move(device), std::move(control), center, std::move(options)))
{
}

GRVPhotoClean::~GRVPhotoClean() = default;

void GRVPhotoClean::Impl::classify(const GRVPhotoCleanRequest &request)
{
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
            if (!ori && !edit) {
                add(photo, Action::KeepOriginal).outcome = Outcome::Untouched;
                continue;
            }
            const Action action = ori && edit ? Action::RemoveWhole : ori ? Action::KeepEdited : Action::KeepOriginal;
            GRVCleanItemResult &r = add(photo, action);
            const auto &confirmed = request.confirmedWholeRemovals;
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

void GRVPhotoClean::Impl::checkSchema(SqliteDatabase &db)
{
    bool edits = false, removals = false, trashed = false, keepEdited = false;
    for (const Work &w : work) {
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
    if (trashed || major >= 8)
        asset << QStringLiteral("ZTRASHEDSTATE");
    if (edits) {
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
        const GRVPhotoQueries::JoinTable join =
            GRVPhotoQueries::joinTable(GRVPhotoQueries::branchForVersion(device.productVersion));
        if (join.table.isEmpty())
            throw Failure{QStringLiteral("the album tables of system version %1 are not known").arg(device.productVersion)};
        needed.push_back({join.table, {join.albumColumn, join.assetColumn}});
    }
    for (const auto &[table, columns] : needed) {
        const QStringList have = db.columnNames(table);
        if (have.isEmpty())
            throw Failure{QStringLiteral("the photo database has no table %1").arg(table)};
        for (const QString &column : columns)
            if (!have.contains(column, Qt::CaseInsensitive))
                throw Failure{QStringLiteral("the photo database has no column %1.%2").arg(table, column)};
    }
}

void GRVPhotoClean::Impl::validate(SqliteDatabase &db)
{
    for (Work &w : work) {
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
            const bool same = found && s->int32(QStringLiteral("ZTRASHEDSTATE")) == 1
                              && s->int32(QStringLiteral("ZADDITIONALATTRIBUTES")) == p->addtionZPK()
                              && GRVJunkPaths::photoPath(s->text(QStringLiteral("ZDIRECTORY")),
                                                         s->text(QStringLiteral("ZFILENAME"))) == w.original;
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
        w.rendering = *GRVJunkPaths::normalized(p->editerFilePath());
        if (!GRVJunkPaths::isOriginalPhotoPath(w.original)) {
            drop(w, Outcome::Refused, notAPhotoFile(w.original));
            continue;
        }
        if (!GRVJunkPaths::renderingPaths(w.original, major >= 8).contains(w.rendering)) {
            drop(w, Outcome::Refused, notAPhotoFile(w.rendering));
            continue;
        }
        const QString assetSql = major >= 8
            ? QStringLiteral("SELECT Z_PK, ZDIRECTORY, ZFILENAME, IFNULL(ZTRASHEDSTATE, 0) AS TRASHED FROM ZGENERICASSET "
                             "WHERE ZADDITIONALATTRIBUTES = ?1")
            : QStringLiteral("SELECT Z_PK, ZDIRECTORY, ZFILENAME, 0 AS TRASHED FROM ZGENERICASSET WHERE "
                             "ZADDITIONALATTRIBUTES = ?1");
        SqliteStatement *s = db.prepare(assetSql);
        if (!s)
            throw Failure{db.lastError()};
        s->bind(1, p->zpk());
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
        adj->bind(1, major >= 8 ? p->zpk() : p->asset());
        const bool adjusted = adj->step() && adj->int64(QStringLiteral("N")) > 0;
        adj->reset();
        if (!adjusted)
            dropChanged(w, QStringLiteral("the edit was undone on the device since the scan"));
    }
}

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
    GRVReachedFiles reach(files());
    const std::vector<GRVReachedFiles::Reach> reached = reach.filesOf(paths);
    GRVSharedFiles shared;
    for (size_t i = 0; i < rows.size(); ++i)
        shared.add(rows[i].key, reached[i]);
    return shared;
}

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
                refusedOne = refusedOne || removes(w);
            }
        }
    }
}

void GRVPhotoClean::Impl::refuseSharedFiles(SqliteDatabase &db)
{
    refuseShared(reachedFiles(libraryRows(db)));
}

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
            stopIfGone();
            drop(w, Outcome::Refused, *why);
        }
    }
    remembered.reset();
    refuseSharedFiles(db);
    stopIfGone();
    throughStage(2);
}

void GRVPhotoClean::Impl::stage()
{
    // Each kept edited version is staged beside its original: its rendering asked about, read
    // and decoded here, given a second name on the device (a hard link: none of its bytes move
    // again; copied on the device where the device makes no links) and that name checked; all
    // of it side by side, a number of photos at a time (their renderings held while they are
    // checked).
    std::vector<Work *> keeping, others;
    for (Work &w : work)
        (pending(w) && w.action == Action::KeepEdited ? keeping : others).push_back(&w);
    QStringList renderings;
    for (const Work *w : keeping)
        renderings << w->rendering;
    const std::vector<GRVJunkAnswer> infos = questions()->fileInfos(renderings);
    std::vector<Work *> together;
    qint64 bytes = 0;
    const auto stageThem = [&] {
        stageTogether(together);
        for (const Work *w : together)
            advance(*w);
        together.clear();
        bytes = 0;
    };
    for (size_t k = 0; k < keeping.size(); ++k) {
        Work &w = *keeping[k];
        const GRVJunkAnswer &info = infos[k];
        if (info.state == GRVJunkAnswer::State::NoAnswer) {
            stopIfGone();
            drop(w, Outcome::Failed, QStringLiteral("the device did not answer about %1").arg(w.rendering));
            advance(w);
            continue;
        }
        if (!info.there() || !info.info.isFile() || info.info.size <= 0) {
            drop(w, Outcome::Dropped, QStringLiteral("the edited rendering is missing or empty"));
            advance(w);
            continue;
        }
        w.stagedSize = info.info.size;   // what the copy must come to
        if (!together.empty() && (together.size() >= kStagedTogether || bytes + info.info.size > kStagedBytes))
            stageThem();
        together.push_back(&w);
        bytes += info.info.size;
    }
    if (!together.empty())
        stageThem();
    for (const Work *w : others)
        advance(*w);
}

void GRVPhotoClean::Impl::stageTogether(const std::vector<Work *> &ws)
{
    GRVJunkQuestions &q = *questions();
    QStringList renderings;
    for (const Work *w : ws)
        renderings << w->rendering;
    const std::vector<std::optional<QByteArray>> bytes = q.reads(renderings);
    std::vector<Work *> copying;
    GRVJunkPathPairs pairs;
    QStringList staged;
    for (size_t k = 0; k < ws.size(); ++k) {
        if (!bytes[k]) {
            stopIfGone();
            drop(*ws[k], Outcome::Dropped, QStringLiteral("the edited rendering could not be read"));
            continue;
        }
        if (PictureDecoder::decode(*bytes[k], kDecodeCheck).isNull()) {
            drop(*ws[k], Outcome::Dropped, QStringLiteral("the edited rendering does not decode"));
            continue;
        }
        copying.push_back(ws[k]);
        staged << GRVPhotoClean::stagedName(ws[k]->original);
        pairs << qMakePair(ws[k]->rendering, staged.back());
    }
    if (copying.empty())
        return;
    // Our own names, left by a clean that was cut off.
    QStringList leftOver;
    const std::vector<GRVJunkAnswer> before = q.fileInfos(staged);
    for (size_t k = 0; k < before.size(); ++k)
        if (before[k].there())
            leftOver << staged[qsizetype(k)];
    (void)q.removals(leftOver);
    deviceWritten = true;
    // The staged name is a second name of the rendering; a device that refuses the link gets a
    // copy instead. A link whose answer did not come may have been made: the name is looked at.
    std::vector<DeviceFileResult> made = q.links(pairs);
    GRVJunkPathPairs copyPairs;
    std::vector<size_t> copied;
    std::vector<char> linkUnanswered(made.size(), 0);
    for (size_t k = 0; k < made.size(); ++k) {
        if (made[k])
            continue;
        if (answerDidNotCome(made[k])) {
            linkUnanswered[k] = 1;
            continue;
        }
        copyPairs << pairs[qsizetype(k)];
        copied.push_back(k);
    }
    if (!copyPairs.isEmpty()) {
        const std::vector<DeviceFileResult> copies = q.copies(copyPairs);
        for (size_t i = 0; i < copied.size(); ++i)
            made[copied[i]] = copies[i];
    }
    const std::vector<GRVJunkAnswer> after = q.fileInfos(staged);
    QStringList undo;
    std::vector<size_t> failed;
    for (size_t k = 0; k < copying.size(); ++k) {
        const bool whole = after[k].there() && after[k].info.isFile() && after[k].info.size == copying[k]->stagedSize;
        if (whole && (made[k] || linkUnanswered[k])) {
            copying[k]->staged = staged[qsizetype(k)];
            continue;
        }
        if (after[k].there())
            undo << staged[qsizetype(k)];
        failed.push_back(k);
    }
    if (failed.empty())
        return;
    (void)q.removals(undo);
    stopIfGone();
    for (const size_t k : failed)
        drop(*copying[k], Outcome::Failed,
             QStringLiteral("cannot stage the edited rendering beside the photo: %1")
                 .arg(made[k] ? QStringLiteral("the staged file is not whole") : made[k].error));
}

void GRVPhotoClean::Impl::removeStrays()
{
    // Files named like a clean's that no record explains (the repair left them alone): never
    // read as part of the library, and in the way of this clean's own names. The backup keeps them.
    QStringList strays;
    for (const AMFileEntity &e : files().items(GRVPhotoLibraryRepair::kFolder).value_or(QList<AMFileEntity>()))
        if (e.FileType == AMFileEntity::File && e.Name.contains(QLatin1String(".corvo-")))
            strays << GRVPhotoLibraryRepair::kFolder + u'/' + e.Name;
    if (strays.isEmpty())
        return;
    const QString folder = QDir(result->backupFolder).filePath(QStringLiteral("left-on-device"));
    if (!QDir().mkpath(folder))
        throw Failure{QStringLiteral("cannot create %1").arg(folder)};
    for (const QString &path : strays) {
        // The device's name becomes a host file name only as one safe component.
        const std::optional<QString> host = MyHelper::safeChildPath(folder, path.section(u'/', -1));
        if (!host) {
            qCWarning(lcCleaner).noquote() << "photo clean: leaving" << path << "on the device: its name cannot name a file here";
            continue;
        }
        const QString &local = *host;
        const std::optional<GRVJunkFileInfo> info = files().fileInfo(path);
        if (!info || !files().download(path, local) || QFileInfo(local).size() != info->size)
            throw Failure{QStringLiteral("cannot keep a copy of %1 left on the device").arg(path)};
        qCInfo(lcCleaner).noquote() << "photo clean: moving" << path << "left on the device without a record to" << local;
        if (const DeviceFileResult r = files().unlink(path); !r) {
            stopIfGone();
            // One the device will not give up stays (its copy is kept): it holds up no clean.
            qCWarning(lcCleaner).noquote() << "photo clean: the device keeps" << path << "-" << r.error;
        }
    }
}

void GRVPhotoClean::Impl::writeRecord()
{
    GRVPhotoLibraryRecord r;
    r.serialNumber = device.serialNumber;
    r.backupName = QFileInfo(result->backupFolder).fileName();
    r.database = copy->identities()[0];
    r.log = copy->identities()[1];
    r.index = copy->identities()[2];
    r.systemVersion = device.productVersion;
    for (const Work &w : work) {
        if (!pending(w))
            continue;
        if (w.action == Action::KeepEdited)
            r.staged << GRVPhotoClean::stagedName(w.original);
        if (w.action == Action::KeepOriginal && major >= 7)
            r.thumbnailFolders << thumbnailFolder(w.original);
    }
    // The record written once the upload is on the device names the file work too: a clean whose
    // record would be too large is refused now, before it changes anything (the identity of the
    // database it read stands in for its upload's, of the same size).
    if (const GRVPhotoLibraryRecord whole = recordOf(r, *r.database); whole.toBytes().size() > options.maxRecordBytes)
        throw Failure{QStringLiteral("the clean's record would be too large (%1 photos): clean fewer at once")
                          .arg(whole.fileWork.size())};
    removeStrays();
    deviceWritten = true;
    if (const DeviceFileResult written = GRVPhotoLibraryRepair::replaceFile(files().repairFiles(), r.toBytes(),
                                                                            GRVPhotoLibraryRecord::kPath);
        !written)
        throw Failure{QStringLiteral("cannot write the clean's record on the device: %1").arg(written.error)};
    record = r;
    QFile host(QDir(result->backupFolder).filePath(GRVPhotoLibraryRecord::kFileName));
    if (!host.open(QIODevice::WriteOnly) || host.write(r.toBytes()) != r.toBytes().size())
        qCWarning(lcCleaner).noquote() << "photo clean: cannot keep the record beside the backup in" << result->backupFolder;
}

GRVPhotoLibraryRecord::FileWork GRVPhotoClean::Impl::fileWorkOf(const Work &w)
{
    GRVPhotoLibraryRecord::FileWork f;
    f.action = recordAction(w.action);
    f.asset = w.photo->asset();
    f.original = w.original;
    f.rendering = w.rendering;
    if (removesThePhoto(w.action))
        f.thumbnail = w.photo->thumbPath();
    return f;
}

void GRVPhotoClean::Impl::keepWaitingWork()
{
    GRVPhotoLibraryRecord r = *record;
    r.fileWork.clear();
    for (const Work &w : work)
        if (w.waits)
            r.fileWork << fileWorkOf(w);
    result->waitingItems = int(r.fileWork.size());
    qCWarning(lcCleaner).noquote() << "photo clean: the file work of" << r.fileWork.size() << "photos waits for the next connect";
    // Where it cannot be written, the record as it is names that work too (with work the device
    // showed done, which the next connect finds done).
    if (const DeviceFileResult written = GRVPhotoLibraryRepair::replaceFile(files().repairFiles(), r.toBytes(),
                                                                            GRVPhotoLibraryRecord::kPath);
        !written) {
        qCWarning(lcCleaner).noquote() << "photo clean: the record keeps all of the file work:" << written.error;
        return;
    }
    record = r;
}

GRVPhotoLibraryRecord GRVPhotoClean::Impl::recordOf(GRVPhotoLibraryRecord r, const GRVLibraryFileIdentity &upload) const
{
    r.upload = upload;
    r.uploaded = true;
    // What the upload's rows say that the old database's do not, and what the file step does.
    r.removedAssets.clear();
    r.unadjustedAssets.clear();
    r.fileWork.clear();
    for (const Work &w : work) {
        if (result->items[w.index].outcome != Outcome::NotRun)
            continue;
        (removesThePhoto(w.action) ? r.removedAssets : r.unadjustedAssets) << w.photo->asset();
        r.fileWork << fileWorkOf(w);
    }
    return r;
}

void GRVPhotoClean::Impl::recordUpload(const GRVLibraryFileIdentity &upload)
{
    const GRVPhotoLibraryRecord r = recordOf(*record, upload);
    const QByteArray bytes = r.toBytes();
    if (bytes.size() > options.maxRecordBytes)
        throw Failure{QStringLiteral("the clean's record would be too large (%1 photos): clean fewer at once").arg(r.fileWork.size())};
    if (const DeviceFileResult written = GRVPhotoLibraryRepair::replaceFile(files().repairFiles(), bytes, GRVPhotoLibraryRecord::kPath);
        !written)
        throw Failure{QStringLiteral("cannot write the clean's record on the device: %1").arg(written.error)};
    record = r;
}

GRVPhotoClean::Impl::RowNow GRVPhotoClean::Impl::rowNow(SqliteDatabase &db, qint64 asset)
{
    const auto count = [&db, asset](const QString &sql) -> std::optional<qint64> {
        SqliteStatement *s = db.prepare(sql);
        if (!s)
            return std::nullopt;
        s->bind(1, asset);
        const std::optional<qint64> n = s->step() ? std::optional<qint64>(s->int64(QStringLiteral("N"))) : std::nullopt;
        s->reset();
        return n;
    };
    const std::optional<qint64> listed = count(QStringLiteral("SELECT count(*) AS N FROM ZGENERICASSET WHERE Z_PK = ?1"));
    if (!listed)
        return RowNow::Unknown;
    if (*listed == 0)
        return RowNow::Gone;
    // An edit of the phone's: its flag, or an adjustment row of the photo's.
    std::optional<qint64> edits = 0;
    if (db.tableHasColumn(QStringLiteral("ZGENERICASSET"), QStringLiteral("ZHASADJUSTMENTS")))
        edits = count(QStringLiteral("SELECT count(*) AS N FROM ZGENERICASSET WHERE Z_PK = ?1 AND IFNULL(ZHASADJUSTMENTS, 0) != 0"));
    if (edits == 0 && db.tableHasColumn(QStringLiteral("ZUNMANAGEDADJUSTMENT"), QStringLiteral("ZASSETATTRIBUTES")))
        edits = count(QStringLiteral("SELECT count(*) AS N FROM ZUNMANAGEDADJUSTMENT WHERE ZASSETATTRIBUTES = "
                                     "(SELECT ZADDITIONALATTRIBUTES FROM ZGENERICASSET WHERE Z_PK = ?1)"));
    if (edits == 0 && db.tableHasColumn(QStringLiteral("ZADJUSTMENT"), QStringLiteral("ZASSET")))
        edits = count(QStringLiteral("SELECT count(*) AS N FROM ZADJUSTMENT WHERE ZASSET = ?1"));
    if (!edits)
        return RowNow::Unknown;
    return *edits > 0 ? RowNow::Edited : RowNow::Listed;
}

void GRVPhotoClean::Impl::unstage()
{
    for (Work &w : work) {
        if (!w.staged.isEmpty() && files().fileInfo(w.staged)) {
            if (!files().unlink(w.staged))
                qCWarning(lcCleaner) << "cannot remove the staged rendering" << w.staged;
        }
        w.staged.clear();
    }
}

QStringList GRVPhotoClean::Impl::joinTables(SqliteDatabase &db)
{
    // Every to-many table that ties albums (or anything else) to assets, found by its asset key
    // column: never the first "%ASSETS" name, which may be another table or a crafted name.
    const QString assetColumn =
        GRVPhotoQueries::joinTable(GRVPhotoQueries::branchForVersion(device.productVersion)).assetColumn;
    static const QRegularExpression joinName(QStringLiteral("^Z_[0-9]+[A-Z]*ASSETS$"));
    QStringList names;
    SqliteStatement *s = db.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
    if (!s)
        throw Failure{db.lastError()};
    while (s->step())
        names << s->text(QStringLiteral("name"));
    s->reset();
    QStringList tables;
    for (const QString &name : names)
        if (joinName.match(name).hasMatch() && db.columnNames(name).contains(assetColumn))
            tables << name;
    return tables;
}

void GRVPhotoClean::Impl::removeBatch(SqliteDatabase &db, const std::vector<const Work *> &batch, bool trashed)
{
    QVariantList assets, attributes;
    for (const Work *w : batch) {
        assets << w->photo->asset();
        attributes << w->photo->addtionZPK();
    }
    const auto run = [&](const QString &sql, const QVariantList &values, int expected) {
        const int changed = execBound(db, sql, values);
        if (expected >= 0 && changed != expected)
            throw Failure{QStringLiteral("%1 removed %2 rows instead of %3").arg(sql).arg(changed).arg(expected)};
    };
    const QString in = placeholders(batch.size());
    run(QStringLiteral("DELETE FROM ZGENERICASSET WHERE Z_PK IN (%1)%2")
            .arg(in, trashed ? QStringLiteral(" AND ZTRASHEDSTATE = 1") : QString()),
        assets, int(batch.size()));
    run(QStringLiteral("DELETE FROM ZADDITIONALASSETATTRIBUTES WHERE Z_PK IN (%1)").arg(in), attributes, -1);
    const QString assetColumn =
        GRVPhotoQueries::joinTable(GRVPhotoQueries::branchForVersion(device.productVersion)).assetColumn;
    for (const QString &table : joinTables(db))
        run(QStringLiteral("DELETE FROM %1 WHERE %2 IN (%3)").arg(quoted(table), quoted(assetColumn), in), assets, -1);
    // The removed photo's adjustment row goes with it.
    if (major >= 8 && db.tableExists(QStringLiteral("ZUNMANAGEDADJUSTMENT")))
        run(QStringLiteral("DELETE FROM ZUNMANAGEDADJUSTMENT WHERE ZASSETATTRIBUTES IN (%1)").arg(in), attributes, -1);
    else if (major < 8 && db.tableExists(QStringLiteral("ZADJUSTMENT")))
        run(QStringLiteral("DELETE FROM ZADJUSTMENT WHERE ZASSET IN (%1)").arg(in), assets, -1);
}

void GRVPhotoClean::Impl::writeDatabase(SqliteDatabase &db)
{
    const auto exec = [&](const QString &sql, const QVariantList &values) { execBound(db, sql, values); };
    std::vector<const Work *> whole, trashed;
    // Each photo's rows are found by their keys; the adjustment rows, which only name the photo
    // they belong to, go by batches of photos: a library need not index that column.
    QVariantList adjusted;
    for (const Work &w : work) {
        if (!pending(w))
            continue;
        const GRVPhotoEntity &p = *w.photo;
        const bool keepEdited = w.action == Action::KeepEdited;
        const QVariantList sizes{p.editerFileSize(), p.editerFileHeight(), p.editerFileWidth(), p.zpk()};
        if (w.action == Action::RemoveWhole) {
            whole.push_back(&w);
        } else if (w.action == Action::RemoveTrashed) {
            trashed.push_back(&w);
        } else if (major >= 8) {
            if (keepEdited)
                exec(QStringLiteral("update ZADDITIONALASSETATTRIBUTES set ZUNMANAGEDADJUSTMENT = NULL, ZEDITORBUNDLEID = "
                                    "NULL, ZEMBEDDEDTHUMBNAILHEIGHT = NULL, ZEMBEDDEDTHUMBNAILLENGTH = NULL, "
                                    "ZEMBEDDEDTHUMBNAILOFFSET = NULL, ZEMBEDDEDTHUMBNAILWIDTH = NULL, ZEXIFTIMESTAMPSTRING = "
                                    "NULL, ZORIGINALFILESIZE = ?1, ZORIGINALHEIGHT = ?2, ZORIGINALWIDTH = ?3 WHERE Z_PK = ?4"),
                     sizes);
            else
                exec(QStringLiteral("update ZADDITIONALASSETATTRIBUTES set ZUNMANAGEDADJUSTMENT = NULL, ZEDITORBUNDLEID = "
                                    "NULL, ZEXIFTIMESTAMPSTRING = NULL WHERE Z_PK = ?1"),
                     {p.zpk()});
            exec(QStringLiteral("update ZGENERICASSET set ZHASADJUSTMENTS = NULL WHERE Z_PK = ?1 AND ZADDITIONALATTRIBUTES = ?2"),
                 {p.asset(), p.zpk()});
            adjusted << p.zpk();
        } else {
            if (major == 7 && keepEdited)
                exec(QStringLiteral("update ZADDITIONALASSETATTRIBUTES set ZEDITORBUNDLEID =NULL, ZEXIFTIMESTAMPSTRING = "
                                    "NULL, ZEMBEDDEDTHUMBNAILHEIGHT = NULL, ZEMBEDDEDTHUMBNAILLENGTH = NULL, "
                                    "ZEMBEDDEDTHUMBNAILOFFSET = NULL, ZEMBEDDEDTHUMBNAILWIDTH = NULL, ZORIGINALFILESIZE = ?1, "
                                    "ZORIGINALHEIGHT = ?2, ZORIGINALWIDTH = ?3 WHERE Z_PK = ?4"),
                     sizes);
            else if (major == 7)
                exec(QStringLiteral("update ZADDITIONALASSETATTRIBUTES set ZEDITORBUNDLEID =NULL, ZEXIFTIMESTAMPSTRING = "
                                    "NULL WHERE Z_PK = ?1"),
                     {p.zpk()});
            else if (keepEdited)
                exec(QStringLiteral("update ZADDITIONALASSETATTRIBUTES set ZEMBEDDEDTHUMBNAILHEIGHT = NULL, "
                                    "ZEMBEDDEDTHUMBNAILLENGTH = NULL, ZEMBEDDEDTHUMBNAILOFFSET = NULL, "
                                    "ZEMBEDDEDTHUMBNAILWIDTH = NULL, ZORIGINALFILESIZE = ?1, ZORIGINALHEIGHT = ?2, "
                                    "ZORIGINALWIDTH = ?3 WHERE Z_PK = ?4"),
                     sizes);
            adjusted << p.asset();
        }
        if (w.action == Action::KeepEdited || w.action == Action::KeepOriginal)
            advance(w);
    }
    const QString adjustments = major >= 8 ? QStringLiteral("delete from ZUNMANAGEDADJUSTMENT where ZASSETATTRIBUTES IN (%1)")
                                           : QStringLiteral("delete from ZADJUSTMENT where ZASSET IN (%1)");
    for (qsizetype i = 0; i < adjusted.size(); i += kBatch) {
        const QVariantList keys = adjusted.mid(i, kBatch);
        exec(adjustments.arg(placeholders(keys.size())), keys);
    }
    for (const auto *list : {&whole, &trashed})
        for (size_t i = 0; i < list->size(); i += kBatch) {
            const std::vector<const Work *> batch(list->begin() + qsizetype(i),
                                                  list->begin() + qsizetype(std::min(list->size(), i + kBatch)));
            removeBatch(db, batch, list == &trashed);
            for (const Work *w : batch)
                advance(*w);
        }
}

void GRVPhotoClean::Impl::swapDatabase(const QString &localPath)
{
    const QString main = GRVDatabaseCopy::kDevicePath;
    const QString fresh = GRVPhotoClean::newName(main);
    // The phone may write, checkpoint or close its library at any moment: it is asked again just
    // before each step that moves or renames one of its files. A log with a write that appeared
    // since the copy is a change too; the index is no evidence of one.
    std::array<bool, 3> moved{};
    const auto requireUnchanged = [&] {
        if (const std::optional<QString> change = copy->deviceChange(files(), moved)) {
            stopIfGone();
            qCWarning(lcCleaner).noquote() << "photo clean: the photo library changed on the device since the copy:" << *change;
            result->errorId = QStringLiteral("Junk_Why_Library_Changed");
            throw Failure{QStringLiteral("the device changed its photo library during the clean")};
        }
    };
    using Kind = GRVLibraryFileIdentity::Kind;
    const std::optional<GRVLibraryFileIdentity> identity = GRVLibraryFileIdentity::ofLocalFile(localPath, Kind::Database, 0);
    if (!identity)
        throw Failure{QStringLiteral("cannot read the cleaned photo database")};
    const GRVLibraryFileIdentity &local = *identity;
    requireUnchanged();
    step(QStringLiteral("upload"));
    const qint64 size = local.size;
    const DeviceFileResult up = files().upload(localPath, fresh);
    const std::optional<GRVJunkFileInfo> check = files().fileInfo(fresh);
    if (!up || !check || check->size != size) {
        stopIfGone();
        throw Failure{QStringLiteral("cannot upload the cleaned photo database: %1").arg(up.error)};
    }
    // On the device whole: its length and its head are the local file's. Only now does the record
    // name it; until then no repair can take the clean for committed.
    const std::optional<QByteArray> head = files().read(fresh, 0, GRVLibraryFileIdentity::headLength(Kind::Database));
    if (!head || GRVLibraryFileIdentity::markersOf(Kind::Database, *head) != local.markers) {
        stopIfGone();
        throw Failure{QStringLiteral("the cleaned photo database on the device is not the one uploaded")};
    }
    recordUpload(local);
    step(QStringLiteral("swap"));
    // The companions belong to the old main file: moved aside first, so the device never pairs
    // the new file with the old log. Never written: the new main file is self-contained. The log
    // the copy read is moved (a log that appeared since holds no write: checked), and the index
    // as a reader left it. A connection the phone opened before goes on writing to the files it
    // holds, under their new names: they are checked again just before the rename, and a
    // failure puts them back (leaveAsItWas). Up to the rename the new upload marks the change as
    // not yet made.
    for (const size_t i : {GRVDatabaseCopy::kLog, GRVDatabaseCopy::kIndex}) {
        const QString companion = GRVDatabaseCopy::devicePath(i);
        if (i == GRVDatabaseCopy::kLog && !copy->identities()[i])
            continue;
        // "Could not ask" is never "not there": a log left beside the new database is read with it.
        const std::optional<bool> there = isThere(companion);
        if (!there) {
            stopIfGone();
            throw Failure{QStringLiteral("the device did not answer about %1").arg(companion)};
        }
        if (!*there)
            continue;
        requireUnchanged();
        const QString aside = GRVPhotoClean::asideName(companion);
        if (const DeviceFileResult moving = files().rename(companion, aside); !moving)
            madeAfterAll(moving, aside, true, QStringLiteral("cannot move %1 aside").arg(companion),
                         QStringLiteral("move %1 aside").arg(companion));
        moved[i] = true;
        movedAside << companion;
    }
    requireUnchanged();
    // The commit: the upload's name is gone once it is made.
    if (const DeviceFileResult swapped = files().rename(fresh, main); !swapped)
        madeAfterAll(swapped, fresh, false, QStringLiteral("cannot put the cleaned photo database in place"),
                     QStringLiteral("put the cleaned photo database in place"));
}

std::optional<bool> GRVPhotoClean::Impl::isThere(const QString &path)
{
    const GRVJunkAnswer found = questions()->fileInfos({path}).front();
    if (found.state == GRVJunkAnswer::State::NoAnswer)
        return std::nullopt;
    return found.there();
}

GRVPhotoClean::Impl::Change GRVPhotoClean::Impl::settle(const DeviceFileResult &failed, const QString &path, bool madeWhenThere)
{
    const bool mayStillBeMade = failed.status == AFCStatus::TimedOut;
    const auto until = std::chrono::steady_clock::now() + options.changeSettlesWithin;
    for (;;) {
        if (deviceGone())
            return Change::Unknown;
        const std::optional<bool> there = isThere(path);
        if (there && *there == madeWhenThere)
            return Change::Made;
        if (!mayStillBeMade)
            return there ? Change::NotMade : Change::Unknown;
        if (control->isStopped() || std::chrono::steady_clock::now() >= until)
            return Change::Unknown;
        QThread::msleep(kLookAgainAfter.count());
    }
}

void GRVPhotoClean::Impl::madeAfterAll(const DeviceFileResult &failed, const QString &path, bool madeWhenThere,
                                       const QString &refused, const QString &asked)
{
    switch (settle(failed, path, madeWhenThere)) {
    case Change::Made:
        qCWarning(lcCleaner).noquote()
            << QStringLiteral("photo clean: the device did %1 though its answer did not come (%2)").arg(asked, failed.error);
        return;
    case Change::NotMade: throw Failure{QStringLiteral("%1: %2").arg(refused, failed.error)};
    case Change::Unknown:
        unknownChange = asked;
        stopIfGone();
        throw Failure{QStringLiteral("the device did not answer when asked to %1").arg(asked)};
    }
}

void GRVPhotoClean::Impl::putBackAside()
{
    // A log belongs to the one database it was written for. Where the database changed since the
    // copy (a connection that never saw the log moved aside wrote and checkpointed, or the phone
    // closed its library), the old log must never go back beside it: what was moved stays aside
    // for the repair, which keeps the phone's library and a copy of that log. The database is
    // looked at again before each file goes back, never taken as it was on an earlier look.
    const auto databaseAsCopied = [this] {
        if (const std::optional<QString> change = copy ? copy->databaseChange(files()) : std::nullopt) {
            qCWarning(lcCleaner).noquote() << "photo clean: the moved-aside files stay aside:" << *change;
            return false;
        }
        return true;
    };
    // A step of the put-back that failed is looked at before anything else (see settle).
    const auto done = [this](const DeviceFileResult &r, const QString &path, bool madeWhenThere, const QString &what) {
        if (r)
            return true;
        switch (settle(r, path, madeWhenThere)) {
        case Change::Made: return true;
        case Change::NotMade: qCWarning(lcCleaner).noquote() << "photo clean: cannot" << what << "-" << r.error; return false;
        case Change::Unknown:
            unknownChange = what;
            qCWarning(lcCleaner).noquote() << "photo clean: the device did not answer when asked to" << what << "-" << r.error;
            return false;
        }
        return false;
    };
    // The last moved first: the index, then the log. The index by the repair's rule; what a
    // reader left at the log's name since is no write of the phone's (a log with one is left for
    // the repair to judge).
    const QString index = GRVDatabaseCopy::devicePath(GRVDatabaseCopy::kIndex);
    if (!movedAside.isEmpty() && movedAside.last() == index) {
        if (!databaseAsCopied() ||
            !done(GRVPhotoLibraryRepair::putBackIndex(files().repairFiles()), GRVPhotoClean::asideName(index), false,
                  QStringLiteral("put the index back")))
            return;
        qCInfo(lcCleaner).noquote() << "photo clean: the index is back (the moved one, or the one a reader made since)";
        movedAside.removeLast();
    }
    if (!movedAside.isEmpty()) {
        const QString companion = movedAside.last();
        const QString aside = GRVPhotoClean::asideName(companion);
        if (!databaseAsCopied())
            return;
        const std::optional<bool> inPlace = isThere(companion);
        if (!inPlace) {
            qCWarning(lcCleaner).noquote() << "photo clean: cannot put" << aside << "back: the device did not answer about"
                                           << companion;
            return;
        }
        if (*inPlace) {
            if (GRVPhotoLibraryRepair::logHoldsAWrite(files().repairFiles(), companion)) {
                qCWarning(lcCleaner).noquote()
                    << "photo clean: cannot put" << aside << "back: a log with a write is in its place";
                return;
            }
            if (!done(files().unlink(companion), companion, false,
                      QStringLiteral("remove %1 to put %2 back").arg(companion, aside)))
                return;
        }
        if (!databaseAsCopied() ||
            !done(files().rename(aside, companion), aside, false, QStringLiteral("put %1 back").arg(aside)))
            return;
        qCInfo(lcCleaner).noquote() << "photo clean: put" << companion << "back";
        movedAside.removeLast();
    }
}

void GRVPhotoClean::Impl::leaveAsItWas()
{
    if (!deviceWritten) {
        result->libraryUnchanged = true;
        return;
    }
    using Repair = GRVPhotoLibraryRepair;
    // The files moved aside go back first: a phone that held its library open goes on with the
    // files it has, and a write it made to them since stays in its library.
    if (unknownChange.isEmpty())
        putBackAside();
    if (!unknownChange.isEmpty()) {
        // A change the device did not answer may still be made: nothing goes back and nothing is
        // taken back on a guess. The record names what the clean meant; the next connect's repair
        // (or the next clean's first step) decides by what the device holds then.
        result->interrupted = true;
        qCWarning(lcCleaner).noquote() << "photo clean: the device did not answer when asked to" << unknownChange
                                       << "- the next connect finishes or undoes the clean; the host backup is in"
                                       << result->backupFolder;
        for (Work &w : work)
            w.staged.clear();
        return;
    }
    const Repair::Result back = Repair::repair(files().repairFiles(), repairContext());
    result->libraryUnchanged = back.unchangedByUs();
    result->interrupted = !back.whole();
    if (back.outcome == Repair::Outcome::Undecided || back.outcome == Repair::Outcome::PhoneKept)
        result->repairMessage = back.message;
    if (back.outcome == Repair::Outcome::Unknown)
        qCWarning(lcCleaner).noquote() << "photo clean: the device could not be asked what the clean left on it ("
                                       << back.message << "); the next connect repairs it - the host backup is in"
                                       << result->backupFolder;
    else if (!back.whole())
        qCWarning(lcCleaner).noquote() << "photo clean:" << back.message << "- the host backup is in" << result->backupFolder;
    else if (back.outcome == Repair::Outcome::Undecided || back.outcome == Repair::Outcome::PhoneKept)
        qCWarning(lcCleaner).noquote() << "photo clean:" << back.message;
    for (Work &w : work)
        w.staged.clear();
}

bool GRVPhotoClean::Impl::dropAside()
{
    bool all = true;
    for (const QString &companion : movedAside) {
        const QString aside = GRVPhotoClean::asideName(companion);
        const DeviceFileResult r = files().unlink(aside);
        if (r)
            continue;
        switch (settle(r, aside, false)) {
        case Change::Made: break;
        case Change::NotMade:
            // The database is in place: a file the device will not give up is only a name of
            // ours without a record from now on.
            qCWarning(lcCleaner).noquote() << "cannot remove" << aside << r.error;
            break;
        case Change::Unknown:
            // A removal without an answer (or a device that went) leaves the change pending.
            qCWarning(lcCleaner).noquote() << "photo clean: the device did not answer when asked to remove" << aside << "-"
                                           << r.error;
            all = false;
            break;
        }
    }
    return all;
}

void GRVPhotoClean::Impl::countKinds(bool cleanEdited)
{
    for (const GRVCleanItemResult &i : result->items)
        ++itemsOfKind[size_t(kindOf(i))];
    shownKind = cleanEdited ? 0 : 1;
}

void GRVPhotoClean::Impl::postProgress(int kind, qint64 freed, int count, bool always)
{
    const qsizetype stages = qsizetype(kStages) * itemsOfKind[size_t(kind)];
    const double rate = stages > 0 ? double(std::min(stagesDone[size_t(kind)], stages)) / double(stages) : 1.0;
    // A large clean moves its ring in thousandths: no flood of notifications for the page.
    const int permille = int(rate * 1000);
    if (kind != shownKind || (!always && permille == postedPermille[size_t(kind)]))
        return;
    postedPermille[size_t(kind)] = permille;
    GRVAbstractScanClean::postProgressClean(center, kind == 1 ? GRVScanTypePhotoTrash : GRVScanTypeEditerPhoto, count, freed,
                                            rate, currentStep);
}

void GRVPhotoClean::Impl::advance(const Work &w)
{
    const int kind = kindOf(result->items[w.index]);
    ++stagesDone[size_t(kind)];
    postProgress(kind, 0, 0, false);
}

void GRVPhotoClean::Impl::throughStage(int stage)
{
    for (int kind = 0; kind < 2; ++kind) {
        stagesDone[size_t(kind)] = std::max(stagesDone[size_t(kind)], qsizetype(stage) * itemsOfKind[size_t(kind)]);
        postProgress(kind, 0, 0, false);
    }
}

qint64 GRVPhotoClean::Impl::freedSoFar() const
{
    qint64 freed = 0;
    // Also what went from an item whose other files the device kept.
    for (const GRVCleanItemResult &i : result->items)
        freed += i.bytesFreed;
    return freed;
}

GRVCleanResultPtr GRVPhotoClean::Impl::snapshot() const
{
    auto copy = std::make_shared<GRVCleanResult>(*result);
    copy->bytesFreed = freedSoFar();
    return copy;
}

void GRVPhotoClean::Impl::finish(bool cleanEdited, bool cleanTrash, bool doWork)
{
    const auto removes = [](const Work &w) { return w.action == Action::RemoveWhole || w.action == Action::RemoveTrashed; };
    const auto keeps = [](const Work &w) { return w.action == Action::KeepEdited || w.action == Action::KeepOriginal; };
    std::map<size_t, Work *> workOf;
    for (Work &w : work)
        workOf[w.index] = &w;
    const auto isTrash = [](const GRVCleanItemResult &i) { return i.action == Action::RemoveTrashed; };
    // Whatever stage a clean with nothing (more) to do skipped, only the file step is left.
    throughStage(kStages - 1);
    int n = 0;
    qint64 running = 0;
    for (size_t index = 0; index < result->items.size(); ++index) {
        const bool trash = isTrash(result->items[index]);
        if (trash && !switchedKinds && cleanEdited && cleanTrash) {
            GRVAbstractScanClean::postCompleteClean(center, GRVScanTypeEditerPhoto, snapshot());
            GRVAbstractScanClean::postStartClean(center, GRVScanTypePhotoTrash);
            switchedKinds = true;
            shownKind = 1;
            n = 0;
            running = 0;
        }
        if (const auto it = workOf.find(index); doWork && it != workOf.end() && pending(*it->second)) {
            keepLock();
            // The removed photos from here on are removed together, the kept ones kept together.
            const bool removing = removes(*it->second);
            const auto alike = [&](const Work &w) { return removing ? removes(w) : keeps(w); };
            std::vector<Work *> together;
            for (auto next = it; next != workOf.end() && together.size() < kRemovedTogether; ++next)
                if (pending(*next->second) && alike(*next->second)
                    && isTrash(result->items[next->first]) == isTrash(result->items[index]))
                    together.push_back(next->second);
                else if (next == it || pending(*next->second))
                    break;
            fileWork().carryOut(together.empty() ? std::vector<Work *>{it->second} : together);
        }
        const GRVCleanItemResult &done = result->items[index];
        ++n;
        running += done.bytesFreed;
        ++stagesDone[trash ? 1 : 0];
        postProgress(trash ? 1 : 0, running, n, true);
        QThread::usleep(100);
    }
}

GRVCleanResultPtr GRVPhotoClean::run(const GRVPhotoCleanRequest &request)
{
    Impl &x = *d;
    const bool both = request.cleanEdited && request.cleanTrash;
    const int firstType = request.cleanEdited ? GRVScanTypeEditerPhoto : GRVScanTypePhotoTrash;
    GRVAbstractScanClean::postStartClean(x.center, firstType);
    x.classify(request);
    x.countKinds(request.cleanEdited);

    bool changedDevice = false;
    try {
        if (!x.device.files)
            throw Failure{QStringLiteral("no device")};
        const auto anyPending = [&] {
            return std::any_of(x.work.begin(), x.work.end(), [&](const Impl::Work &w) { return x.pending(w); });
        };
        if (anyPending()) {
            // The clean never waits on a pause: only a stop counts.
            const auto stopPoint = [&] {
                if (x.control->isStopped()) {
                    x.result->stopped = true;
                    throw Failure{QStringLiteral("stopped")};
                }
            };
            x.step(QStringLiteral("lock"));
            const DeviceFileResult locked = x.files().lockSync(nullptr);
            if (!locked)
                throw Failure{QStringLiteral("the device's photo library is in use (sync lock): %1").arg(locked.error)};
            x.locked = true;
            stopPoint();

            // A change an earlier clean left on the device is finished or undone first.
            x.step(QStringLiteral("repair"));
            const GRVPhotoLibraryRepair::Result left = GRVPhotoLibraryRepair::repair(x.files().repairFiles(), x.repairContext());
            // The user hears of it as after a connect, whatever this clean comes to (a repair that
            // could not finish is this clean's failure).
            if (left.whole() && left.worthTelling())
                x.result->earlierClean = left.message;
            if (!left.whole()) {
                x.deviceWritten = left.outcome == GRVPhotoLibraryRepair::Outcome::Unfinished;
                throw Failure{left.message};
            }

            x.step(QStringLiteral("copy"));
            QString error;
            GRVDatabaseCopy::Problem problem = GRVDatabaseCopy::Problem::None;
            x.copy = GRVDatabaseCopy::make(x.files(), x.device.sessionFolder, QStringLiteral("clean"), &error, &problem);
            if (!x.copy) {
                x.result->errorId = GRVDatabaseCopy::problemTextId(problem);
                throw Failure{error};
            }
            const std::optional<QString> backup = x.copy->keepBackup(x.device.backupRoot, x.device.serialNumber, &error);
            if (!backup)
                throw Failure{error};
            x.result->backupFolder = *backup;
            stopPoint();

            x.step(QStringLiteral("validate"));
            const QString localPath = x.copy->databasePath();
            {
                SqliteDatabase db;
                if (!db.open(localPath, SqliteDatabase::Mode::ReadWrite))
                    throw Failure{QStringLiteral("the copy of the photo database does not open: %1").arg(db.lastError())};
                if (x.options.onWorkingCopyOpened)
                    x.options.onWorkingCopyOpened(db.handle());
                const auto quickCheck = [&db] {
                    SqliteStatement *s = db.prepare(QStringLiteral("PRAGMA quick_check"));
                    const bool ok = s && s->step() && s->text(QStringLiteral("quick_check")) == QLatin1String("ok");
                    if (s)
                        s->reset();
                    return ok;
                };
                if (!quickCheck())
                    throw Failure{QStringLiteral("the photo database is damaged (quick_check)")};
                x.checkSchema(db);
                x.validate(db);
                x.checkOnDevice(db);
                stopPoint();

                x.step(QStringLiteral("record"));
                x.writeRecord();
                x.step(QStringLiteral("stage"));
                x.stage();
                x.throughStage(3);
                stopPoint();
                if (!anyPending())
                    throw Nothing{};

                x.step(QStringLiteral("transaction"));
                if (!db.beginTransaction())
                    throw Failure{QStringLiteral("cannot begin: %1").arg(db.lastError())};
                try {
                    x.writeDatabase(db);
                    x.throughStage(4);
                } catch (const Failure &) {
                    (void)db.rollback();
                    throw;
                }
                if (!db.commit()) {
                    const QString why = db.lastError();
                    if (!sqlite3_get_autocommit(db.handle()))
                        (void)db.rollback();
                    throw Failure{QStringLiteral("cannot commit: %1").arg(why)};
                }

                x.step(QStringLiteral("checkpoint"));
                SqliteStatement *cp = db.prepare(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
                const bool checkpointed = cp && cp->step() && cp->int32(QStringLiteral("busy")) == 0;
                if (cp)
                    cp->reset();
                if (!checkpointed)
                    throw Failure{QStringLiteral("cannot checkpoint the photo database")};
                db.close();
                if (!db.open(localPath, SqliteDatabase::Mode::ReadWrite) || !quickCheck())
                    throw Failure{QStringLiteral("the cleaned photo database does not pass quick_check")};
            }
            x.swapDatabase(localPath);
            changedDevice = true;

            x.step(QStringLiteral("files"));
            x.result->success = true;
            x.finish(request.cleanEdited, request.cleanTrash, true);
            x.step(QStringLiteral("tidy"));
            // Work the device left unknown or undone stays in the record, the record's only
            // work from now on: the next connect carries it on.
            const bool waiting = std::any_of(x.work.begin(), x.work.end(), [](const Impl::Work &w) { return w.waits; });
            if (waiting)
                x.keepWaitingWork();
            if (!x.dropAside() || (!waiting && !x.files().unlink(GRVPhotoLibraryRecord::kPath))) {
                x.result->success = false;
                x.result->interrupted = true;
                if (!x.tellLost()) {
                    x.result->error = QStringLiteral("the old photo database files or the clean's record could not be "
                                                     "removed from the device");
                }
            }
        } else {
            x.result->success = true;
            x.finish(request.cleanEdited, request.cleanTrash, false);
        }
    } catch (const Nothing &) {
        // Every record was dropped on the way: nothing of the library is changed.
        x.result->success = true;
        x.unstage();
        if (x.record)
            (void)x.files().unlink(GRVPhotoLibraryRecord::kPath);
        x.finish(request.cleanEdited, request.cleanTrash, false);
    } catch (const Failure &f) {
        x.result->success = false;
        x.result->error = f.text;
        // A step that failed because the device went or stopped answering says which, whatever
        // it saw missing or changed.
        if (!x.device.files || !x.tellLost(&f))
            qCWarning(lcCleaner).noquote() << "photo clean failed:" << f.text;
        if (!changedDevice)
            x.leaveAsItWas();
        else
            // The new database is in place and the record stays: the next connect finishes the
            // clean, and that repair is what tells the user how it ended.
            x.result->interrupted = true;
    }
    if (x.locked)
        x.files().unlockSync();
    x.copy.reset();
    x.asking.reset();
    // Nothing of this clean is pending on the device any more: its backup is settled (kept and
    // bounded with the others, or let go when the clean changed nothing).
    if (!x.result->backupFolder.isEmpty() && (x.result->success || x.result->libraryUnchanged)
        && !GRVDatabaseCopy::settleBackup(x.result->backupFolder, changedDevice))
        x.result->backupFolder.clear();

    x.result->bytesFreed = x.freedSoFar();
    const GRVCleanResultPtr result = x.result;
    if (both && !x.switchedKinds) {
        GRVAbstractScanClean::postCompleteClean(x.center, GRVScanTypeEditerPhoto, result);
        GRVAbstractScanClean::postStartClean(x.center, GRVScanTypePhotoTrash);
    }
    GRVAbstractScanClean::postCompleteClean(x.center, request.cleanTrash ? GRVScanTypePhotoTrash : firstType, result);
    return result;
}

namespace {

// Each path's information as the repair's look-up tells it: "not there" only where the device
// said so, never for an answer that did not come.
class LookedUpQuestions : public GRVJunkQuestionsThrough
{
public:
    LookedUpQuestions(std::unique_ptr<GRVJunkQuestions> inner, const GRVPhotoLibraryRepair::Files &files)
        : GRVJunkQuestionsThrough(std::move(inner))
        , f_(files)
    {
    }
    std::vector<GRVJunkAnswer> fileInfos(const QStringList &paths) override
    {
        using Answer = GRVPhotoLibraryRepair::Lookup::Answer;
        std::vector<GRVJunkAnswer> answers(size_t(paths.size()));
        for (qsizetype i = 0; i < paths.size(); ++i) {
            const GRVPhotoLibraryRepair::Lookup found = GRVPhotoLibraryRepair::lookUp(f_, paths[i]);
            GRVJunkAnswer &a = answers[size_t(i)];
            a.state = found.answer == Answer::There ? GRVJunkAnswer::State::There
                : found.answer == Answer::NotThere  ? GRVJunkAnswer::State::NotThere
                                                    : GRVJunkAnswer::State::NoAnswer;
            a.info = found.state;
        }
        return answers;
    }

private:
    const GRVPhotoLibraryRepair::Files &f_;
};

// The junk cleaner's device operations over the repair's: what the file work of a repair needs
// (information, listings, reads, renames and removals); nothing is uploaded, copied or locked.
class JunkFilesOverRepair : public GRVJunkDeviceFiles {
public:
    explicit JunkFilesOverRepair(const GRVPhotoLibraryRepair::Files &files) : f_(files) {}

    // An information that did not come is never "not there" for the work: the checks of paths
    // ask through questions(), which tell the one from the other.
    std::optional<GRVJunkFileInfo> fileInfo(const QString &path) override
    {
        const GRVPhotoLibraryRepair::Lookup found = GRVPhotoLibraryRepair::lookUp(f_, path);
        if (found.answer != GRVPhotoLibraryRepair::Lookup::Answer::There)
            return std::nullopt;
        return found.state;
    }
    // Side by side on the repair's lanes when it has them.
    std::unique_ptr<GRVJunkQuestions> questions() override
    {
        std::unique_ptr<AFCLanes> lanes = f_.lanes ? f_.lanes() : nullptr;
        if (!lanes)
            return std::make_unique<LookedUpQuestions>(GRVJunkDeviceFiles::questions(), f_);
        return junkQuestionsOnLanes(std::move(lanes));
    }
    std::optional<QList<AMFileEntity>> items(const QString &folder) override { return f_.items(folder); }
    std::optional<QByteArray> read(const QString &path, qint64 offset, qint64 length) override
    {
        return f_.read(path, offset, length);
    }
    DeviceFileResult download(const QString &devicePath, const QString &localPath) override
    {
        return f_.download(devicePath, localPath);
    }
    DeviceFileResult upload(const QString &, const QString &) override { return notHere(); }
    DeviceFileResult writeData(const QByteArray &data, const QString &devicePath) override
    {
        return f_.write(data, devicePath);
    }
    DeviceFileResult copyOnDevice(const QString &, const QString &) override { return notHere(); }
    DeviceFileResult rename(const QString &oldPath, const QString &newPath) override { return f_.rename(oldPath, newPath); }
    DeviceFileResult unlink(const QString &path) override { return f_.unlink(path); }
    DeviceFileResult unlinkFolder(const QString &path) override
    {
        return f_.unlinkFolder ? f_.unlinkFolder(path) : notHere();
    }
    DeviceFileResult lockSync(const std::atomic<bool> *) override { return notHere(); }
    void unlockSync() override {}

private:
    static DeviceFileResult notHere()
    {
        return DeviceFileResult::failure(AFCStatus::PermissionDenied, QStringLiteral("not done by a repair"));
    }
    const GRVPhotoLibraryRepair::Files &f_;
};

} // namespace

GRVPhotoLibraryRepair::FileWorkDone GRVPhotoClean::finishFileWork(const GRVPhotoLibraryRepair::Files &files,
                                                                  const GRVPhotoLibraryRecord &record)
{
    using FileWork = GRVPhotoLibraryRecord::FileWork;
    GRVPhotoLibraryRepair::FileWorkDone done;
    QTemporaryDir session(QDir(MyHelper::getAppTempPath()).filePath(QStringLiteral("repair-XXXXXX")));
    const auto deviceFiles = std::make_shared<JunkFilesOverRepair>(files);
    GRVJunkDevice device;
    device.files = deviceFiles;
    device.productVersion = record.systemVersion;
    device.sessionFolder = session.path();
    NotificationCenter center;
    Impl x(device, nullptr, center, {});
    // The record comes from the device: each photo's paths are checked as the clean checks the
    // scan's (a photo file in a photo folder, its rendering one of its own).
    std::vector<FileWork> recorded;   // by work item
    for (const FileWork &f : record.fileWork) {
        const auto photo = std::make_shared<GRVPhotoEntity>();
        photo->setAsset(int(f.asset));
        photo->setThumbPath(f.thumbnail);
        GRVCleanItemResult item;
        item.photo = photo;
        item.path = f.original;
        const bool edited = f.action != FileWork::Action::RemoveTrashed;
        const std::optional<QString> original = GRVJunkPaths::normalized(f.original);
        const std::optional<QString> rendering = GRVJunkPaths::normalized(f.rendering);
        if (!original || !GRVJunkPaths::isOriginalPhotoPath(*original)
            || (edited && (!rendering || !GRVJunkPaths::renderingPaths(*original, x.major >= 8).contains(*rendering)))) {
            done.kept << QStringLiteral("%1 (%2)").arg(f.original, QStringLiteral("not a photo file"));
            continue;
        }
        item.action = actionOf(f.action);
        x.result->items.push_back(item);
        x.work.push_back({x.result->items.size() - 1, photo, item.action, *original, edited ? *rendering : QString(), {}, 0});
        recorded.push_back(f);
    }
    try {
        // The library as the phone has it now, its log included: a file one of its photos reaches
        // stays, the photo's own row included (listed again, or edited again since the clean).
        // Which row reaches a file is a question of paths: a library rebuilt since may number
        // its photos anew, the keys of the record naming other photos.
        QString error;
        const std::unique_ptr<GRVDatabaseCopy> copy =
            GRVDatabaseCopy::make(x.files(), session.path(), QStringLiteral("repair"), &error);
        SqliteDatabase db;
        if (!copy || !db.open(copy->databasePath(), SqliteDatabase::Mode::ReadOnly))
            throw Failure{QStringLiteral("the photo library could not be read (%1)").arg(copy ? db.lastError() : error)};
        const GRVSharedFiles shared = x.reachedFiles(x.libraryRows(db));
        std::vector<Impl::Work *> working;
        for (Impl::Work &w : x.work) {
            const QList<int> rows = shared.rowsReaching(w.original);
            if (removesThePhoto(w.action) && !rows.isEmpty()) {
                x.drop(w, Outcome::Dropped, QStringLiteral("the device lists the photo again: its files stay"));
                continue;
            }
            if (!removesThePhoto(w.action) && rows.isEmpty()) {
                // Deleted on the device since: no thumbnail to make and no original to replace,
                // only the edit to remove.
                w.editOnly = true;
            } else if (!removesThePhoto(w.action)) {
                const Impl::RowNow now = x.rowNow(db, rows.front());
                if (now == Impl::RowNow::Unknown)
                    throw Failure{QStringLiteral("the photo library does not say what became of %1").arg(w.original)};
                if (now == Impl::RowNow::Edited) {
                    x.drop(w, Outcome::Dropped,
                           QStringLiteral("the device has a new edit of the photo: it stays with its thumbnails"));
                    continue;
                }
            }
            // A way the device did not describe may lead to this photo's files: no answer, so
            // the work waits for one.
            if (const std::optional<QString> entry = shared.unansweredBesides(rows)) {
                x.wait(w,
                       QStringLiteral("the device did not answer about %1, which a photo that stays names: the next "
                                      "connect finishes it")
                           .arg(*entry));
                continue;
            }
            const int own = rows.isEmpty() ? -1 : rows.front();
            if (const std::optional<QString> why = shared.whyKept(w.original, own, w.action != Action::RemoveTrashed, {})) {
                x.drop(w, Outcome::Refused, notCleaned(*why));
                continue;
            }
            // The rendering the clean staged beside a photo that keeps its edited version takes
            // the original's place only now that the library still wants it there; an earlier
            // repair, or the device after a rename it did not answer, may have put it in place.
            if (w.action == Action::KeepEdited && !w.editOnly)
                w.staged = GRVPhotoClean::stagedName(w.original);
            working.push_back(&w);
        }
        // The same file work as the clean's own file step, a batch at a time.
        for (size_t at = 0; at < working.size(); at += kRemovedTogether)
            x.fileWork().carryOut(std::vector<Impl::Work *>(
                working.begin() + qsizetype(at), working.begin() + qsizetype(std::min(working.size(), at + kRemovedTogether))));
    } catch (const Failure &f) {
        for (Impl::Work &w : x.work)
            if (x.pending(w))
                x.wait(w, f.text);
    }
    if (x.deviceGone()) {
        done.deviceGone = true;
        return done;
    }
    for (const Impl::Work &w : x.work) {
        const GRVCleanItemResult &item = x.result->items[w.index];
        if (w.waits) {
            // Work that waits for the next connect: the record keeps it.
            qCWarning(lcCleaner).noquote() << "photo clean: the repair keeps the files of" << w.original
                                           << "for the next connect -" << item.reason;
            done.pending << recorded[size_t(&w - x.work.data())];
            done.pendingWhy = item.reason;
        } else if (item.outcome == Outcome::Dropped) {
            qCInfo(lcCleaner).noquote() << "photo clean: the repair leaves" << item.path << "-" << item.reason;
        } else if (item.outcome != Outcome::Cleaned) {
            done.kept << QStringLiteral("%1 (%2)").arg(item.path, item.reason);
        }
    }
    return done;
}
