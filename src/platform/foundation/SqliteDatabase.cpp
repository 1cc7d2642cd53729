/*
 * Wraps one SQLite connection and keeps each statement it compiles for reuse until the connection
 * closes. Opening must succeed before statements can be prepared or run; until then those calls
 * fail with an error text. Scripts and transaction commands go straight to sqlite3_exec, while the
 * schema queries use cached statements. Failures of the connection's own calls leave their text in
 * m_lastError, which a later success does not clear, so it means something only right after a
 * failed call.
 */
#include "SqliteDatabase.h"

#include "FoundationLogging.h"

#include <sqlite3.h>

SqliteDatabase::SqliteDatabase() = default;

SqliteDatabase::~SqliteDatabase()
{
    close();
}

// The cached statements hold the raw sqlite3 pointer, not this object, so they and the pointers
// given out by prepare() stay valid after the move. The source is left with a null handle, and its
// destructor then closes nothing.
SqliteDatabase::SqliteDatabase(SqliteDatabase &&other) noexcept
    : m_db(std::exchange(other.m_db, nullptr))
    , m_path(std::move(other.m_path))
    , m_lastError(std::move(other.m_lastError))
    , m_cache(std::move(other.m_cache))
{
}

SqliteDatabase &SqliteDatabase::operator=(SqliteDatabase &&other) noexcept
{
    if (this != &other) {
        close();
        m_db = std::exchange(other.m_db, nullptr);
        m_path = std::move(other.m_path);
        m_lastError = std::move(other.m_lastError);
        m_cache = std::move(other.m_cache);
    }
    return *this;
}

bool SqliteDatabase::open(const QString &path, Mode mode)
{
    close();
    int flags = SQLITE_OPEN_FULLMUTEX;
    // Only ReadWriteCreate makes a missing file; the other two modes fail on one.
    switch (mode) {
    case Mode::ReadOnly:
        flags |= SQLITE_OPEN_READONLY;
        break;
    case Mode::ReadWrite:
        flags |= SQLITE_OPEN_READWRITE;
        break;
    case Mode::ReadWriteCreate:
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        break;
    }
    m_path = path;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, and the error text is read
        // from it, so this must come before close().
        setError(QStringLiteral("sqlite3_open_v2(%1)").arg(path));
        close();
        return false;
    }
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, 5000);
    // A file that is not a database opens fine; the first read tells.
    if (!exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
        const QString error = m_lastError;
        close();
        m_lastError = error;
        return false;
    }
    return true;
}

void SqliteDatabase::close()
{
    // Statements are finalized before their connection is closed; with any left, sqlite3_close_v2
    // would keep the connection alive behind the scenes. Every pointer obtained from prepare()
    // dangles from here on.
    m_cache.clear();
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

SqliteStatement *SqliteDatabase::prepare(const QString &sql)
{
    if (!m_db) {
        m_lastError = QStringLiteral("database is not open");
        return nullptr;
    }
    const QByteArray utf8 = sql.toUtf8();
    const std::string key(utf8.constData(), size_t(utf8.size()));
    // The key is the exact UTF-8 text, so a change in spacing or case compiles a second statement.
    // Two users of the same SQL share one statement: preparing it again while its rows are still
    // being read rewinds it and clears its bindings.
    if (auto it = m_cache.find(key); it != m_cache.end()) {
        it->second->reset();
        return it->second.get();
    }
    sqlite3_stmt *statement = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &statement, nullptr);
    // Empty or comment-only SQL compiles to a null statement with SQLITE_OK, which counts as a
    // failure here.
    if (rc != SQLITE_OK || !statement) {
        sqlite3_finalize(statement);
        setError(QStringLiteral("sqlite3_prepare_v2"));
        return nullptr;
    }
    auto owned = std::make_unique<SqliteStatement>(m_db, statement);
    SqliteStatement *raw = owned.get();
    m_cache.emplace(key, std::move(owned));
    return raw;
}

bool SqliteDatabase::exec(const QString &sql)
{
    if (!m_db) {
        m_lastError = QStringLiteral("database is not open");
        return false;
    }
    char *message = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        m_lastError = QStringLiteral("%1 (%2)").arg(QString::fromUtf8(message ? message : sqlite3_errmsg(m_db))).arg(rc);
        qCWarning(lcFoundation) << "sqlite3_exec failed:" << m_lastError;
        sqlite3_free(message);
        return false;
    }
    return true;
}

bool SqliteDatabase::beginTransaction()
{
    // IMMEDIATE takes the write lock at once, so a competing writer shows up here, after the busy
    // timeout of 5000 ms, and not at the first write inside the transaction.
    return exec(QStringLiteral("BEGIN IMMEDIATE"));
}

bool SqliteDatabase::commit()
{
    return exec(QStringLiteral("COMMIT"));
}

bool SqliteDatabase::rollback()
{
    return exec(QStringLiteral("ROLLBACK"));
}

bool SqliteDatabase::tableExists(const QString &table)
{
    SqliteStatement *statement =
        prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table','view') AND name = :name COLLATE NOCASE"));
    if (!statement || !statement->bind(QStringLiteral(":name"), table))
        return false;
    const bool found = statement->step();
    // Ends the query, which may have stopped on a row; a statement left there would keep its read
    // lock in the cache.
    statement->reset();
    return found;
}

QStringList SqliteDatabase::columnNames(const QString &table)
{
    // table_info takes no parameters; the name goes in as a quoted identifier.
    QString quoted = table;
    // Doubling keeps a quote inside the identifier: a"b is sent as "a""b". An unknown table gives
    // no rows and so an empty list.
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    SqliteStatement *statement = prepare(QStringLiteral("PRAGMA table_info(\"%1\")").arg(quoted));
    QStringList names;
    if (!statement)
        return names;
    while (statement->step())
        names << statement->text(QStringLiteral("name"));
    statement->reset();
    return names;
}

bool SqliteDatabase::tableHasColumn(const QString &table, const QString &column)
{
    return columnNames(table).contains(column, Qt::CaseInsensitive);
}

qint64 SqliteDatabase::lastInsertRowId() const
{
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

int SqliteDatabase::changes() const
{
    return m_db ? sqlite3_changes(m_db) : 0;
}

void SqliteDatabase::setError(const QString &context)
{
    // The handle is null only when SQLite could not allocate one, hence the fixed code and text
    // for that case.
    const int code = m_db ? sqlite3_extended_errcode(m_db) : SQLITE_CANTOPEN;
    const QString message = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
    m_lastError = QStringLiteral("%1 failed: %2 (%3)").arg(context, message).arg(code);
    qCWarning(lcFoundation).noquote() << m_lastError;
}
