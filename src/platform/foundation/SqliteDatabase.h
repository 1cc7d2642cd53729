#pragma once

#include "SqliteStatement.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <unordered_map>

struct sqlite3;

// A connection to one SQLite file with a cache of prepared statements keyed by their SQL text.
// Not shared between threads: each thread opens its own.
class SqliteDatabase {
public:
    enum class Mode { ReadOnly, ReadWrite, ReadWriteCreate };

    SqliteDatabase();
    ~SqliteDatabase();
    SqliteDatabase(SqliteDatabase &&other) noexcept;
    SqliteDatabase &operator=(SqliteDatabase &&other) noexcept;
    SqliteDatabase(const SqliteDatabase &) = delete;
    SqliteDatabase &operator=(const SqliteDatabase &) = delete;

    [[nodiscard]] bool open(const QString &path, Mode mode = Mode::ReadOnly);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    QString path() const { return m_path; }
    QString lastError() const { return m_lastError; }

    // Cached by SQL text; the statement comes back reset. Null on error (see lastError()).
    SqliteStatement *prepare(const QString &sql);
    // One or more statements that return no rows.
    [[nodiscard]] bool exec(const QString &sql);

    [[nodiscard]] bool beginTransaction();
    [[nodiscard]] bool commit();
    bool rollback();

    bool tableExists(const QString &table);
    QStringList columnNames(const QString &table);
    bool tableHasColumn(const QString &table, const QString &column);

    qint64 lastInsertRowId() const;
    int changes() const;
    sqlite3 *handle() const { return m_db; }

private:
    void setError(const QString &context);

    sqlite3 *m_db = nullptr;
    QString m_path;
    QString m_lastError;
    std::unordered_map<std::string, std::unique_ptr<SqliteStatement>> m_cache;
};
