/*
 * Runs one compiled statement: values are bound, step() moves from row to row, and the readers
 * fetch columns of the current row by name. Names are resolved through a map built once at
 * construction, with a small list of already used spellings in front of it. After stepping,
 * reset() has to come before new values are bound, as SQLite rejects binding on a statement in
 * progress. Errors are logged and, when stepping, remembered in m_failed.
 */
#include "SqliteStatement.h"

#include "FoundationLogging.h"

#include <sqlite3.h>

SqliteStatement::SqliteStatement(sqlite3 *db, sqlite3_stmt *statement)
    : m_db(db)
    , m_statement(statement)
{
    const int count = sqlite3_column_count(m_statement);
    for (int i = 0; i < count; ++i) {
        const QString name = QString::fromUtf8(sqlite3_column_name(m_statement, i)).toLower();
        // With duplicate result names the first column wins: for "SELECT a.id, b.id" the name "id"
        // reads column 0, and the second can't be reached by name.
        if (!m_columns.contains(name))
            m_columns.insert(name, i);
    }
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_statement);
}

bool SqliteStatement::bind(const QString &name, const QVariant &value)
{
    const QByteArray key = name.toUtf8();
    // The prefix is part of the parameter name, so ":name" is found and "name" is not. SQLite
    // counts parameters from 1, which leaves 0 to mean not found.
    const int index = sqlite3_bind_parameter_index(m_statement, key.constData());
    if (index == 0) {
        qCWarning(lcFoundation) << "sqlite: no parameter" << name << "in" << sql();
        return false;
    }
    return bind(index, value);
}

bool SqliteStatement::bind(int index, const QVariant &value)
{
    int rc = SQLITE_OK;
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(m_statement, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
            rc = sqlite3_bind_int64(m_statement, index, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(m_statement, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes before the call returns; the local
            // buffer is gone by the time the statement runs.
            rc = sqlite3_bind_blob64(m_statement, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        // Types not listed above are bound as their string form; one that has no string conversion
        // ends up as empty text.
        default: {
            const QByteArray text = value.toString().toUtf8();
            rc = sqlite3_bind_text64(m_statement, index, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
            break;
        }
        }
    }
    if (rc != SQLITE_OK) {
        qCWarning(lcFoundation) << "sqlite3_bind failed:" << rc << sqlite3_errmsg(m_db);
        return false;
    }
    return true;
}

// False means either the end of the rows or an error; failed() tells them apart.
bool SqliteStatement::step()
{
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE) {
        m_failed = true;
        qCWarning(lcFoundation) << "sqlite3_step failed:" << rc << sqlite3_errmsg(m_db) << "in" << sql();
    }
    return false;
}

bool SqliteStatement::exec()
{
    // Cleared first so that an earlier failure is not reported again. The statement isn't reset
    // afterwards, so its bindings remain.
    m_failed = false;
    while (step()) {
    }
    return !m_failed;
}

void SqliteStatement::reset()
{
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
    m_failed = false;
}

int SqliteStatement::columnCount() const
{
    return sqlite3_column_count(m_statement);
}

QString SqliteStatement::columnName(int i) const
{
    return QString::fromUtf8(sqlite3_column_name(m_statement, i));
}

int SqliteStatement::columnIndex(const QString &name) const
{
    // Comparing address and length settles the usual case without looking at the characters.
    for (const Spelling &known : m_spellings) {
        if (known.name.constData() == name.constData() && known.name.size() == name.size())
            return known.index;
    }
    // The same name built anew (a temporary made from a C string) is not kept again.
    for (const Spelling &known : m_spellings) {
        if (known.name == name)
            return known.index;
    }
    const int index = m_columns.value(name.toLower(), -1);
    // Unknown names are kept too, with index -1, so asking again for an absent column is also
    // quick. "Id" and "id" take two entries with the same index. Once 64 are kept, further names
    // go through the map each time. Even the const readers may write to this list.
    if (m_spellings.size() < 64)
        m_spellings.push_back({name, index});
    return index;
}

bool SqliteStatement::hasColumn(const QString &name) const
{
    return columnIndex(name) >= 0;
}

bool SqliteStatement::isNull(const QString &name) const
{
    const int i = columnIndex(name);
    return i < 0 || sqlite3_column_type(m_statement, i) == SQLITE_NULL;
}

qint64 SqliteStatement::int64(const QString &name) const
{
    const int i = columnIndex(name);
    return i < 0 ? 0 : sqlite3_column_int64(m_statement, i);
}

int SqliteStatement::int32(const QString &name) const
{
    const int i = columnIndex(name);
    // SQLite keeps only the low 32 bits of a larger integer: 4294967297 reads as 1. Use int64()
    // for row ids and sizes.
    return i < 0 ? 0 : sqlite3_column_int(m_statement, i);
}

double SqliteStatement::real(const QString &name) const
{
    const int i = columnIndex(name);
    return i < 0 ? 0.0 : sqlite3_column_double(m_statement, i);
}

QString SqliteStatement::text(const QString &name) const
{
    const int i = columnIndex(name);
    if (i < 0)
        return {};
    // The text is fetched before its size because fetching may convert the value to UTF-8, and the
    // size must be that of the converted bytes. SQLite's buffer lasts only until the next step,
    // reset or conversion, so the result is a copy.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, i));
    const int size = sqlite3_column_bytes(m_statement, i);
    return text ? QString::fromUtf8(text, size) : QString();
}

QByteArray SqliteStatement::blob(const QString &name) const
{
    const int i = columnIndex(name);
    if (i < 0)
        return {};
    const auto *data = static_cast<const char *>(sqlite3_column_blob(m_statement, i));
    const int size = sqlite3_column_bytes(m_statement, i);
    // SQLite returns a null pointer for a zero-length blob as well as for NULL, so both give an
    // empty array; isNull() distinguishes them.
    return data ? QByteArray(data, size) : QByteArray();
}

QVariant SqliteStatement::value(const QString &name) const
{
    const int i = columnIndex(name);
    // An absent column gives an invalid QVariant, whereas a NULL in an existing column gives a
    // valid one of string type.
    if (i < 0)
        return {};
    switch (sqlite3_column_type(m_statement, i)) {
    case SQLITE_INTEGER:
        return qlonglong(sqlite3_column_int64(m_statement, i));
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_statement, i);
    case SQLITE_TEXT:
        return text(name);
    case SQLITE_BLOB:
        return blob(name);
    default:
        return QVariant(QMetaType::fromType<QString>()); // NULL: a null, but typed, value
    }
}

QString SqliteStatement::sql() const
{
    return QString::fromUtf8(sqlite3_sql(m_statement));
}
