#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <utility>
#include <vector>

// What the phone itself does with its photo library between the program's steps, through SQLite
// on the simulated device's own files: it opens the library, writes, reads, and closes it (where
// SQLite, by default, checkpoints its log into the database and removes the log and index).
class PhoneLibrary {
public:
    explicit PhoneLibrary(const QString &media)
        : media_(media)
        , path_(QDir(media).filePath(QStringLiteral("PhotoData/Photos.sqlite")))
    {
    }
    ~PhoneLibrary() { closeHeld(); }
    PhoneLibrary(const PhoneLibrary &) = delete;
    PhoneLibrary &operator=(const PhoneLibrary &) = delete;

    // The phone's photo service opens its library and keeps it open (with its log and index)
    // until closeHeld: what it writes meanwhile goes to the files it opened, whatever names
    // they carry by then.
    void holdOpen()
    {
        ASSERT_EQ(held_, nullptr);
        held_ = open(SQLITE_OPEN_READWRITE);
        EXPECT_GT(scalar(held_, "SELECT count(*) FROM ZGENERICASSET"), 0);
    }
    // Through the library held open: a photo put back from Recently Deleted.
    void putBackWhileOpen(qint64 asset)
    {
        ASSERT_NE(held_, nullptr);
        exec(held_, QStringLiteral("UPDATE ZGENERICASSET SET ZTRASHEDSTATE = 0 WHERE Z_PK = %1").arg(asset));
    }
    // The phone closes the library it held open (its log checkpointed and removed).
    void closeHeld()
    {
        if (held_)
            finish(std::exchange(held_, nullptr), Then::Close);
    }

    // How the phone leaves its library after a write: closed (the log checkpointed and removed),
    // or still open (the log with the write stays beside the database, as a running phone keeps it).
    enum class Then { Close, StayOpen };

    // The phone takes n photos: copies of its first camera photo under new file names. The new
    // photos' device paths.
    QStringList takePhotos(int n, Then then)
    {
        QStringList paths;
        sqlite3 *db = open(SQLITE_OPEN_READWRITE);
        const qint64 from = scalar(db, "SELECT min(Z_PK) FROM ZGENERICASSET WHERE ZKIND = 0 AND IFNULL(ZTRASHEDSTATE, 0) = 0 "
                                       "AND ZDIRECTORY LIKE 'DCIM/%'");
        const QString directory = text(db, QStringLiteral("SELECT ZDIRECTORY FROM ZGENERICASSET WHERE Z_PK = %1").arg(from));
        const std::vector<std::pair<QString, QString>> joins = joinsOf(db);
        exec(db, "BEGIN");
        for (int i = 0; i < n; ++i) {
            const qint64 asset = scalar(db, "SELECT max(Z_PK) + 1 FROM ZGENERICASSET");
            const qint64 attributes = scalar(db, "SELECT max(Z_PK) + 1 FROM ZADDITIONALASSETATTRIBUTES");
            const QString name = QStringLiteral("IMG_P%1.JPG").arg(i, 4, 10, QLatin1Char('0'));
            exec(db, QStringLiteral("CREATE TEMP TABLE a AS SELECT * FROM ZGENERICASSET WHERE Z_PK = %1").arg(from));
            exec(db, QStringLiteral("UPDATE a SET Z_PK = %1, ZADDITIONALATTRIBUTES = %2, ZFILENAME = '%3', ZUUID = 'PHONE-%1'")
                         .arg(asset)
                         .arg(attributes)
                         .arg(name));
            exec(db, "INSERT INTO ZGENERICASSET SELECT * FROM a");
            exec(db, "DROP TABLE a");
            exec(db, QStringLiteral("CREATE TEMP TABLE b AS SELECT * FROM ZADDITIONALASSETATTRIBUTES WHERE Z_PK = "
                                    "(SELECT ZADDITIONALATTRIBUTES FROM ZGENERICASSET WHERE Z_PK = %1)")
                         .arg(from));
            exec(db, QStringLiteral("UPDATE b SET Z_PK = %1, ZASSET = %2, ZORIGINALFILENAME = '%3'").arg(attributes).arg(asset).arg(name));
            exec(db, "INSERT INTO ZADDITIONALASSETATTRIBUTES SELECT * FROM b");
            exec(db, "DROP TABLE b");
            // The file the photo library lists for the photo.
            exec(db, QStringLiteral("CREATE TEMP TABLE c AS SELECT * FROM ZSIDECARFILE WHERE ZASSET = %1").arg(from));
            exec(db, QStringLiteral("UPDATE c SET Z_PK = Z_PK + (SELECT max(Z_PK) FROM ZSIDECARFILE), ZASSET = %1, "
                                    "ZFILENAME = '%2'")
                         .arg(asset)
                         .arg(name));
            exec(db, "INSERT INTO ZSIDECARFILE SELECT * FROM c");
            exec(db, "DROP TABLE c");
            // In the albums of the photo it copies (the camera roll among them).
            for (const auto &[table, column] : joins) {
                exec(db, QStringLiteral("CREATE TEMP TABLE j AS SELECT * FROM \"%1\" WHERE \"%2\" = %3").arg(table, column).arg(from));
                exec(db, QStringLiteral("UPDATE j SET \"%1\" = %2").arg(column).arg(asset));
                exec(db, QStringLiteral("INSERT INTO \"%1\" SELECT * FROM j").arg(table));
                exec(db, "DROP TABLE j");
            }
            paths << directory + u'/' + name;
        }
        exec(db, "COMMIT");
        finish(db, then);
        return paths;
    }
    // The phone puts a photo back from Recently Deleted.
    void putBack(qint64 asset, Then then)
    {
        sqlite3 *db = open(SQLITE_OPEN_READWRITE);
        exec(db, QStringLiteral("UPDATE ZGENERICASSET SET ZTRASHEDSTATE = 0 WHERE Z_PK = %1").arg(asset));
        finish(db, then);
    }
    // The user chooses Revert to Original for an edited photo: the photo loses its adjustment
    // flag and its adjustment row (the rows a clean that keeps the edited version writes too),
    // and the phone closes its library (its log checkpointed into the database).
    void revertToOriginal(qint64 asset)
    {
        changePhoto(asset, Then::Close, [asset](sqlite3 *db, qint64 attributes) {
            exec(db, QStringLiteral("UPDATE ZGENERICASSET SET ZHASADJUSTMENTS = 0 WHERE Z_PK = %1").arg(asset));
            exec(db, QStringLiteral("DELETE FROM ZUNMANAGEDADJUSTMENT WHERE ZASSETATTRIBUTES = %1").arg(attributes));
            exec(db, QStringLiteral("UPDATE ZADDITIONALASSETATTRIBUTES SET ZUNMANAGEDADJUSTMENT = NULL WHERE Z_PK = %1")
                         .arg(attributes));
        });
    }
    // The user edits a photo (again) on the phone: the phone writes the edit's rendering and its
    // description into the photo's adjustment folder ("<folder>/Adjustments/"), then marks the
    // photo edited: its flag and an adjustment row.
    void edit(qint64 asset, const QString &adjustmentFolder, const QByteArray &rendering, Then then)
    {
        const QDir folder(QDir(media_).filePath(adjustmentFolder + QStringLiteral("/Adjustments")));
        ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
        writeFile(folder.filePath(QStringLiteral("FullSizeRender.jpg")), rendering);
        writeFile(folder.filePath(QStringLiteral("Adjustments.plist")), QByteArrayLiteral("<plist>the phone's edit</plist>"));
        changePhoto(asset, then, [asset](sqlite3 *db, qint64 attributes) {
            exec(db, QStringLiteral("INSERT INTO ZUNMANAGEDADJUSTMENT (Z_ENT, Z_OPT, ZASSETATTRIBUTES, "
                                    "ZADJUSTMENTFORMATIDENTIFIER) VALUES (5, 1, %1, 'com.example.edit')")
                         .arg(attributes));
            exec(db, QStringLiteral("UPDATE ZADDITIONALASSETATTRIBUTES SET ZUNMANAGEDADJUSTMENT = last_insert_rowid() "
                                    "WHERE Z_PK = %1")
                         .arg(attributes));
            exec(db, QStringLiteral("UPDATE ZGENERICASSET SET ZHASADJUSTMENTS = 1 WHERE Z_PK = %1").arg(asset));
        });
    }
    // The user deletes a photo for good: its rows go, and the phone removes its files (paths in
    // the media area; a folder with everything in it).
    void deleteForGood(qint64 asset, const QStringList &files, Then then)
    {
        changePhoto(asset, then, [asset](sqlite3 *db, qint64 attributes) {
            exec(db, QStringLiteral("DELETE FROM ZUNMANAGEDADJUSTMENT WHERE ZASSETATTRIBUTES = %1").arg(attributes));
            exec(db, QStringLiteral("DELETE FROM ZADDITIONALASSETATTRIBUTES WHERE Z_PK = %1").arg(attributes));
            exec(db, QStringLiteral("DELETE FROM ZSIDECARFILE WHERE ZASSET = %1").arg(asset));
            for (const auto &[table, c] : joinsOf(db))
                exec(db, QStringLiteral("DELETE FROM \"%1\" WHERE \"%2\" = %3").arg(table, c).arg(asset));
            exec(db, QStringLiteral("DELETE FROM ZGENERICASSET WHERE Z_PK = %1").arg(asset));
        });
        for (const QString &file : files) {
            const QString local = QDir(media_).filePath(file);
            if (QFileInfo(local).isDir())
                EXPECT_TRUE(QDir(local).removeRecursively()) << file.toStdString();
            else
                EXPECT_TRUE(QFile::remove(local)) << file.toStdString();
        }
    }
    // The phone only reads its library, through a read-only connection (which leaves an empty
    // log and an index behind, as every such reader does).
    void read()
    {
        sqlite3 *db = open(SQLITE_OPEN_READONLY);
        EXPECT_GT(scalar(db, "SELECT count(*) FROM ZGENERICASSET"), 0);
        sqlite3_close(db);
    }
    // The phone makes an album with a long title and closes its library: the database grows.
    void makeAlbum()
    {
        sqlite3 *db = open(SQLITE_OPEN_READWRITE);
        exec(db, "INSERT INTO ZGENERICALBUM (ZKIND, ZTITLE) VALUES (2, hex(randomblob(20000)))");
        finish(db, Then::Close);
    }
    // The phone rebuilds its library: every photo numbered anew from 1 in its order, each row
    // that names a photo by its key following it, and closes the library.
    void numberAnew()
    {
        sqlite3 *db = open(SQLITE_OPEN_READWRITE);
        exec(db, "BEGIN");
        exec(db, "CREATE TEMP TABLE m AS SELECT Z_PK AS old, ROW_NUMBER() OVER (ORDER BY Z_PK) AS new FROM ZGENERICASSET");
        // Through negative keys: no key is taken twice on the way.
        std::vector<std::pair<QString, QString>> keys{{QStringLiteral("ZGENERICASSET"), QStringLiteral("Z_PK")}};
        for (const QString &table : column(db, "SELECT name FROM sqlite_master WHERE type = 'table'"))
            if (column(db, QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table))
                    .contains(QStringLiteral("ZASSET")))
                keys.emplace_back(table, QStringLiteral("ZASSET"));
        for (const auto &join : joinsOf(db))
            keys.push_back(join);
        for (const auto &[table, c] : keys) {
            exec(db,
                 QStringLiteral(
                     "UPDATE \"%1\" SET \"%2\" = -(SELECT new FROM m WHERE old = \"%2\") WHERE \"%2\" IN (SELECT old FROM m)")
                     .arg(table, c));
            exec(db, QStringLiteral("UPDATE \"%1\" SET \"%2\" = -\"%2\" WHERE \"%2\" < 0").arg(table, c));
        }
        exec(db, "DROP TABLE m");
        exec(db, "COMMIT");
        finish(db, Then::Close);
    }
    // How many rows a table holds ("ZGENERICASSET WHERE ..."), read as the phone reads it.
    qint64 count(const QString &rows)
    {
        sqlite3 *db = open(SQLITE_OPEN_READONLY);
        const qint64 n = scalar(db, QStringLiteral("SELECT count(*) FROM ") + rows);
        sqlite3_close(db);
        return n;
    }
    // The phone opens its library and closes it: its log is checkpointed and removed.
    void openAndClose() { finish(open(SQLITE_OPEN_READWRITE), Then::Close); }

private:
    // One change of the phone to a photo's rows, in one transaction (given the photo's attributes
    // row), then what the phone does with its library.
    template <typename Change>
    void changePhoto(qint64 asset, Then then, const Change &change)
    {
        sqlite3 *db = open(SQLITE_OPEN_READWRITE);
        const qint64 attributes = attributesOf(db, asset);
        exec(db, "BEGIN");
        change(db, attributes);
        exec(db, "COMMIT");
        finish(db, then);
    }
    sqlite3 *open(int flags)
    {
        sqlite3 *db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(path_.toUtf8().constData(), &db, flags, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        return db;
    }
    static void finish(sqlite3 *db, Then then)
    {
        if (then == Then::StayOpen) {
            // Closing without a checkpoint leaves the log as an open connection has it.
            int unused = 0;
            sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, &unused);
        }
        EXPECT_EQ(sqlite3_close(db), SQLITE_OK);
    }
    static qint64 attributesOf(sqlite3 *db, qint64 asset)
    {
        return scalar(db, QStringLiteral("SELECT ZADDITIONALATTRIBUTES FROM ZGENERICASSET WHERE Z_PK = %1").arg(asset));
    }
    // The tables that tie albums to photos: "Z_<n>ASSETS" with a "Z_<m>ASSETS" column.
    static std::vector<std::pair<QString, QString>> joinsOf(sqlite3 *db)
    {
        std::vector<std::pair<QString, QString>> joins;
        const QRegularExpression joinName(QStringLiteral("^Z_[0-9]+ASSETS$"));
        for (const QString &table : column(db, "SELECT name FROM sqlite_master WHERE type = 'table'"))
            if (joinName.match(table).hasMatch())
                for (const QString &c : column(db, QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table)))
                    if (joinName.match(c).hasMatch())
                        joins.emplace_back(table, c);
        return joins;
    }
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    static void exec(sqlite3 *db, const QString &sql)
    {
        char *error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error), SQLITE_OK)
            << (error ? error : "") << "\n"
            << sql.toStdString();
        sqlite3_free(error);
    }
    static QString text(sqlite3 *db, const QString &sql)
    {
        sqlite3_stmt *s = nullptr;
        QString out;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            out = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
        return out;
    }
    static qint64 scalar(sqlite3 *db, const QString &sql) { return text(db, sql).toLongLong(); }
    static QStringList column(sqlite3 *db, const QString &sql)
    {
        sqlite3_stmt *s = nullptr;
        QStringList out;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &s, nullptr) == SQLITE_OK)
            while (sqlite3_step(s) == SQLITE_ROW)
                out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
        return out;
    }

    QString media_;
    QString path_;
    sqlite3 *held_ = nullptr;
};
