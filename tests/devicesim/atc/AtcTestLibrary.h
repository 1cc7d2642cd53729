/*
 * Creates a small Photos database by running one batch of SQL in a folder the caller names. The
 * version string first picks the names of the album-to-asset join table and its two columns, then
 * whether UUIDs are stored as text or as blobs. Those choices are spliced into SQL that is
 * otherwise the same for every version. Failure to open the database or to run the batch comes
 * back as false, so callers need to check the result before they use the library.
 */
#pragma once

#include "SqliteDatabase.h"

#include <QDir>
#include <QString>
#include <QStringList>
#include <QVersionNumber>

// A small synced photo library in the layout of a system version: the synced library album
// (1552), the synced album "Trip" (1550) holding asset 1, library asset 2 (both synced), a
// camera-roll asset 3 and an album of the device's own (kind 2). UUIDs are text from 8 on and
// 16-byte blobs before.
inline bool makeAtcTestLibrary(const QString &mediaRoot, const QString &version = QStringLiteral("9.3"))
{
    const QVersionNumber v = QVersionNumber::fromString(version);
    // These names stay in force when no branch below matches, as for 8.1 or 9.1. The table and
    // both column names carry schema numbers and have to change together: 8.1 gives Z_16ASSETS
    // with Z_16ALBUMS and Z_23ASSETS, 9.3 gives Z_15ASSETS with Z_15ALBUMS and Z_22ASSETS.
    QString table = "Z_16ASSETS", albums = "Z_16ALBUMS", assets = "Z_23ASSETS";
    if (version.startsWith("5"))
        table = "Z_6ASSETS", albums = "Z_6ALBUMS", assets = "Z_11ASSETS";
    else if (version.startsWith("6"))
        table = "Z_8ASSETS", albums = "Z_8ALBUMS", assets = "Z_14ASSETS";
    else if (version.startsWith("7"))
        table = "Z_11ASSETS", albums = "Z_11ALBUMS", assets = "Z_17ASSETS";
    else if (version.startsWith("8.3") || version.startsWith("8.4")) // one schema
        table = "Z_17ASSETS", albums = "Z_17ALBUMS", assets = "Z_24ASSETS";
    else if (v >= QVersionNumber(9, 2))
        table = "Z_15ASSETS", albums = "Z_15ALBUMS", assets = "Z_22ASSETS";
    const bool text = v >= QVersionNumber(8);
    // Returns a complete SQL literal, quotes included. A blob literal accepts only pairs of hex
    // digits, so the hyphens are dropped: 36 characters become 32 digits, which is 16 bytes.
    const auto uuid = [text](const QString &u) {
        return text ? QString("'" + u + "'") : QString("X'" + QString(u).remove('-') + "'");
    };
    // SQLite can create a missing database file but not a missing folder, so this has to come
    // before the open.
    QDir().mkpath(mediaRoot + "/PhotoData");
    SqliteDatabase db;
    if (!db.open(mediaRoot + "/PhotoData/Photos.sqlite", SqliteDatabase::Mode::ReadWriteCreate))
        return false;
    const QString u = text ? "VARCHAR" : "BLOB";
    // The tables are created without IF NOT EXISTS, so a second call on the same mediaRoot fails.
    // The only join row, (2, 1), puts asset 1 into "Trip"; the library album has no join row, and
    // the cached counts stay 0 even for "Trip".
    return db.exec(
        "CREATE TABLE ZGENERICALBUM (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, ZKIND INTEGER, ZCACHEDPHOTOSCOUNT INTEGER,"
        " ZCACHEDVIDEOSCOUNT INTEGER, ZTITLE VARCHAR, ZUUID " + u + ", ZTRASHEDSTATE INTEGER);"
        "CREATE TABLE ZGENERICASSET (Z_PK INTEGER PRIMARY KEY, ZKIND INTEGER, ZDATECREATED TIMESTAMP,"
        " ZMODIFICATIONDATE TIMESTAMP, ZFILENAME VARCHAR, ZDIRECTORY VARCHAR, ZUUID " + u + ", ZSAVEDASSETTYPE INTEGER,"
        " ZHEIGHT INTEGER, ZWIDTH INTEGER, ZADDITIONALATTRIBUTES INTEGER, ZTHUMBNAILINDEX INTEGER, ZKINDSUBTYPE INTEGER,"
        " ZAVALANCHEUUID VARCHAR, ZAVALANCHEPICKTYPE INTEGER, ZTRASHEDSTATE INTEGER, ZTRASHEDDATE TIMESTAMP);"
        "CREATE TABLE ZADDITIONALASSETATTRIBUTES (Z_PK INTEGER PRIMARY KEY, ZASSET INTEGER, ZORIGINALFILESIZE INTEGER,"
        " ZORIGINALHEIGHT INTEGER, ZORIGINALWIDTH INTEGER, ZORIGINALFILENAME VARCHAR);"
        "CREATE TABLE Z_METADATA (Z_VERSION INTEGER PRIMARY KEY, Z_UUID VARCHAR(255), Z_PLIST BLOB);"
        "CREATE TABLE " + table + " (" + albums + " INTEGER, " + assets + " INTEGER, PRIMARY KEY (" + albums + ", " + assets + "));"
        "INSERT INTO Z_METADATA VALUES (1, 'LIB-UUID-0001', NULL);"
        "INSERT INTO ZGENERICALBUM VALUES (1, 2, 1552, 0, 0, 'Photo Library', " + uuid("AAAAAAAA-0000-0000-0000-000000000001") + ", 0);"
        "INSERT INTO ZGENERICALBUM VALUES (2, 2, 1550, 0, 0, 'Trip', " + uuid("AAAAAAAA-0000-0000-0000-000000000002") + ", 0);"
        "INSERT INTO ZGENERICALBUM VALUES (3, 2, 2, 0, 0, 'Own album', " + uuid("AAAAAAAA-0000-0000-0000-000000000003") + ", 0);"
        "INSERT INTO ZGENERICASSET VALUES (1, 0, 400000000, 400000000, 'IMG_0001.JPG', 'PhotoData/Sync/100SYNCD',"
        " " + uuid("10000000-0000-0000-0000-000000000101") + ", 256, 30, 40, 1, 0, 0, NULL, 0, 0, NULL);"
        "INSERT INTO ZGENERICASSET VALUES (2, 0, 400000100, 400000100, 'IMG_0002.JPG', 'PhotoData/Sync/100SYNCD',"
        " " + uuid("10000000-0000-0000-0000-000000000102") + ", 256, 30, 40, 2, 0, 0, NULL, 0, 0, NULL);"
        "INSERT INTO ZGENERICASSET VALUES (3, 0, 400000200, 400000200, 'IMG_0003.JPG', 'DCIM/100APPLE',"
        " " + uuid("20000000-0000-0000-0000-000000000001") + ", 0, 30, 40, 3, 0, 0, NULL, 0, 0, NULL);"
        "INSERT INTO ZADDITIONALASSETATTRIBUTES VALUES (1, 1, 1000, 30, 40, 'a.jpg');"
        "INSERT INTO ZADDITIONALASSETATTRIBUTES VALUES (2, 2, 1000, 30, 40, 'b.jpg');"
        "INSERT INTO ZADDITIONALASSETATTRIBUTES VALUES (3, 3, 1000, 30, 40, 'c.jpg');"
        "INSERT INTO " + table + " VALUES (2, 1);");
}
