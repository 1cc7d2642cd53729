#include "GRVPhotoCleanImpl.h"

#include "GRVPhotoQueries.h"

#include <QRegularExpression>
#include <QThread>

// The database and its swap: the rows removed from a copy, the copy put in the library's
// place, and after a failure the library left as it was.

using namespace GRVPhotoCleanParts;

namespace {

// Keys per delete statement.
constexpr int kBatch = 100;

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

// How often a change the device did not answer is looked for again.
constexpr std::chrono::milliseconds kLookAgainAfter{250};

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

} // namespace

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
    if (!found.known())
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
