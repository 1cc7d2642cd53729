#include "GRVPhotoCleanImpl.h"

#include "GRVAbstractScanClean.h"
#include "GRVScanType.h"

#include <QThread>

#include <map>

#include <sqlite3.h>

using namespace GRVPhotoCleanParts;

namespace {

struct Nothing {};

} // namespace

GRVPhotoClean::GRVPhotoClean(GRVJunkDevice device, GRVScanControlPtr control, NotificationCenter &center,
                             GRVPhotoCleanOptions options)
    : d(std::make_unique<Impl>(std::move(device), std::move(control), center, std::move(options)))
{
}

GRVPhotoClean::~GRVPhotoClean() = default;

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
            // In use only when another holds the lock; a lock not given otherwise (no answer, a
            // refused lock file) is told as the device said it.
            if (!locked && locked.status == AFCStatus::Busy)
                throw Failure{QStringLiteral("the device's photo library is in use (sync lock): %1").arg(locked.error)};
            if (!locked)
                throw Failure{QStringLiteral("the device's sync lock was not taken: %1").arg(locked.error)};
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
        const bool lost = x.device.files && x.tellLost(&f);
        if (!lost)
            qCWarning(lcCleaner).noquote() << "photo clean failed:" << f.text;
        if (!changedDevice) {
            x.leaveAsItWas();
            // The device went or stopped answering: that is why each item the clean had not come
            // to is not cleaned.
            if (lost)
                x.tellWhyNotRun(notCleaned(x.result->error));
        } else {
            // The new database is in place and the record stays: the next connect finishes the
            // clean, and that repair is what tells the user how it ended.
            x.result->interrupted = true;
        }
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
