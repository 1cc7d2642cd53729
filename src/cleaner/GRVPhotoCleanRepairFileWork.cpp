#include "GRVPhotoCleanImpl.h"

#include "GRVJunkPaths.h"
#include "MyHelper.h"

#include <QDir>
#include <QTemporaryDir>

// The repair's use of the file work: the junk cleaner's device operations over the repair's,
// and the file work after the commit carried out for a record the repair found.

using namespace GRVPhotoCleanParts;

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
                : found.refused.isEmpty()           ? GRVJunkAnswer::State::NoAnswer
                                                    : GRVJunkAnswer::State::Refused;
            a.info = found.state;
            a.why = found.refused;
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
            // the work waits for one. A way it refused to describe keeps the files it may lead to
            // (whyKept says so, once), except a kept edited version's: the library let its edit
            // go, so its rename waits for the device to describe the way.
            const bool renames = w.action == Action::KeepEdited && !w.editOnly;
            if (const std::optional<QString> entry = shared.unansweredBesides(rows, renames)) {
                x.wait(w, QStringLiteral("the device did not describe %1, which a photo that stays names: the next "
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
