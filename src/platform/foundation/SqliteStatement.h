#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>

#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// One prepared statement, owned by its database's statement cache. Columns are read by their
// result name, case-insensitively; a column the query does not have reads as 0, empty or NULL.
class SqliteStatement {
public:
    SqliteStatement(sqlite3 *db, sqlite3_stmt *statement);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    // ":name", "@name", "$name" or "?1". An invalid QVariant binds NULL.
    bool bind(const QString &name, const QVariant &value);
    bool bind(int index, const QVariant &value); // 1-based

    bool step();  // true while a row is available
    bool exec();  // steps to the end; false on error
    void reset(); // resets and clears the bindings
    bool failed() const { return m_failed; }

    int columnCount() const;
    QString columnName(int i) const;
    int columnIndex(const QString &name) const;
    bool hasColumn(const QString &name) const;

    bool isNull(const QString &name) const;
    qint64 int64(const QString &name) const;
    int int32(const QString &name) const;
    double real(const QString &name) const;
    QString text(const QString &name) const;
    QByteArray blob(const QString &name) const;
    QVariant value(const QString &name) const;

    QString sql() const;

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_statement;
    QHash<QString, int> m_columns; // lower-case result name -> index
    // The names callers asked for, as they spelled them, and their index. Rows are read by the
    // same literal names on every row: a name whose text is the very one kept here (same
    // characters at the same address; the copy kept here holds them alive) is found without
    // lower-casing or hashing it. Bounded.
    struct Spelling
    {
        QString name;
        int index;
    };
    mutable std::vector<Spelling> m_spellings;
    bool m_failed = false;
};
