/*
 * Copies a device's photo database into a session folder, opens the copy with SQLite and turns its
 * rows into album, photo, burst, live-photo and damaged-photo records. The constructor does the
 * loading in a fixed order: take the folder's turn, copy, open, check the schema. The
 * list-building queries then go through run(), which does nothing once m_result holds a failure or
 * while the database is not open. The first failure stays in m_result, so a short or empty list
 * has to be read together with that result. The manager keeps the folder's turn while it lives,
 * which makes other readers of the same folder wait.
 */
#include "GRVPhotoManager.h"

#include "GRVAlbumSubType.h"
#include "GRVAlbumType.h"
#include "GRVDeviceFileAccess.h"
#include "GRVDeviceLookup.h"
#include "GRVLibraryCopy.h"
#include "GRVPhotoType.h"
#include "GRVVirtualAlbumKey.h"
#include "PhotoTransModelLog.h"

#include <MyHelper.h>
#include <SqliteStatement.h>
#include <StringTable.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QVersionNumber>

#include <sqlite3.h>

#include <atomic>
#include <cmath>
#include <map>

// Column names are given in lower case: the statement looks them up case-insensitively, and a
// lower-case name needs no conversion on each of the many thousand reads.
using Id = GRVPhotoQueries::Id;
using Branch = GRVPhotoQueries::Branch;
using Status = GRVPhotoLoadResult::Status;

namespace {
// Bound only where a query's text contains it, because some album queries take no key.
const QString kAlbumKeyParam = QStringLiteral(":albumZpk");
const QString kBurstParam = QStringLiteral(":burstsID");
const QString kMetadataRoot = QStringLiteral("/PhotoData/Metadata");
// No text or blob the model reads comes near this; a longer one is built to exhaust memory.
constexpr int kMaxValueLength = 16 * 1024 * 1024;
// SQLite virtual-machine steps between two looks at the clock and the stop flag.
constexpr int kProgressSteps = 1000;

// Cuts at the last dot: "IMG_1.MOV" gives "IMG_1" and "a.b.MOV" gives "a.b". A name without a dot
// comes back unchanged, and ".MOV" becomes an empty string.
QString withoutExtension(const QString &name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

// Builds an album that has no row of its own in the database. Key and kind are separate arguments
// because the panoramas album borrows the camera roll's key while keeping its own kind.
GRVPhotoEntityPtr makeAlbum(int key, int kind, int type, int subType, const QString &title)
{
    auto album = std::make_shared<GRVPhotoEntity>();
    album->setAlbumZpk(key);
    album->setAlbumKind(kind);
    album->setAlbumType(type);
    album->setAlbumSubType(subType);
    album->setAlbumTitle(title);
    return album;
}
} // namespace

// One per session folder while some reader uses or awaits it.
struct SessionFolderTurn
{
    // A timed mutex, so that a waiting reader can wake at intervals and look at its stop flag.
    std::timed_mutex mutex;
    // Atomic because waiting readers change it without holding g_turnsMutex, while
    // readersWaiting() may read it from another thread.
    std::atomic<int> waiting{0};
};

namespace {

// Guards the map alone. It is held for short lookups and not while waiting for a folder, so a slow
// reader of one folder does not hold up readers of others.
std::mutex g_turnsMutex;
// Weak pointers: a turn lives as long as some manager shares it, and the map by itself keeps none
// alive.
std::map<QString, std::weak_ptr<SessionFolderTurn>> g_turns;

// Makes different spellings of one folder share a turn: "/tmp/a/", "/tmp/b/../a" and "/tmp/a" all
// give "/tmp/a". Symbolic links are not resolved, so a folder reached through a link counts as
// another one.
QString folderKey(const QString &folder)
{
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

// Finds or creates the folder's turn under one lock, so two readers arriving together get the same
// mutex. Two different mutexes for one folder would let both write the same database copy at once.
std::shared_ptr<SessionFolderTurn> turnOf(const QString &folder)
{
    std::lock_guard lock(g_turnsMutex);
    // Drops the entries whose readers are all gone, so the map does not grow with every folder
    // ever used. erase() returns the next iterator, which keeps the loop valid.
    for (auto it = g_turns.begin(); it != g_turns.end();)
        it = it->second.expired() ? g_turns.erase(it) : std::next(it);
    // For a folder not yet in the map, operator[] inserts an empty weak pointer. Its lock() gives
    // null just as an expired one does, so both cases lead to a new turn below.
    std::weak_ptr<SessionFolderTurn> &slot = g_turns[folderKey(folder)];
    auto turn = slot.lock();
    if (!turn) {
        turn = std::make_shared<SessionFolderTurn>();
        slot = turn;
    }
    return turn;
}

} // namespace

// Counts the readers still waiting, not the one that holds the folder. A folder nobody uses gives
// 0, and find() is used so that asking adds no entry to the map.
int GRVPhotoManager::readersWaiting(const QString &sessionFolderPath)
{
    std::lock_guard lock(g_turnsMutex);
    const auto it = g_turns.find(folderKey(sessionFolderPath));
    const auto turn = it == g_turns.end() ? nullptr : it->second.lock();
    return turn ? turn->waiting.load() : 0;
}

// Waits for the folder in slices of 100 ms and gives up when the owner's stop flag is set. Returns
// true with the folder held, or false with Stopped recorded.
bool GRVPhotoManager::takeSessionFolder()
{
    // The member keeps the mutex alive for as long as m_sessionHold refers to it; the turn must
    // outlive the hold, since unlocking touches the mutex.
    m_sessionTurn = turnOf(m_source.sessionFolderPath);
    // Deferred, so that constructing the lock does not block; the loop below does the waiting.
    m_sessionHold = std::unique_lock(m_sessionTurn->mutex, std::defer_lock);
    ++m_sessionTurn->waiting;
    // The reader before may be slow (a big library over USB); wait as long as nobody stops us.
    while (!m_sessionHold.try_lock_for(std::chrono::milliseconds(100))) {
        // Looked at after a slice has timed out, so a folder that is free at once is taken even
        // when the stop flag is already set.
        if (m_source.stop && m_source.stop->load()) {
            // Both ways out of the wait must lower the count, or readersWaiting() would go on
            // reporting a reader that has left.
            --m_sessionTurn->waiting;
            fail(Status::Stopped, QStringLiteral("Reading the photo library was stopped."));
            return false;
        }
    }
    --m_sessionTurn->waiting;
    return true;
}

// Failures are left in m_result and not thrown, so a constructed manager may hold no usable
// database. The branch and the lookup are made from m_source, which therefore has to be
// initialised before them.
GRVPhotoManager::GRVPhotoManager(GRVPhotoSource source)
    : m_source(std::move(source))
    , m_branch(GRVPhotoQueries::branchForVersion(m_source.productVersion))
    , m_lookup(std::make_shared<GRVDeviceLookup>(m_source.files))
{
    // A device that left its system version unanswered did not say it runs an unsupported one.
    if (m_source.productVersion.isEmpty()) {
        fail(Status::CopyFailed,
             QStringLiteral("The device did not answer when asked for its system version, so its photo library was "
                            "not read. Unplug it from this computer, then plug it in again."));
        return;
    }
    if (m_branch == Branch::Unsupported) {
        fail(Status::NotSupported,
             QStringLiteral("The photo library of this device (system version %1) is not supported.")
                 .arg(m_source.productVersion));
        return;
    }
    // The folder is taken before anything is written to it, and the database is opened only if the
    // copy succeeded. What openDataBase() returns can be ignored here because it records its own
    // failures.
    if (takeSessionFolder() && copySqliteToTemp())
        openDataBase();
}

// The folder is given up here: m_sessionHold unlocks its mutex when the members are destroyed, and
// the next waiting reader can go on.
GRVPhotoManager::~GRVPhotoManager() = default;

// Keeps the first failure, which is nearest to the cause; later ones go to the log and leave the
// status and message as they are.
void GRVPhotoManager::fail(Status status, const QString &message)
{
    if (m_result.ok()) {
        m_result.status = status;
        m_result.message = message;
    }
    qCWarning(lcPhotoModel) << "photo database of" << m_source.uniqueKey << ":" << message;
}

QDateTime GRVPhotoManager::dateFromDatabaseTime(qint64 seconds)
{
    return MyHelper::getDateTimeFromTimeStamp2001(seconds);
}

// Returns the path of the local copy, or nothing once a failure is recorded. A library the device
// does not have becomes NoDatabase, while one that could not be brought over whole becomes
// CopyFailed.
std::optional<QString> GRVPhotoManager::copySqliteToTemp()
{
    if (!m_source.files) {
        fail(Status::NoDatabase, QStringLiteral("The device's files cannot be reached."));
        return std::nullopt;
    }
    // A clean cut short on this device was repaired when it connected, as far as it could be
    // proved; whatever is left, the library is read as the device has it.
    if (!QDir().mkpath(m_source.sessionFolderPath)) {
        fail(Status::CopyFailed, QStringLiteral("Cannot create the session folder %1.").arg(m_source.sessionFolderPath));
        return std::nullopt;
    }
    const QString local = QDir(m_source.sessionFolderPath).filePath(kLocalDatabaseName);
    // Without its log the main file is an older state of the library: whole, or not used.
    const GRVLibraryCopy::Result copied = GRVLibraryCopy::copy(*m_source.files, local);
    // There is no default case: an outcome added to the enum and not handled here would fall out
    // of the switch and count as a good copy.
    switch (copied.outcome) {
    case GRVLibraryCopy::Outcome::Whole: break;
    case GRVLibraryCopy::Outcome::NoLibrary:
        fail(Status::NoDatabase, QStringLiteral("The device has no photo database (%1).").arg(kDeviceDatabasePath));
        return std::nullopt;
    case GRVLibraryCopy::Outcome::NoAnswer:
    case GRVLibraryCopy::Outcome::KeptChanging:
    case GRVLibraryCopy::Outcome::Failed:
        fail(Status::CopyFailed, QStringLiteral("The photo database could not be copied from the device: %1").arg(copied.error));
        return std::nullopt;
    }
    return local;
}

// Checks the raw header first, then opens the copy, sets limits and hooks on the connection, and
// ends with the schema check. The limits and the progress handler have to be in place before the
// first statement reads the file.
bool GRVPhotoManager::openDataBase()
{
    const QString local = QDir(m_source.sessionFolderPath).filePath(kLocalDatabaseName);

    // Recognise a file that is not a database or was cut short before SQLite is asked to
    // read it: SQLite would treat a short file as a smaller database.
    QFile file(local);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(Status::CopyFailed, QStringLiteral("The copied photo database cannot be read."));
        return false;
    }
    // An SQLite database begins with a 100-byte header; the page size and page count used below
    // are read from it.
    const QByteArray header = file.read(100);
    const qint64 fileSize = file.size();
    file.close();
    // The length is tested first because the code below indexes into the header. The literal's
    // explicit zero is part of the comparison, so all 16 bytes of the signature must match.
    if (header.size() < 100 || !header.startsWith(QByteArrayLiteral("SQLite format 3\0"))) {
        fail(Status::Corrupt, QStringLiteral("The device's photo database is damaged (not an SQLite database)."));
        return false;
    }
    // The cast to quint8 comes first because char may be signed: byte 0x80 would otherwise widen
    // to 0xFFFFFF80 and spoil the sums below.
    const auto byteAt = [&](int i) { return quint32(quint8(header.at(i))); };
    // Stored big-endian: bytes 0x10 0x00 give 4096. The largest page size, 65536, does not fit in
    // two bytes and is stored as 1.
    qint64 pageSize = (byteAt(16) << 8) | byteAt(17);
    if (pageSize == 1)
        pageSize = 65536;
    // Also big-endian: 00 00 01 00 is 256 pages, which at 4096 bytes a page needs a file of at
    // least 1048576 bytes. A count of 0 says nothing about the length, so the test below then
    // checks only for whole pages.
    const qint64 pageCount = (byteAt(28) << 24) | (byteAt(29) << 16) | (byteAt(30) << 8) | byteAt(31);
    // A missing log has size 0 and counts as none. With a log, newer pages may still be in it, so
    // the main file's length proves nothing.
    const bool hasWal = QFileInfo(local + QStringLiteral("-wal")).size() > 0;
    // A power of two shares no bit with the number below it: 4096 & 4095 is 0, while 1000 & 999 is
    // 992. The lower bound also keeps zero away from the modulo in the next test.
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0) {
        fail(Status::Corrupt, QStringLiteral("The device's photo database is damaged (bad page size)."));
        return false;
    }
    // Without a log the main file must hold every page its header counts.
    if (!hasWal && (fileSize % pageSize != 0 || (pageCount > 0 && fileSize < pageCount * pageSize))) {
        fail(Status::Corrupt, QStringLiteral("The device's photo database is damaged (the file is truncated)."));
        return false;
    }

    if (!m_db.open(local, SqliteDatabase::Mode::ReadWrite)) {
        fail(Status::Corrupt, QStringLiteral("The device's photo database cannot be opened: %1").arg(m_db.lastError()));
        return false;
    }
    // Set before the schema check, whose statements need the open connection. If that check fails
    // the flag stays true, and it is m_result that stops run() from querying.
    m_open = true;
    // The file comes from the device and may be built to hurt: no value longer than any real
    // one, nothing in its schema trusted to call functions, and every statement on a clock
    // (which also hears the owner's stop).
    sqlite3 *db = m_db.handle();
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, kMaxValueLength);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // SQLite calls this during long statements, and a nonzero return interrupts the one that is
    // running. The step then fails, and failStatement() works out the reason. The handler keeps a
    // raw pointer to this manager, so the object must stay at its address while the connection is
    // open.
    sqlite3_progress_handler(
        db, kProgressSteps,
        [](void *context) -> int {
            auto *self = static_cast<GRVPhotoManager *>(context);
            if (self->m_source.stop && self->m_source.stop->load())
                return 1;
            if (std::chrono::steady_clock::now() < self->m_deadline)
                return 0;
            // SQLite reports the same interruption for a stop and for a timeout; this flag lets
            // failStatement() tell them apart.
            self->m_overTime = true;
            return 1;
        },
        this);
    startClock();
    // Statement tracing: to the caller's hook, or to the debug log when that is switched on.
    if (!m_source.statementTrace && lcPhotoModel().isDebugEnabled())
        m_source.statementTrace = [](const QString &sql) { qCDebug(lcPhotoModel).noquote() << "sql:" << sql; };
    if (m_source.statementTrace) {
        sqlite3_trace_v2(
            m_db.handle(), SQLITE_TRACE_STMT,
            [](unsigned, void *context, void *statement, void *) -> int {
                // The text with the bound values filled in. It can be null, for instance when
                // memory is short, and it belongs to the caller, hence the sqlite3_free() below,
                // which accepts null.
                char *sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt *>(statement));
                if (sql)
                    static_cast<GRVPhotoManager *>(context)->m_source.statementTrace(QString::fromUtf8(sql));
                sqlite3_free(sql);
                return 0;
            },
            this);
    }
    // The copy is read many times over (one query per album, per burst): keep its pages in memory.
    for (const QString &pragma : {QStringLiteral("PRAGMA cache_size=-65536"), QStringLiteral("PRAGMA mmap_size=268435456")}) {
        // A negative cache_size is in KiB, so -65536 allows 64 MiB of cached pages; mmap_size is
        // in bytes, here 256 MiB.
        if (!m_db.exec(pragma))
            qCWarning(lcPhotoModel) << pragma << "failed:" << m_db.lastError();   // slower, still correct
    }
    return checkSchema();
}

// Clears the flag along with setting the deadline, so that an earlier timeout cannot be given as
// the reason for a later failure. The steady clock is not affected when the computer's time is
// changed.
void GRVPhotoManager::startClock()
{
    m_overTime = false;
    m_deadline = std::chrono::steady_clock::now() + m_source.statementTimeLimit;
}

// Turns a failed statement into a status. The stop flag is asked first, so a load its owner ended
// is reported as Stopped and not as a damaged library; only after the timeout is ruled out as well
// does SQLite's own text count.
void GRVPhotoManager::failStatement(const QString &why)
{
    if (m_source.stop && m_source.stop->load())
        fail(Status::Stopped, QStringLiteral("Reading the photo library was stopped."));
    else if (m_overTime)
        fail(Status::Corrupt, QStringLiteral("The device's photo library is damaged or unsupported: a query ran longer "
                                             "than %1 ms.")
                                  .arg(m_source.statementTimeLimit.count()));
    else
        fail(Status::Corrupt, QStringLiteral("The device's photo database is damaged: %1").arg(why));
}

// Makes sure the names the queries use stand for ordinary tables. Reading a view would run
// whatever query the file defines under that name, and a virtual table would run a module. A name
// that is absent passes here; checkSchema() reports the missing tables it needs.
bool GRVPhotoManager::checkTablesAreTables(const QStringList &tables)
{
    SqliteStatement *kind = m_db.prepare(
        QStringLiteral("select type, sql from sqlite_master where name = :name collate nocase"));
    if (!kind) {
        fail(Status::Corrupt, QStringLiteral("The device's photo database is damaged: %1").arg(m_db.lastError()));
        return false;
    }
    for (const QString &table : tables) {
        kind->bind(QStringLiteral(":name"), table);
        const bool found = kind->step();
        const QString type = found ? kind->text(QStringLiteral("type")) : QString();
        // sqlite_master lists virtual tables with type "table" too, so only the creating SQL gives
        // them away. simplified() folds white space, so "CREATE  VIRTUAL" over two lines still
        // matches.
        const bool isVirtual = found && kind->text(QStringLiteral("sql")).simplified().startsWith(
                                            QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive);
        // step() returns false both for no row and for an error, and failed() separates the two.
        // It is read, like the texts above, before reset() ends the statement's run.
        const bool failed = kind->failed();
        kind->reset();
        if (failed) {
            failStatement(QString::fromUtf8(sqlite3_errmsg(m_db.handle())));
            return false;
        }
        if (found && (type != QLatin1String("table") || isVirtual)) {
            fail(Status::Corrupt, QStringLiteral("The device's photo library is damaged or unsupported: %1 is a %2, "
                                                 "not a table.")
                                      .arg(table, isVirtual ? QStringLiteral("virtual table") : type));
            return false;
        }
    }
    return true;
}

// Goes from general to particular: can SQLite read the file, are the names real tables, are the
// needed columns there. A missing column is thus reported by name here and does not surface later
// as a query that cannot be prepared.
bool GRVPhotoManager::checkSchema()
{
    // The first read of the schema shows whether SQLite accepts the file at all.
    SqliteStatement *probe = m_db.prepare(QStringLiteral("select count(*) from sqlite_master"));
    if (!probe || !probe->step()) {
        const QString why = probe ? QString::fromUtf8(sqlite3_errmsg(m_db.handle())) : m_db.lastError();
        if (probe)
            probe->reset();
        failStatement(why);
        return false;
    }
    probe->reset();

    // The table linking albums to photos, and its two column names, depend on the system version,
    // so they come from the branch.
    const auto join = GRVPhotoQueries::joinTable(m_branch);
    QList<QPair<QString, QStringList>> needed = {
        {QStringLiteral("ZGENERICALBUM"),
         {QStringLiteral("Z_PK"), QStringLiteral("ZKIND"), QStringLiteral("ZCACHEDPHOTOSCOUNT"),
          QStringLiteral("ZCACHEDVIDEOSCOUNT"), QStringLiteral("ZTITLE"), QStringLiteral("ZUUID")}},
        {QStringLiteral("ZGENERICASSET"),
         {QStringLiteral("Z_PK"), QStringLiteral("ZKIND"), QStringLiteral("ZDATECREATED"), QStringLiteral("ZFILENAME"),
          QStringLiteral("ZUUID"), QStringLiteral("ZDIRECTORY"), QStringLiteral("ZSAVEDASSETTYPE"),
          QStringLiteral("ZHEIGHT"), QStringLiteral("ZWIDTH"), QStringLiteral("ZADDITIONALATTRIBUTES"),
          QStringLiteral("ZMODIFICATIONDATE")}},
        {QStringLiteral("ZADDITIONALASSETATTRIBUTES"),
         {QStringLiteral("Z_PK"), QStringLiteral("ZORIGINALFILESIZE"), QStringLiteral("ZORIGINALHEIGHT"),
          QStringLiteral("ZORIGINALWIDTH"), QStringLiteral("ZORIGINALFILENAME")}},
        {join.table, {join.albumColumn, join.assetColumn}},
    };
    // The additions below go by position: needed[0] is the album table and needed[1] the asset
    // table. Reordering the list above would demand these columns of the wrong table.
    if (GRVPhotoQueries::albumQuery(m_source.productVersion) == Id::A1)
        needed[0].second << QStringLiteral("ZTRASHEDSTATE");
    if (m_branch == Branch::iOS7)
        needed[1].second << QStringLiteral("ZKINDSUBTYPE") << QStringLiteral("ZAVALANCHEUUID");
    if (GRVPhotoQueries::isEightOrNine(m_branch))
        needed[1].second << QStringLiteral("ZKINDSUBTYPE") << QStringLiteral("ZTRASHEDSTATE")
                         << QStringLiteral("ZAVALANCHEPICKTYPE");

    // The sidecar table must be an ordinary table if it exists, but it is not in the needed list:
    // without it hasLivePhotos() says no and the load still succeeds.
    QStringList tables{QStringLiteral("ZSIDECARFILE")};
    for (const auto &entry : needed)
        tables << entry.first;
    if (!checkTablesAreTables(tables))
        return false;

    for (const auto &[table, columns] : needed) {
        // An empty column list is taken to mean that the table does not exist.
        const QStringList present = m_db.columnNames(table);
        if (present.isEmpty()) {
            fail(Status::SchemaMismatch,
                 QStringLiteral("The device's photo database has no table %1, which system version %2 should have.")
                     .arg(table, m_source.productVersion));
            return false;
        }
        for (const QString &column : columns) {
            if (!present.contains(column, Qt::CaseInsensitive)) {
                fail(Status::SchemaMismatch,
                     QStringLiteral("The device's photo database has no column %1.%2, which system version %3 should have.")
                         .arg(table, column, m_source.productVersion));
                return false;
            }
        }
    }
    return true;
}

// Runs one query and hands each row to onRow. It returns false without recording anything when the
// load has already failed, the database is not open or there is no query. Rows delivered before a
// later failure stay with the caller, so a false result can come with a partly filled list.
bool GRVPhotoManager::run(Id id, const QVariantMap &bindings, const std::function<void(SqliteStatement &)> &onRow)
{
    if (!m_result.ok() || !m_open || id == Id::None)
        return false;
    SqliteStatement *stmt = m_db.prepare(GRVPhotoQueries::text(id));
    if (!stmt) {
        fail(Status::SchemaMismatch, QStringLiteral("The device's photo database does not fit its system version (%1: %2).")
                                         .arg(GRVPhotoQueries::idName(id), m_db.lastError()));
        return false;
    }
    for (auto it = bindings.cbegin(); it != bindings.cend(); ++it)
        stmt->bind(it.key(), it.value());
    // One allowance covers the whole query, including the time onRow spends on its rows.
    startClock();
    bool tooMany = false;
    while (stmt->step()) {
        // The count runs over the manager's whole life, not per query. With a limit of 3, a query
        // giving 2 rows leaves room for one more; the second row of the next query is the fourth
        // record and ends the load. Rows that onRow skips count as well.
        if (++m_records > m_source.maxRecords) {
            tooMany = true;
            break;
        }
        onRow(*stmt);
    }
    // The error state and text are taken before reset(), which makes the statement ready for its
    // next use.
    const bool failed = stmt->failed();
    const QString why = failed ? QString::fromUtf8(sqlite3_errmsg(m_db.handle())) : QString();
    stmt->reset();
    if (tooMany) {
        fail(Status::Corrupt, QStringLiteral("The device's photo library is damaged or unsupported: it holds more than "
                                             "%1 records.")
                                  .arg(m_source.maxRecords));
        return false;
    }
    if (failed) {
        failStatement(why);
        return false;
    }
    return true;
}

// True if the query gives at least one row. The answer is kept, so the query runs once per manager
// however many albums ask.
bool GRVPhotoManager::CheckCloudMaster()
{
    if (!m_cloudMaster) {
        bool found = false;
        run(Id::M1, {}, [&](SqliteStatement &) { found = true; });
        m_cloudMaster = found;
    }
    return *m_cloudMaster;
}

// The burst queries are used only if all four columns exist. checkSchema() does not demand every
// one of them, so a library lacking one simply shows no bursts. The answer is cached; a database
// that is not open gives false.
bool GRVPhotoManager::hasBursts()
{
    if (!m_hasBursts) {
        const QStringList columns = m_open ? m_db.columnNames(QStringLiteral("ZGENERICASSET")) : QStringList();
        bool all = !columns.isEmpty();
        for (const char *c : {"ZAVALANCHEUUID", "ZAVALANCHEPICKTYPE", "ZTRASHEDDATE", "ZTRASHEDSTATE"})
            all = all && columns.contains(QLatin1String(c), Qt::CaseInsensitive);
        m_hasBursts = all;
    }
    return *m_hasBursts;
}

// Live photos need the sidecar table's link to its asset and its file name, besides the asset's
// burst column. With no open database the sidecar list is empty, so the && chain ends before m_db
// is asked.
bool GRVPhotoManager::hasLivePhotos()
{
    if (!m_hasLive) {
        const QStringList sidecar = m_open ? m_db.columnNames(QStringLiteral("ZSIDECARFILE")) : QStringList();
        m_hasLive = sidecar.contains(QStringLiteral("ZASSET"), Qt::CaseInsensitive)
                    && sidecar.contains(QStringLiteral("ZFILENAME"), Qt::CaseInsensitive)
                    && m_db.tableHasColumn(QStringLiteral("ZGENERICASSET"), QStringLiteral("ZAVALANCHEUUID"));
    }
    return *m_hasLive;
}

// Lists the database's albums and then the ones made up here. Those are added even when the query
// fails, so a list with entries does not prove a good load; an unsupported version gives an empty
// list.
GRVPhotoList GRVPhotoManager::getAlbumsInfo()
{
    qCInfo(lcPhotoModel) << "Begin query AlbumsInfo";
    GRVPhotoList albums;
    if (m_branch == Branch::Unsupported)
        return albums;
    const bool uuidText = GRVPhotoQueries::uuidAsText(m_branch);
    // One record per row, whatever its kind. A NULL key or kind leaves the record's default in
    // place.
    run(GRVPhotoQueries::albumQuery(m_source.productVersion), {}, [&](SqliteStatement &row) {
        auto album = std::make_shared<GRVPhotoEntity>();
        if (!row.isNull(QStringLiteral("z_pk")))
            album->setAlbumZpk(row.int32(QStringLiteral("z_pk")));
        const int kind = row.int32(QStringLiteral("zkind"));
        if (!row.isNull(QStringLiteral("zkind")))
            album->setAlbumKind(kind);
        // Depending on the version the identifier is stored as text or as raw bytes. For bytes,
        // both the bytes and their text form are kept, so the text form is set in either case.
        if (!row.isNull(QStringLiteral("zuuid"))) {
            if (uuidText) {
                album->setAlbumUUIDString(row.text(QStringLiteral("zuuid")));
            } else {
                const QByteArray bytes = row.blob(QStringLiteral("zuuid"));
                album->setAlbumUUID(bytes);
                album->setAlbumUUIDString(MyHelper::NSDatatoNSString(bytes));
            }
        }
        const QString title = row.isNull(QStringLiteral("ztitle")) ? GRVPhotoEntity::emptyText()
                                                                    : row.text(QStringLiteral("ztitle"));
        // The kind decides the type and where the title comes from: user, shared and synced albums
        // use their own, while the camera roll, photo stream and photo library get a fixed or
        // localised one. An unknown kind stays in the list without a type or title.
        switch (kind) {
        case 2:
            album->setAlbumType(GRVAlbumType::UserAlbum);
            album->setAlbumTitle(title);
            break;
        case 1000:
            album->setAlbumType(GRVAlbumType::CameraRoll);
            album->setAlbumSubType(GRVAlbumSubType::CameraRoll);
            album->setAlbumTitle(StringTable::localizedString(QStringLiteral("Show_CameraRoll_Btn")));
            break;
        case 1500:
            album->setAlbumType(GRVAlbumType::PhotoStream);
            album->setAlbumTitle(QStringLiteral("Photo Stream"));
            break;
        case 1505:
            album->setAlbumType(GRVAlbumType::SharedAlbum);
            album->setAlbumTitle(title);
            break;
        case 1550:
            album->setAlbumType(GRVAlbumType::SyncedAlbum);
            album->setAlbumTitle(title);
            break;
        case 1552:
            album->setAlbumType(GRVAlbumType::PhotoLibrary);
            album->setAlbumTitle(StringTable::localizedString(QStringLiteral("Show_PhotoLibrary_Btn")));
            break;
        default:
            break;
        }
        albums.push_back(std::move(album));
    });

    // Here the same constant serves as key and kind, and the query tables recognise the album by
    // it.
    albums.push_back(makeAlbum(GRVVirtualAlbumKey::PhotoVideo, GRVVirtualAlbumKey::PhotoVideo, GRVAlbumType::VirtualAlbum,
                               GRVAlbumSubType::CameraRoll, QStringLiteral("Photo Video")));
    albums.push_back(makeAlbum(GRVVirtualAlbumKey::LivePhoto, GRVVirtualAlbumKey::LivePhoto, GRVAlbumType::VirtualAlbum,
                               GRVAlbumSubType::LivePhotos, QStringLiteral("Live Photo")));
    if (GRVPhotoQueries::hasKindSubtype(m_branch)) {
        if (GRVPhotoQueries::isEightOrNine(m_branch)) {
            albums.push_back(makeAlbum(GRVVirtualAlbumKey::TimeLapse, GRVVirtualAlbumKey::TimeLapse,
                                       GRVAlbumType::VirtualAlbum, GRVAlbumSubType::TimeLapse,
                                       QStringLiteral("Video Timelapse")));
            albums.push_back(makeAlbum(GRVVirtualAlbumKey::SlowMotion, GRVVirtualAlbumKey::SlowMotion,
                                       GRVAlbumType::VirtualAlbum, GRVAlbumSubType::SlowMotion,
                                       QStringLiteral("Video SlowMove")));
        }
        // The panoramas album takes the camera roll's key so that its queries can bind that album:
        // with a camera roll of key 12, panoramas also get key 12 and differ by kind and subtype.
        // Without a camera roll the key is 0.
        int cameraRollKey = 0;
        for (const auto &album : albums) {
            if (album->albumType() == GRVAlbumType::CameraRoll) {
                cameraRollKey = album->albumZpk();
                break;
            }
        }
        albums.push_back(makeAlbum(cameraRollKey, GRVVirtualAlbumKey::PanoramasKind, GRVAlbumType::CameraRoll,
                                   GRVAlbumSubType::Panoramas, QStringLiteral("Panoramas CameraRoll")));
    }
    qCInfo(lcPhotoModel) << "end query AlbumInfo";
    return albums;
}

// The list is a copy but its entries are shared pointers, so the counts also appear on the
// caller's albums. An album with no count query keeps the count it had.
GRVPhotoList GRVPhotoManager::queryAlbumPhotosCount(GRVPhotoList albums)
{
    qCInfo(lcPhotoModel) << "begin query Album's photo count";
    for (const auto &album : albums) {
        const Id id = GRVPhotoQueries::countQuery(m_branch, album->albumZpk(), album->albumType());
        if (id == Id::None)
            continue;   // never the text of another album
        QVariantMap bindings;
        if (GRVPhotoQueries::text(id).contains(kAlbumKeyParam))
            bindings.insert(kAlbumKeyParam, album->albumZpk());
        run(id, bindings, [&](SqliteStatement &row) {
            // The column is looked up by the text of its expression, so this name and the select
            // list of the count queries must change together.
            album->setPhotoCounts(row.int32(QStringLiteral("count(a.z_pk)")));
        });
    }
    qCInfo(lcPhotoModel) << "end query Album's photo count";
    return albums;
}

// Only a camera roll with a positive key, on the two branches named here, needs to know about
// cloud masters. The && saves the extra query for all others. Panoramas have the camera roll's
// type and are included.
GRVPhotoQueries::Id GRVPhotoManager::photoQueryFor(const GRVPhotoEntity &album)
{
    const bool needsCloudTest = album.albumZpk() > 0 && album.albumType() == GRVAlbumType::CameraRoll
                                && (m_branch == Branch::iOS8 || m_branch == Branch::iOS92);
    const bool cloudMaster = needsCloudTest && CheckCloudMaster();
    return GRVPhotoQueries::photoQuery(m_branch, album.albumZpk(), album.albumType(), album.albumSubType(), cloudMaster);
}

// A null album gives an empty list, and so does one for which no query exists, because run() turns
// Id::None away.
GRVPhotoList GRVPhotoManager::getPhotoInfoByAlbum(const GRVPhotoEntityPtr &album)
{
    qCInfo(lcPhotoModel) << "begin query single Album's photo info";
    GRVPhotoList photos;
    if (album) {
        const Id id = photoQueryFor(*album);
        QVariantMap bindings;
        if (GRVPhotoQueries::text(id).contains(kAlbumKeyParam))
            bindings.insert(kAlbumKeyParam, album->albumZpk());
        photos = queryPhotoDetailedInfo(id, bindings, *album);
    }
    qCInfo(lcPhotoModel) << "end query single Album's photo info";
    return photos;
}

void GRVPhotoManager::fillUUID(SqliteStatement &row, GRVPhotoEntity &record) const
{
    if (row.isNull(QStringLiteral("zuuid")))
        return;
    if (GRVPhotoQueries::uuidAsText(m_branch)) {
        record.setPhotoUUIDString(row.text(QStringLiteral("zuuid")));
    } else {
        const QByteArray bytes = row.blob(QStringLiteral("zuuid"));
        record.setPhotoUUID(bytes);
        record.setPhotoUUIDString(MyHelper::NSDatatoNSString(bytes));
    }
}

// A negative stored size, such as -1, means unknown. The record then gets the shared lookup, so a
// large library does not cost one device request per photo while it is being listed.
void GRVPhotoManager::fillSize(SqliteStatement &row, GRVPhotoEntity &record) const
{
    const qint64 size = row.int64(QStringLiteral("zoriginalfilesize"));   // NULL: 0, the default
    if (size >= 0)
        record.setPhotoSize(size);
    else   // the database does not know: ask the device for the file's length when it is wanted
        record.setPhotoSizeLookup(m_lookup);
}

// Serves ordinary albums and single bursts alike. The album passed in decides which rows are
// dropped and which dimensions are read, and its key, title and type are stamped on each record.
GRVPhotoList GRVPhotoManager::queryPhotoDetailedInfo(Id id, const QVariantMap &bindings, const GRVPhotoEntity &album)
{
    qCInfo(lcPhotoModel) << "begin query photo detail info";
    GRVPhotoList photos;
    const bool eightOrNine = GRVPhotoQueries::isEightOrNine(m_branch);
    const bool bySubtype = GRVPhotoQueries::hasKindSubtype(m_branch);
    // Matches the covers made by getContinuousShootingAlbum(), which getContinuousShootings()
    // passes in as the album.
    const bool burst = album.albumType() == GRVAlbumType::CameraRoll && album.albumSubType() == GRVAlbumSubType::Bursts;
    // Only these branches are sure to have the trash column, since checkSchema() demands it for
    // them. The photo library album is not filtered here.
    const bool skipTrashed = eightOrNine && album.albumType() != GRVAlbumType::PhotoLibrary;
    const bool dropVideos = album.albumType() == GRVAlbumType::CameraRoll;

    run(id, bindings, [&](SqliteStatement &row) {
        // A NULL (or absent) column reads as 0 or none, which is what the record holds already,
        // so most columns need no separate NULL test on this hot path.
        if (skipTrashed && row.int32(QStringLiteral("ztrashedstate")) == 1)
            return;
        auto record = std::make_shared<GRVPhotoEntity>();
        record->setPhotoKind(row.int32(QStringLiteral("zkind")));
        int type = 0;
        if (bySubtype) {
            switch (row.int32(QStringLiteral("zkindsubtype"))) {
            case 1: type = GRVPhotoType::Panorama; break;
            case 101: type = GRVPhotoType::SlowMotion; break;
            case 102: type = GRVPhotoType::TimeLapse; break;
            default: break;
            }
        }
        // Zero means the subtype did not decide. Subtype wins over kind: a video with subtype 101
        // is typed SlowMotion, yet its kind is still 1, so the test below drops it from the camera
        // roll all the same.
        if (type == 0)
            type = record->photoKind() == 1 ? GRVPhotoType::Video : GRVPhotoType::Photo;
        record->setPhotoType(type);
        if (dropVideos && record->photoKind() == 1)
            return;   // the camera roll, the panoramas album and the bursts list no videos

        record->setPhotoZpk(row.int32(QStringLiteral("z_pk")));
        record->setPhotoPath(row.text(QStringLiteral("zdirectory")));
        record->setPhotoName(row.text(QStringLiteral("zfilename")));
        fillUUID(row, *record);
        fillSize(row, *record);
        record->setPhotoDateData(row.int64(QStringLiteral("zdatecreated")));
        // Bursts take the original dimensions, other albums the current ones. Where the original
        // value is NULL, the record keeps its default in both cases.
        if (!row.isNull(QStringLiteral("zoriginalwidth")))
            record->setPhotoWidth(row.int32(burst ? QStringLiteral("zoriginalwidth") : QStringLiteral("zwidth")));
        if (!row.isNull(QStringLiteral("zoriginalheight")))
            record->setPhotoHeight(row.int32(burst ? QStringLiteral("zoriginalheight") : QStringLiteral("zheight")));
        // With "DCIM/100APPLE" and "IMG_1.MOV" the full path is "DCIM/100APPLE/IMG_1.MOV", and the
        // video path becomes "/PhotoData/Metadata/DCIM/100APPLE/IMG_1.THM".
        const QString path = record->photoPath();
        const QString name = record->photoName();
        record->setAllPath(path + QLatin1Char('/') + name);
        if (record->photoKind() == 1)
            record->setVideoPath(kMetadataRoot + QLatin1Char('/') + path + QLatin1Char('/') + withoutExtension(name)
                                 + QStringLiteral(".THM"));
        record->setThumbPathLookup(m_lookup);
        record->setAlbumZpk(album.albumZpk());
        record->setAlbumTitle(album.albumTitle());
        record->setAlbumType(album.albumType());
        photos.push_back(std::move(record));
    });
    qCInfo(lcPhotoModel) << "end query photo detail info";
    return photos;
}

// Reduces the burst rows to one cover per burst identifier. The first row met supplies the date
// and title, so the query's row order decides which photo that is.
GRVPhotoList GRVPhotoManager::getContinuousShootingAlbum()
{
    GRVPhotoList covers;
    if (!hasBursts())
        return covers;
    QSet<QString> seen;
    // Keys advance with every row, so they are unique but have gaps: for rows A, A, B the covers
    // get the first key and the first key plus 2.
    int key = GRVVirtualAlbumKey::FirstBurstCoverKey;
    run(Id::B1, {}, [&](SqliteStatement &row) {
        const QString burstId = row.text(QStringLiteral("zavalancheuuid"));
        const qint64 created = row.int64(QStringLiteral("zdatecreated"));
        if (!seen.contains(burstId)) {
            seen.insert(burstId);
            auto cover = std::make_shared<GRVPhotoEntity>();
            cover->setPhotoBurstsID(burstId);
            cover->setCreatedDate(dateFromDatabaseTime(created));
            cover->setAlbumZpk(key);
            cover->setAlbumType(GRVAlbumType::CameraRoll);
            cover->setAlbumSubType(GRVAlbumSubType::Bursts);
            cover->setAlbumTitle(MyHelper::longToDateString(created, 4));
            covers.push_back(std::move(cover));
        }
        ++key;   // counts every row, kept or not
    });
    return covers;
}

// Tells "could not read" from "nothing there": no value when the database is unusable on entry, an
// empty list for a null cover or a library without bursts. A failure during the query itself shows
// in m_result.
std::optional<GRVPhotoList> GRVPhotoManager::getContinuousShootings(const GRVPhotoEntityPtr &cover)
{
    qCInfo(lcPhotoModel) << "begin query ContinuousShooting's photo count";
    if (!m_open || !m_result.ok())
        return std::nullopt;
    GRVPhotoList photos;
    if (cover && hasBursts()) {
        photos = queryPhotoDetailedInfo(Id::B2, {{kBurstParam, cover->photoBurstsID()}}, *cover);
        // Replaces the type worked out from each row, so every member of the burst is marked as
        // such.
        for (const auto &photo : photos)
            photo->setPhotoType(GRVPhotoType::BurstPhoto);
    }
    qCInfo(lcPhotoModel) << "end query ContinuousShooting's photo count";
    return photos;
}

// Lists the movie parts of live photos. The kind is not set from the row, so LivePhotoMovie is the
// mark to recognise these records by.
GRVPhotoList GRVPhotoManager::getLivePhoto()
{
    qCInfo(lcPhotoModel) << "get Live Photo";
    GRVPhotoList movies;
    if (!hasLivePhotos())
        return movies;
    // A trashed live photo is left out here as trashed photos are everywhere else.
    const bool withTrash = m_db.tableHasColumn(QStringLiteral("ZGENERICASSET"), QStringLiteral("ZTRASHEDSTATE"));
    // The variant with the trash column is chosen only if the column exists; naming a missing
    // column would make the statement fail to prepare and end the load with SchemaMismatch.
    run(withTrash ? Id::L1Trashed : Id::L1, {}, [&](SqliteStatement &row) {
        if (withTrash && row.int32(QStringLiteral("ztrashedstate")) == 1)
            return;
        auto record = std::make_shared<GRVPhotoEntity>();
        record->setPhotoType(GRVPhotoType::LivePhotoMovie);
        if (!row.isNull(QStringLiteral("z_pk")))
            record->setPhotoZpk(row.int32(QStringLiteral("z_pk")));
        if (!row.isNull(QStringLiteral("zdirectory")))
            record->setPhotoPath(row.text(QStringLiteral("zdirectory")));
        if (!row.isNull(QStringLiteral("zfilename")))
            record->setPhotoName(row.text(QStringLiteral("zfilename")));
        fillUUID(row, *record);
        fillSize(row, *record);
        if (!row.isNull(QStringLiteral("zdatecreated")))
            record->setPhotoDateData(row.int64(QStringLiteral("zdatecreated")));
        if (!row.isNull(QStringLiteral("zoriginalwidth")))
            record->setPhotoWidth(row.int32(QStringLiteral("zoriginalwidth")));
        if (!row.isNull(QStringLiteral("zoriginalheight")))
            record->setPhotoHeight(row.int32(QStringLiteral("zoriginalheight")));
        const QString path = record->photoPath();
        const QString name = record->photoName();
        record->setAllPath(path + QLatin1Char('/') + name);
        record->setThumbPathLookup(m_lookup, true);
        movies.push_back(std::move(record));
    });
    return movies;
}

GRVPhotoList GRVPhotoManager::damageToTheFile()
{
    GRVPhotoList damaged;
    run(Id::D1, {}, [&](SqliteStatement &row) {
        const double modified = row.real(QStringLiteral("zmodificationdate"));
        if (std::floor(modified) == modified)
            return;   // a whole number of seconds: the sync left it as it was
        auto record = std::make_shared<GRVPhotoEntity>();
        record->setPhotoPath(row.text(QStringLiteral("zdirectory")));
        record->setPhotoName(row.text(QStringLiteral("zfilename")));
        record->setAllPath(record->photoPath() + QLatin1Char('/') + record->photoName());
        // The original file name is kept apart from the photo name, which is the name in the
        // device path. No key or album is set on these records.
        record->setFileName(row.text(QStringLiteral("zoriginalfilename")));
        fillSize(row, *record);
        damaged.push_back(std::move(record));
    });
    return damaged;
}
