/*
 * Runs the SQLite wrapper against a real database file: typed reads by column name, parameter
 * binding, statement reuse, transactions, schema queries and error reports. The fixture gives each
 * test a new temporary directory with one table of two rows, the first holding ordinary values and
 * the second hostile text and NULLs, so the keys and counts expected below depend on that seed.
 * Statements come from the database as plain pointers that the tests never delete; a statement is
 * bound if it has parameters, then stepped, and its columns are read after a successful step.
 */
#include "SqliteDatabase.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

class SqliteDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.filePath(QStringLiteral("Photos.sqlite"));
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // database that did not open or fill.
        ASSERT_TRUE(db.open(path, SqliteDatabase::Mode::ReadWriteCreate)) << db.lastError().toStdString();
        // One exec call runs all three statements. The doubled quote in the second row is SQL
        // escaping for one quote, so the stored name is x'; DROP TABLE ZGENERICASSET; -- and the
        // table must survive it.
        ASSERT_TRUE(db.exec(QStringLiteral("CREATE TABLE ZGENERICASSET (Z_PK INTEGER PRIMARY KEY, ZFILENAME TEXT, "
                                           "ZDATECREATED TIMESTAMP, ZTHUMB BLOB, ZWIDTH REAL);"
                                           "INSERT INTO ZGENERICASSET VALUES (1, 'IMG_0001.JPG', -5.0, x'0102', 3.5);"
                                           "INSERT INTO ZGENERICASSET VALUES (2, 'x''; DROP TABLE ZGENERICASSET; --', NULL, NULL, NULL);")));
    }
    // Declared before db so that it is destroyed after it: the database object goes first, and
    // only then is the directory with its file removed.
    QTemporaryDir dir;
    QString path;
    SqliteDatabase db;
};

TEST_F(SqliteDatabaseTest, ReadsColumnsByNameCaseInsensitivelyWithTypedDefaults)
{
    // The alias pk is what the lookup of PK below has to match, so result names count rather than
    // table names. ORDER BY fixes which seed row each step reaches.
    SqliteStatement *s = db.prepare(QStringLiteral("SELECT Z_PK AS pk, ZFILENAME, ZDATECREATED, ZTHUMB, ZWIDTH FROM ZGENERICASSET ORDER BY Z_PK"));
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->step());
    EXPECT_EQ(s->int64(QStringLiteral("PK")), 1);
    EXPECT_EQ(s->text(QStringLiteral("zfilename")), QStringLiteral("IMG_0001.JPG"));
    EXPECT_EQ(s->int64(QStringLiteral("ZDATECREATED")), -5);
    EXPECT_EQ(s->blob(QStringLiteral("ZTHUMB")), QByteArray("\x01\x02"));
    EXPECT_DOUBLE_EQ(s->real(QStringLiteral("ZWIDTH")), 3.5);
    // A column absent from the result reads as null, 0 or empty text instead of failing. Only
    // hasColumn tells it apart from a column that is present but NULL, such as ZDATECREATED in the
    // second row.
    EXPECT_FALSE(s->hasColumn(QStringLiteral("ZMASTER")));
    EXPECT_EQ(s->int64(QStringLiteral("ZMASTER")), 0);
    EXPECT_TRUE(s->text(QStringLiteral("ZMASTER")).isEmpty());
    EXPECT_TRUE(s->isNull(QStringLiteral("ZMASTER")));
    ASSERT_TRUE(s->step());
    EXPECT_TRUE(s->isNull(QStringLiteral("ZDATECREATED")));
    EXPECT_EQ(s->int64(QStringLiteral("ZDATECREATED")), 0);
    // step() returning false while failed() is also false means the rows simply ran out.
    EXPECT_FALSE(s->step());
    EXPECT_FALSE(s->failed());
}

// Names are remembered as spelled; built strings, reused buffers and many names still find
// the right column every time.
TEST_F(SqliteDatabaseTest, ColumnNamesFromAnySourceFindTheirColumnOnEveryRow)
{
    SqliteStatement *s = db.prepare(QStringLiteral("SELECT Z_PK, ZFILENAME, ZWIDTH FROM ZGENERICASSET ORDER BY Z_PK"));
    ASSERT_NE(s, nullptr);
    // The loop counter doubles as the expected key, since the seed rows have Z_PK 1 and 2.
    for (int row = 1; row <= 2; ++row) {
        SCOPED_TRACE(row);
        ASSERT_TRUE(s->step());
        EXPECT_EQ(s->int64(QStringLiteral("z_pk")), row);
        QString built = QStringLiteral("Z_");
        built += QStringLiteral("PK");
        EXPECT_EQ(s->int64(built), row);
        // One buffer, its text changed between lookups (as a reused string would be).
        QString reused(8, QLatin1Char(' '));
        reused = QStringLiteral("ZWIDTH");
        EXPECT_EQ(s->hasColumn(reused), true);
        // Six characters replace six, so the length stays the same and only the content tells
        // ZNONE_ from ZWIDTH.
        reused.replace(0, 6, QStringLiteral("ZNONE_"));
        EXPECT_FALSE(s->hasColumn(reused));
        // A hundred different missing names, ZMISSING0 to ZMISSING99, must neither match a column
        // nor disturb the names already found.
        for (int i = 0; i < 100; ++i)
            EXPECT_FALSE(s->hasColumn(QStringLiteral("ZMISSING%1").arg(i)));
        EXPECT_EQ(s->text(QStringLiteral("ZFILENAME")).isEmpty(), false);
        EXPECT_EQ(s->int64(QStringLiteral("Z_PK")), row) << "still found after many other names";
    }
}

TEST_F(SqliteDatabaseTest, NamedParametersCarryHostileTextAsData)
{
    SqliteStatement *s = db.prepare(QStringLiteral("SELECT Z_PK FROM ZGENERICASSET WHERE ZFILENAME = :name"));
    ASSERT_NE(s, nullptr);
    // The quote is single here because a bound value is not parsed as SQL; it equals the stored
    // text exactly and so finds row 2.
    ASSERT_TRUE(s->bind(QStringLiteral(":name"), QStringLiteral("x'; DROP TABLE ZGENERICASSET; --")));
    ASSERT_TRUE(s->step());
    EXPECT_EQ(s->int64(QStringLiteral("Z_PK")), 2);
    EXPECT_FALSE(s->bind(QStringLiteral(":missing"), 1));
    EXPECT_TRUE(db.tableExists(QStringLiteral("ZGENERICASSET")));
}

TEST_F(SqliteDatabaseTest, StatementsAreCachedBySqlText)
{
    const QString sql = QStringLiteral("SELECT count(*) AS n FROM ZGENERICASSET");
    SqliteStatement *first = db.prepare(sql);
    ASSERT_TRUE(first->step());
    SqliteStatement *second = db.prepare(sql);
    // The same SQL text gives the same object, so two users of one text share its cursor and
    // cannot step it independently.
    EXPECT_EQ(first, second);
    // count(*) yields a single row, which the first step already used up. Another row can only
    // appear if prepare has reset the statement.
    ASSERT_TRUE(second->step()) << "a cached statement comes back reset";
    EXPECT_EQ(second->int64(QStringLiteral("n")), 2);
}

TEST_F(SqliteDatabaseTest, TransactionsCommitOrRollBackWhole)
{
    // The delete is undone by the rollback, so both seed rows are there again when the second
    // transaction starts.
    ASSERT_TRUE(db.beginTransaction());
    ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM ZGENERICASSET")));
    ASSERT_TRUE(db.rollback());
    ASSERT_TRUE(db.beginTransaction());
    SqliteStatement *insert = db.prepare(QStringLiteral("INSERT INTO ZGENERICASSET (ZFILENAME) VALUES (?1)"));
    ASSERT_TRUE(insert->bind(1, QStringLiteral("IMG_0003.JPG")));
    ASSERT_TRUE(insert->exec());
    EXPECT_EQ(db.changes(), 1);
    // Z_PK is left out of the insert, so SQLite picks the largest key plus one: 2 + 1 = 3. Had the
    // delete survived, the new key would be 1.
    EXPECT_EQ(db.lastInsertRowId(), 3);
    ASSERT_TRUE(db.commit());
    SqliteStatement *count = db.prepare(QStringLiteral("SELECT count(*) AS n FROM ZGENERICASSET"));
    ASSERT_TRUE(count->step());
    EXPECT_EQ(count->int64(QStringLiteral("n")), 3);
}

TEST_F(SqliteDatabaseTest, SchemaQueries)
{
    EXPECT_EQ(db.columnNames(QStringLiteral("ZGENERICASSET")).size(), 5);
    EXPECT_TRUE(db.tableHasColumn(QStringLiteral("ZGENERICASSET"), QStringLiteral("zfilename")));
    EXPECT_FALSE(db.tableHasColumn(QStringLiteral("ZGENERICASSET"), QStringLiteral("ZMASTER")));
    // The double quote in the name would end a quoted identifier if it were pasted in unescaped.
    // The name matches no table, so the list is empty.
    EXPECT_TRUE(db.columnNames(QStringLiteral("Z_26ASSETS\"; DROP TABLE x")).isEmpty());
    EXPECT_FALSE(db.tableExists(QStringLiteral("Z_26ASSETS")));
}

TEST_F(SqliteDatabaseTest, BadFilesAndBadSqlGiveClearErrors)
{
    // A statement that does not compile gives a null pointer, and lastError() then names the
    // offending column.
    EXPECT_EQ(db.prepare(QStringLiteral("SELECT nope FROM ZGENERICASSET")), nullptr);
    EXPECT_TRUE(db.lastError().contains(QStringLiteral("nope")));

    const QString garbage = dir.filePath(QStringLiteral("garbage.sqlite"));
    QFile file(garbage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 4096 bytes of x lack the header of a SQLite file. SQLite itself puts off reading a file
    // until it is needed, so the failure expected from open() means the content is checked there.
    file.write(QByteArray(4096, 'x'));
    file.close();
    SqliteDatabase other;
    EXPECT_FALSE(other.open(garbage));
    EXPECT_FALSE(other.lastError().isEmpty());
    EXPECT_FALSE(other.isOpen());
    // Without an explicit mode a missing file is an error, not a new database; the fixture has to
    // ask for creation with ReadWriteCreate.
    EXPECT_FALSE(other.open(dir.filePath(QStringLiteral("missing.sqlite"))));
}
