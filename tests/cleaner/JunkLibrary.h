/*
 * Builds a small media folder on disk for tests: photos, renderings, thumbnails, caches and an
 * SQLite database whose tables follow the given system version. The version text is first turned
 * into the join table's names, and its major number then decides both the folder layout and the
 * columns. Library::write() makes the files before the database, because the rows take file sizes
 * from the disk. Failures are reported through GoogleTest, so the helpers belong inside a running
 * test.
 */
#pragma once

#include "SqliteDatabase.h"
#include "SqliteStatement.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <unistd.h>

// A small photo library with one of each kind of junk, written with SQLite into a media folder
// in the schema of one system version, with the device tree the scanners read:
//
//   asset/attr  file                           state
//   1 / 101     DCIM/100APPLE/IMG_0001.JPG     edited (two adjustment rows), orientation 6, full rendering 40x30
//   2 / 102     IMG_0002.JPG                   edited, only a lesser rendering (substandard, iOS 7 ".medium.JPG")
//   3 / 103     IMG_0003.JPG                   edited, no rendering
//   4 / 104     IMG_0004.JPG                   trashed (8+), thumbnail folder of 2, in album 1
//   5 / 105     IMG_0005.MOV                   trashed video (8+), no thumbnail folder
//   6 / 106     IMG_0006.JPG                   trashed (8+) but synced (saved type 256): never junk
//   7 / 107     IMG_0007.JPG                   edited and trashed (8+): trash only
//   8 / 108     IMG_0008.JPG                   saved photo, no maker in its head
//   9 / 109     IMG_0009.JPG                   saved photo, "Apple" at byte 144
//   10 / 110    DCIM/101APPLE/IMG_0010.PNG     screenshot
//   11 / 111    IMG_0011.JPG                   plain, in album 1, ZTRASHEDSTATE NULL
//   12 / 112    IMG_0012.JPG                   edited, orientation 1, full rendering 40x30, in album 1
namespace junklib {

// Encodes a single-colour image in memory; shade is the red part, so different shades give
// pictures with different bytes.
inline QByteArray jpeg(int width, int height, int shade = 90)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(shade, 140, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

// Fills 200 bytes with one value and, unless maker is null, puts maker at bytes 144 to 151:
// "Canon" becomes five letters and three zero bytes. leftJustified() pads but does not cut here,
// so only a maker of at most eight characters keeps the length at 200.
inline QByteArray head(const char *maker)
{
    QByteArray bytes(200, '\x11');
    if (maker)
        bytes.replace(144, 8, QByteArray(maker).leftJustified(8, '\0'));
    return bytes;
}

struct Version {
    QString text;    // "9.3"
    int major = 9;
    QString joinTable, albumColumn, assetColumn;
};

// Text without a leading number gives major 0, which takes the last branch's names but, through
// eight(), the older file layout and columns.
inline Version version(const QString &text)
{
    Version v;
    v.text = text;
    v.major = text.section(u'.', 0, 0).toInt();
    // The 8.3 and 8.4 test must come before the general one for 8, which would match them too. So
    // "8.4.1" gives Z_17ASSETS, "8.1" and "9.1" give Z_16ASSETS, and "9.3" gives Z_15ASSETS with
    // Z_15ALBUMS and Z_22ASSETS.
    if (v.major == 6)
        v.joinTable = "Z_8ASSETS", v.albumColumn = "Z_8ALBUMS", v.assetColumn = "Z_14ASSETS";
    else if (v.major == 7)
        v.joinTable = "Z_11ASSETS", v.albumColumn = "Z_11ALBUMS", v.assetColumn = "Z_17ASSETS";
    else if (text.startsWith("8.3") || text.startsWith("8.4"))
        v.joinTable = "Z_17ASSETS", v.albumColumn = "Z_17ALBUMS", v.assetColumn = "Z_24ASSETS";
    else if (v.major == 8 || text.startsWith("9.0") || text.startsWith("9.1"))
        v.joinTable = "Z_16ASSETS", v.albumColumn = "Z_16ALBUMS", v.assetColumn = "Z_23ASSETS";
    else
        v.joinTable = "Z_15ASSETS", v.albumColumn = "Z_15ALBUMS", v.assetColumn = "Z_22ASSETS";
    return v;
}

struct Options {
    bool decoyTables = false;   // a "%ASSETS" decoy before the join table and a crafted table name
    bool wal = true;            // leave the last rows in "-wal"
};

// Constructing it writes nothing; exec() and scalar() need the database that write() makes. The
// photo number n ties everything together: it picks the paths, is the asset row's key, and 100 + n
// is the attribute row's key.
class Library {
public:
    Library(const QString &media, const QString &versionText, Options options = {})
        : media_(media)
        , v_(version(versionText))
        , o_(options)
    {
    }

    const Version &v() const { return v_; }
    // Expects a path relative to the media folder; QDir::filePath() returns an absolute one
    // unchanged.
    QString path(const QString &relative) const { return QDir(media_).filePath(relative); }
    QString db() const { return path("PhotoData/Photos.sqlite"); }
    // Version 8 is the dividing line for the trash columns, the adjustment table and the place of
    // the renderings.
    bool eight() const { return v_.major >= 8; }

    // Only names the place; writeFiles() puts a file there for photos 1, 2 and 12. For photo 1,
    // "9.3" gives PhotoData/Mutations/DCIM/100APPLE/IMG_0001/Adjustments/FullSizeRender.jpg and
    // "7.1" gives PhotoData/Metadata/DCIM/100APPLE/IMG_0001.JPG.
    QString rendering(int n) const
    {
        const QString stem = QStringLiteral("IMG_%1").arg(n, 4, 10, QLatin1Char('0'));
        if (eight())
            return QStringLiteral("PhotoData/Mutations/DCIM/100APPLE/%1/Adjustments/%2")
                .arg(stem, n == 2 ? "SubstandardFullSizeRender.jpg" : "FullSizeRender.jpg");
        return n == 2 ? QStringLiteral("PhotoData/Metadata/DCIM/100APPLE/%1.medium.JPG").arg(stem)
                      : QStringLiteral("PhotoData/Metadata/DCIM/100APPLE/%1.JPG").arg(stem);
    }
    static QString photo(int n)
    {
        return n == 10 ? QStringLiteral("DCIM/101APPLE/IMG_0010.PNG")
                       : QStringLiteral("DCIM/100APPLE/IMG_%1.%2").arg(n, 4, 10, QLatin1Char('0')).arg(n == 5 ? "MOV" : "JPG");
    }

    // The order matters: writeDatabase() reads each photo's size from the disk, and would store 0
    // for a file not yet written.
    void write()
    {
        writeFiles();
        writeDatabase();
    }

    // Replaces an existing file and creates the parent folders. It returns void because ASSERT_
    // macros need that, and they leave only this function, so the caller goes on after a failure.
    void put(const QString &relative, const QByteArray &bytes) const
    {
        const QString p = path(relative);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(p).absolutePath()));
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    // The target is stored as given and resolves from the link's own folder, not from the media
    // folder. An existing file or link at the path is removed first, since symlink() fails when
    // the name is taken.
    void link(const QString &relative, const QString &target) const
    {
        const QString p = path(relative);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(p).absolutePath()));
        ::unlink(p.toUtf8().constData());
        ASSERT_EQ(::symlink(target.toUtf8().constData(), p.toUtf8().constData()), 0);
    }

    // Runs statements on the device's database (as the device's photo service would).
    void exec(const QString &sql) const
    {
        SqliteDatabase d;
        ASSERT_TRUE(d.open(db(), SqliteDatabase::Mode::ReadWrite)) << d.lastError().toStdString();
        ASSERT_TRUE(d.exec(sql)) << d.lastError().toStdString();
    }
    // Returns the first column of the first row, or -1 when the statement cannot be prepared or
    // has no row. EXPECT_ is used because ASSERT_ cannot return from a function with a value.
    qint64 scalar(const QString &sql) const
    {
        SqliteDatabase d;
        EXPECT_TRUE(d.open(db(), SqliteDatabase::Mode::ReadOnly)) << d.lastError().toStdString();
        SqliteStatement *s = d.prepare(sql);
        EXPECT_TRUE(s) << d.lastError().toStdString() << " " << sql.toStdString();
        // The column is read by the name SQLite gives it, so a query such as SELECT COUNT(*) needs
        // no alias.
        const qint64 n = s && s->step() ? s->int64(s->columnName(0)) : -1;
        if (s)
            s->reset();
        return n;
    }

private:
    void writeFiles()
    {
        for (int n = 1; n <= 12; ++n) {
            // Shades run from 10 to 120, so the generated pictures differ from one another. Photo
            // 5 is 300 filler bytes, not a playable video.
            QByteArray bytes = n == 5 ? QByteArray(300, 'm') : jpeg(64, 48, 10 * n);
            // Photos 8 and 9 have the same length and filler and differ only in the eight maker
            // bytes.
            if (n == 8)
                bytes = head("Canon");
            if (n == 9)
                bytes = head("Apple");
            put(photo(n), bytes);
        }
        // Photo 3, and photo 7 from version 8 on, are marked as adjusted in the database but get
        // no rendering here.
        for (int n : {1, 12})
            put(rendering(n), jpeg(40, 30, 200));
        put(rendering(2), jpeg(20, 15, 220));
        // Puts a file that is no picture beside the full rendering of photo 1.
        if (eight())
            put("PhotoData/Mutations/DCIM/100APPLE/IMG_0001/Adjustments/Adjustments.plist", "<plist/>");
        // Each thumbnail folder bears its photo's full file name. The one for photo 1 also holds a
        // lower-case .jpg, which a case-sensitive match on .JPG misses, and a meta.dat that is no
        // picture.
        put("PhotoData/Thumbnails/V2/DCIM/100APPLE/IMG_0001.JPG/5003.JPG", jpeg(8, 8));
        put("PhotoData/Thumbnails/V2/DCIM/100APPLE/IMG_0001.JPG/5005.jpg", jpeg(8, 8));
        put("PhotoData/Thumbnails/V2/DCIM/100APPLE/IMG_0001.JPG/5011.JPG", jpeg(8, 8));
        put("PhotoData/Thumbnails/V2/DCIM/100APPLE/IMG_0001.JPG/meta.dat", "meta");
        put("PhotoData/Thumbnails/V2/DCIM/100APPLE/IMG_0004.JPG/5003.JPG", jpeg(8, 8));
        put("PhotoData/Thumbnails/V2/DCIM/100APPLE/IMG_0004.JPG/5005.JPG", jpeg(8, 8));
        put("PhotoData/Metadata/DCIM/100APPLE/IMG_0005.THM", jpeg(8, 8));
        // Caches, with links that lead into the photos.
        put("DCIM/.THMB/a.thm", QByteArray(10, 'a'));
        // The sizes give known totals: 60 bytes under DCIM/.THMB, 90 under PhotoData/Backup
        // without its links, and 60 under Books/Backup.
        put("DCIM/.THMB/sub/b.thm", QByteArray(20, 'b'));
        put("DCIM/.THMB/sub/c.thm", QByteArray(30, 'c'));
        put("PhotoData/Backup/x.bin", QByteArray(40, 'x'));
        put("PhotoData/Backup/sub/y.bin", QByteArray(50, 'y'));
        put("Books/Backup/z.bin", QByteArray(60, 'z'));
        // Two levels up from PhotoData/Backup, and three from its sub folder, is the media folder.
        // A walk that follows either link therefore reaches the eleven photos in DCIM/100APPLE.
        link("PhotoData/Backup/link0", "../../DCIM/100APPLE");
        link("PhotoData/Backup/sub/evil", "../../../DCIM/100APPLE");
    }

    void writeDatabase()
    {
        // The log and index go with the database, so that SQLite does not find those of an earlier
        // run beside the new file.
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(db() + suffix);
        SqliteDatabase d;
        ASSERT_TRUE(QDir().mkpath(path("PhotoData")));
        ASSERT_TRUE(d.open(db(), SqliteDatabase::Mode::ReadWriteCreate)) << d.lastError().toStdString();
        const bool seven = v_.major >= 7;
        // A failing statement is recorded with its SQL, but the assertion leaves only the lambda
        // and the next statements still run.
        const auto run = [&](const QString &sql) { ASSERT_TRUE(d.exec(sql)) << d.lastError().toStdString() << "\n" << sql.toStdString(); };
        run(o_.wal ? "PRAGMA journal_mode=WAL" : "PRAGMA journal_mode=DELETE");
        // Stops SQLite from moving the log into the main file by itself once the log grows large.
        run("PRAGMA wal_autocheckpoint=0");
        if (o_.decoyTables) {
            // Created first: a guess at "the first table named like %ASSETS" finds these.
            run("CREATE TABLE Z_40CURATEDASSETS (Z_40CURATED INTEGER, Z_99ASSETS INTEGER)");
            // These are real photo numbers, so reading the wrong table gives a believable but
            // false answer: photo 11 lands in album 2 here, while the true join table has it in
            // album 1.
            run("INSERT INTO Z_40CURATEDASSETS VALUES (1, 4), (1, 12), (2, 11)");
            // Unquoted, the two dashes would start an SQL comment and cut the statement short, so
            // the name works only when quoted.
            run("CREATE TABLE \"ZGENERICASSET --ASSETS\" (\"Z_22ASSETS --\" INTEGER)");
            run("INSERT INTO \"ZGENERICASSET --ASSETS\" VALUES (4)");
        }
        // Columns that a version lacks are left out rather than filled with NULL, so a query
        // naming ZTRASHEDSTATE fails below version 8. The inserts must add the same optional
        // columns under the same conditions.
        run(QStringLiteral("CREATE TABLE ZGENERICASSET (Z_PK INTEGER PRIMARY KEY, ZADDITIONALATTRIBUTES INTEGER, ZKIND INTEGER, "
                           "ZSAVEDASSETTYPE INTEGER, ZDATECREATED TIMESTAMP, ZMODIFICATIONDATE TIMESTAMP, ZDIRECTORY VARCHAR, "
                           "ZFILENAME VARCHAR, ZUUID VARCHAR, ZORIENTATION INTEGER, ZHEIGHT INTEGER, ZWIDTH INTEGER, "
                           "ZUNIFORMTYPEIDENTIFIER VARCHAR%1%2)")
                .arg(seven ? ", ZKINDSUBTYPE INTEGER" : "",
                     eight() ? ", ZTRASHEDSTATE INTEGER, ZAVALANCHEUUID VARCHAR, ZAVALANCHEPICKTYPE INTEGER, "
                               "ZHASADJUSTMENTS INTEGER"
                             : ""));
        run(QStringLiteral("CREATE TABLE ZADDITIONALASSETATTRIBUTES (Z_PK INTEGER PRIMARY KEY, ZASSET INTEGER, "
                           "ZORIGINALFILESIZE INTEGER, ZORIGINALHEIGHT INTEGER, ZORIGINALWIDTH INTEGER, "
                           "ZORIGINALORIENTATION INTEGER, ZORIGINALFILENAME VARCHAR, ZORIGINALPATH VARCHAR, "
                           "ZEMBEDDEDTHUMBNAILHEIGHT INTEGER, ZEMBEDDEDTHUMBNAILLENGTH INTEGER, "
                           "ZEMBEDDEDTHUMBNAILOFFSET INTEGER, ZEMBEDDEDTHUMBNAILWIDTH INTEGER%1%2)")
                .arg(seven ? ", ZEDITORBUNDLEID VARCHAR, ZEXIFTIMESTAMPSTRING VARCHAR" : "",
                     eight() ? ", ZUNMANAGEDADJUSTMENT INTEGER" : ""));
        // From version 8 an adjustment points to the attribute row (101 for photo 1), before that
        // to the asset row (1).
        if (eight())
            run("CREATE TABLE ZUNMANAGEDADJUSTMENT (Z_PK INTEGER PRIMARY KEY, ZASSETATTRIBUTES INTEGER)");
        else
            run("CREATE TABLE ZADJUSTMENT (Z_PK INTEGER PRIMARY KEY, ZASSET INTEGER)");
        run("CREATE TABLE ZGENERICALBUM (Z_PK INTEGER PRIMARY KEY, ZKIND INTEGER, ZTITLE VARCHAR)");
        // The asset column's name is used twice; for "9.3" the columns are Z_15ALBUMS, Z_22ASSETS
        // and Z_FOK_Z_22ASSETS.
        run(QStringLiteral("CREATE TABLE %1 (%2 INTEGER, %3 INTEGER, Z_FOK_%3 INTEGER)")
                .arg(v_.joinTable, v_.albumColumn, v_.assetColumn));
        run("INSERT INTO ZGENERICALBUM VALUES (1, 2, 'Holidays')");

        const QString trashedColumns = eight() ? ", ZTRASHEDSTATE, ZHASADJUSTMENTS" : "";
        for (int n = 1; n <= 12; ++n) {
            const bool trashed = eight() && (n == 4 || n == 5 || n == 6 || n == 7);
            // Photo 7 counts as adjusted only where it can also be trashed; below version 8 it is
            // a plain photo.
            const bool adjusted = n == 1 || n == 2 || n == 3 || n == 12 || (eight() && n == 7);
            const int saved = n == 6 ? 256 : (n == 8 || n == 9) ? 3 : 0;
            const QString dir = n == 10 ? "DCIM/101APPLE" : "DCIM/100APPLE";
            const QString name = photo(n).section(u'/', -1);
            const QString uti = n == 10 ? "public.png" : "public.jpeg";
            // Must match trashedColumns in number and order. Photo 7 gives ", 1, 1", photo 8 ", 0,
            // NULL" and photo 11 ", NULL, NULL".
            const QString trashValues = eight() ? QStringLiteral(", %1, %2").arg(n == 11 ? "NULL" : trashed ? "1" : "0",
                                                                                 adjusted ? "1" : "NULL")
                                                : QString();
            // Each arg() call fills the lowest markers left, so the calls must stay in marker
            // order; n fills both places of %3, giving key 4 and 'U4' for photo 4. Creation times
            // are 600 apart, so ordering by date is ordering by n.
            run(QStringLiteral("INSERT INTO ZGENERICASSET (Z_PK, ZADDITIONALATTRIBUTES, ZKIND, ZSAVEDASSETTYPE, ZDATECREATED, "
                               "ZDIRECTORY, ZFILENAME, ZUUID, ZORIENTATION, ZHEIGHT, ZWIDTH, ZUNIFORMTYPEIDENTIFIER%1%2) VALUES "
                               "(%3, %4, %5, %6, %7, '%8', '%9', 'U%3', 1, 48, 64, '%10'%11%12)")
                    .arg(seven ? ", ZKINDSUBTYPE" : "", trashedColumns)
                    .arg(n)
                    .arg(100 + n)
                    .arg(n == 5 ? 1 : 0)
                    .arg(saved)
                    .arg(441763200 + n * 600)
                    .arg(dir, name, uti)
                    .arg(seven ? (n == 10 ? ", 10" : ", 0") : "")
                    .arg(trashValues));
            // The original orientation of 6 for photo 1 is stored only here; its asset row says 1
            // like the others.
            run(QStringLiteral("INSERT INTO ZADDITIONALASSETATTRIBUTES (Z_PK, ZASSET, ZORIGINALFILESIZE, ZORIGINALHEIGHT, "
                               "ZORIGINALWIDTH, ZORIGINALORIENTATION, ZORIGINALFILENAME, ZEMBEDDEDTHUMBNAILOFFSET%1%2) VALUES "
                               "(%3, %4, %5, 48, 64, %6, '%7', %8%9%10)")
                    .arg(seven ? ", ZEDITORBUNDLEID, ZEXIFTIMESTAMPSTRING" : "", eight() ? ", ZUNMANAGEDADJUSTMENT" : "")
                    .arg(100 + n)
                    .arg(n)
                    .arg(QFileInfo(path(photo(n))).size())
                    .arg(n == 1 ? 6 : 1)
                    .arg(name, n == 10 ? "NULL" : "120")
                    .arg(seven ? (adjusted ? ", 'com.example.edit', '2015:01:01'" : ", NULL, NULL") : "")
                    .arg(eight() ? (adjusted ? QStringLiteral(", %1").arg(100 + n) : QStringLiteral(", NULL")) : QString()));
            if (adjusted) {
                const QString adj = eight() ? QStringLiteral("INSERT INTO ZUNMANAGEDADJUSTMENT (ZASSETATTRIBUTES) VALUES (%1)").arg(100 + n)
                                            : QStringLiteral("INSERT INTO ZADJUSTMENT (ZASSET) VALUES (%1)").arg(n);
                run(adj);
                // A plain join with the adjustments returns photo 1 twice. On "9.3" there are six
                // rows for five photos: 1, 1, 2, 3, 7 and 12.
                if (n == 1)
                    run(adj);   // two adjustment rows for one photo
            }
        }
        for (int n : {4, 11, 12})
            run(QStringLiteral("INSERT INTO %1 VALUES (1, %2, %2)").arg(v_.joinTable).arg(n));
        // Closing the last connection normally moves the log into the database and deletes it. The
        // setting must be made before d closes at the end of this function, and it holds for this
        // connection only, not for later ones.
        if (o_.wal) {
            int unused = 0;
            sqlite3_db_config(d.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, &unused);
        }
    }

    QString media_;
    Version v_;
    Options o_;
};

// An unreadable file and an empty one both give an empty array, so check for existence separately
// where that matters.
inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace junklib
