/*
 * Checks the sync list built from a device's photo library: which photos, albums and dates it
 * names, what a deletion leaves out, and when there is no list at all. The builder reads its own
 * copy of the database in the session folder, so the tests change the device's files first and
 * create the builder afterwards. The list comes out as a file, read back through parsedList, or as
 * a map from getPlistDictionary. Further tests cover the join table names and the new UUIDs, which
 * must not clash with synced ones.
 */
#include "GRVCreatePhotoSyncPlist.h"

#include "AtcTestLibrary.h"
#include "LocalSyncDevice.h"
#include "PropertyList.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The two asset UUIDs differ only in the last byte, and the one ending in 102 is the highest; the
// tests for new UUIDs count on from it.
const QString kAsset1 = "10000000-0000-0000-0000-000000000101";   // in "Trip"
const QString kAsset2 = "10000000-0000-0000-0000-000000000102";   // library only
const QString kTripUUID = "AAAAAAAA-0000-0000-0000-000000000002";

struct Device {
    QTemporaryDir root, session;
    std::shared_ptr<LocalSyncDevice> device;
    explicit Device(const QString &version = "9.3", bool withLibrary = true)
    {
        if (withLibrary) {
            EXPECT_TRUE(makeAtcTestLibrary(root.path(), version));
        }
        device = std::make_shared<LocalSyncDevice>(root.path(), session.path(), version);
    }
};

QVariantMap parsedList(const std::optional<QString> &path)
{
    // EXPECT and a plain return, since ASSERT needs a function returning void. The caller gets an
    // empty map and goes on with its checks.
    EXPECT_TRUE(path);
    if (!path)
        return {};
    QFile f(*path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("bplist00"));
    const std::optional<QVariant> v = PropertyList::fromData(bytes);
    EXPECT_TRUE(v);
    return v ? v->toMap() : QVariantMap{};
}

QStringList assetUUIDs(const QVariantMap &list)
{
    QStringList out;
    for (const QVariant &u : list["updates"].toList())
        if (u.toMap()["itemType"] == "Asset")
            out << u.toMap()["uuid"].toString();
    return out;
}

QVariantMap album(const QVariantMap &list, const QString &name)
{
    for (const QVariant &u : list["updates"].toList())
        if (u.toMap()["itemType"] == "Album" && u.toMap()["albumName"] == name)
            return u.toMap();
    return {};
}

} // namespace

TEST(GRVCreatePhotoSyncPlist, ListsTheSyncedLibraryPerVersion)
{
    for (const char *version : {"5.1.1", "6.1", "7.1.2", "8.3", "8.4", "9.0", "9.3"}) {
        SCOPED_TRACE(version);
        Device d(version);
        GRVCreatePhotoSyncPlist builder(d.device);
        const QVariantMap list = parsedList(builder.createPhotoSyncPlistFile());
        EXPECT_EQ(list["libraryKind"], "Folder");
        EXPECT_EQ(list["libraryUUID"], "LIB-UUID-0001");
        EXPECT_EQ(assetUUIDs(list), QStringList({kAsset1, kAsset2}));   // album photos first, then the library's
        const QVariantMap first = list["updates"].toList().first().toMap();
        // The stored date is shifted by a constant: 400000000 + 3061152000 = 3461152000. That is
        // more than a signed 32-bit integer holds, hence the 64-bit constants and toLongLong.
        EXPECT_EQ(first["modificationDate"].toLongLong(), 400000000LL + 3061152000LL);
        EXPECT_EQ(first["caption"], "");
        EXPECT_EQ(first["isVideo"], false);
        EXPECT_TRUE(std::isinf(first["latitude"].toDouble()) && first["latitude"].toDouble() > 0);
        EXPECT_TRUE(std::isinf(first["longitude"].toDouble()));

        const QVariantMap library = album(list, "My Pictures");
        EXPECT_EQ(library["uuid"], GRVCreatePhotoSyncPlist::PhotoLibraryAlbumUUID);
        EXPECT_EQ(library["subclass"].toInt(), 5);
        // The reverse of the asset entries above: the album keeps an order of its own, which must
        // not be replaced by that of the list.
        EXPECT_EQ(library["assetUUIDs"].toStringList(), QStringList({kAsset2, kAsset1}));
        const QVariantMap trip = album(list, "Trip");
        EXPECT_EQ(trip["uuid"], kTripUUID);
        EXPECT_EQ(trip["subclass"].toInt(), 1);
        EXPECT_EQ(trip["assetUUIDs"].toStringList(), QStringList{kAsset1});
        EXPECT_TRUE(album(list, "Own album").isEmpty());
        EXPECT_EQ(builder.dateArray(), QStringList({QString::number(400000000LL + 3061152000LL),
                                                    QString::number(400000100LL + 3061152000LL)}));
    }
}

TEST(GRVCreatePhotoSyncPlist, DeletionsAreLeftOut)
{
    {
        SCOPED_TRACE("photo in an album");
        Device d;
        // The flags say what the ids mean: here 1 is a photo row, while in the next block 2 is an
        // album row with the flags swapped.
        GRVCreatePhotoSyncPlist builder(d.device, {1}, true, false);
        const QVariantMap list = parsedList(builder.createPhotoSyncPlistFile());
        EXPECT_EQ(assetUUIDs(list), QStringList{kAsset2});
        const QVariantMap trip = album(list, "Trip");
        ASSERT_FALSE(trip.isEmpty());
        // An album emptied by the deletion stays in the list, but without an assetUUIDs key rather
        // than with an empty array.
        EXPECT_FALSE(trip.contains("assetUUIDs"));
    }
    {
        SCOPED_TRACE("album");
        Device d;
        GRVCreatePhotoSyncPlist builder(d.device, {2}, false, true);
        const QVariantMap list = parsedList(builder.createPhotoSyncPlistFile());
        EXPECT_EQ(assetUUIDs(list), QStringList{kAsset2});
        EXPECT_TRUE(album(list, "Trip").isEmpty());
        // Deleting the album takes its photo along: the first asset is gone from the library album
        // too.
        EXPECT_EQ(album(list, "My Pictures")["assetUUIDs"].toStringList(), QStringList{kAsset2});
    }
}

TEST(GRVCreatePhotoSyncPlist, LibraryUUIDFromTheDeviceFileWhenPresent)
{
    Device d;
    QDir().mkpath(d.root.filePath("Photos/Sync"));
    ASSERT_TRUE(PropertyList::writeFile(d.root.filePath("Photos/Sync/CurrentLibraryUUID.plist"),
                                        QVariantMap{{"libraryUUID", "FROM-DEVICE"}}));
    GRVCreatePhotoSyncPlist builder(d.device);
    EXPECT_EQ(parsedList(builder.createPhotoSyncPlistFile())["libraryUUID"], "FROM-DEVICE");
}

TEST(GRVCreatePhotoSyncPlist, NoListWithoutDatabaseOrSyncedAlbum)
{
    {
        Device d("9.3", false);
        GRVCreatePhotoSyncPlist builder(d.device);
        EXPECT_FALSE(builder.isOpen());
        EXPECT_FALSE(builder.createPhotoSyncPlistFile());
    }
    {
        Device d;
        SqliteDatabase db;
        ASSERT_TRUE(db.open(d.root.filePath("PhotoData/Photos.sqlite"), SqliteDatabase::Mode::ReadWrite));
        ASSERT_TRUE(db.exec("DELETE FROM ZGENERICALBUM WHERE ZKIND IN (1550, 1552)"));
        // Closed before the builder copies the file, so that the copy has the change.
        db.close();
        GRVCreatePhotoSyncPlist builder(d.device);
        EXPECT_FALSE(builder.createPhotoSyncPlistFile());
        EXPECT_FALSE(QFile::exists(d.session.filePath("PhotoLibrary.plist")));
    }
}

TEST(GRVCreatePhotoSyncPlist, FreshCopyDropsStaleCompanions)
{
    Device d;
    // SQLite takes a -wal file by its name as belonging to the database beside it, so an old one
    // must not stay next to the new copy.
    for (const char *name : {"Photos.sqlite", "Photos.sqlite-wal", "Photos.sqlite-shm"}) {
        QFile f(d.session.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("stale");
    }
    GRVCreatePhotoSyncPlist builder(d.device);
    EXPECT_TRUE(builder.isOpen());
    EXPECT_EQ(builder.sqlPath(), d.session.filePath("Photos.sqlite"));
    EXPECT_FALSE(QFile::exists(d.session.filePath("Photos.sqlite-wal")));
    EXPECT_FALSE(QFile::exists(d.session.filePath("Photos.sqlite-shm")));
    // The two albums can only come from the device's database, since the old file held just the
    // text "stale".
    EXPECT_EQ(builder.queryAlbumData().size(), 2);
}

TEST(GRVCreatePhotoSyncPlist, JoinTablePerVersion)
{
    // The number in the table name does not follow the version, with 17 for 8.4, 16 for 9.0 and 15
    // for 9.2, so it has to be looked up. An empty name means that no join table is known.
    const struct {
        const char *version;
        const char *table;
    } cases[] = {{"5.1.1", "Z_6ASSETS"}, {"6.1", "Z_8ASSETS"}, {"7.1.2", "Z_11ASSETS"}, {"8.0", "Z_16ASSETS"},
                 {"8.3", "Z_17ASSETS"}, {"8.4", "Z_17ASSETS"}, {"9.0", "Z_16ASSETS"}, {"9.1", "Z_16ASSETS"},
                 {"9.2", "Z_15ASSETS"}, {"9.3.5", "Z_15ASSETS"}, {"4.3", ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        const auto join = GRVCreatePhotoSyncPlist::joinTableForVersion(c.version);
        EXPECT_EQ(join ? join->table : QString(), QString(c.table));
    }
}

TEST(GRVCreatePhotoSyncPlist, UUIDIncrementCarriesThroughAllBytes)
{
    // The UUID is counted up as one 16-byte number. From 01FF the last byte turns to 00 and the
    // carry makes the one before it 02; in the fourth case the carry runs through twelve FF bytes
    // into the first group. The short last text is only 4 bytes and is filled with zeros on the
    // left, so its 66 ends up as 67 in the last byte.
    const struct {
        const char *from;
        const char *to;
    } cases[] = {
        {"10000000-0000-0000-0000-000000000101", "10000000-0000-0000-0000-000000000102"},
        {"10000000-0000-0000-0000-0000000001FF", "10000000-0000-0000-0000-000000000200"},
        {"10000000-0000-0000-0000-00000000FFFF", "10000000-0000-0000-0000-000000010000"},
        {"10000000-FFFF-FFFF-FFFF-FFFFFFFFFFFF", "10000001-0000-0000-0000-000000000000"},
        {"00000066", "00000000-0000-0000-0000-000000000067"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(GRVCreatePhotoSyncPlist::getMaxUUIDAdd1(GRVCreatePhotoSyncPlist::uuidTextToBytes(c.from)), QString(c.to));
    }
}

TEST(GRVCreatePhotoSyncPlist, NewUUIDsNeverCollide)
{
    {
        SCOPED_TRACE("no synced asset");
        Device d;
        SqliteDatabase db;
        ASSERT_TRUE(db.open(d.root.filePath("PhotoData/Photos.sqlite"), SqliteDatabase::Mode::ReadWrite));
        // With every photo moved to this folder none counts as synced, so there is no highest UUID
        // to go on from. The count then starts at a fixed base, 66 in the last byte, and 67 is the
        // first new one.
        ASSERT_TRUE(db.exec("UPDATE ZGENERICASSET SET ZDIRECTORY = 'DCIM/100APPLE'"));
        db.close();
        GRVCreatePhotoSyncPlist builder(d.device);
        EXPECT_EQ(GRVCreatePhotoSyncPlist::getMaxUUIDAdd1(builder.getMaxZ_PKUUID()), "00000000-0000-0000-0000-000000000067");
    }
    for (const char *version : {"7.1.2", "9.3"}) {
        SCOPED_TRACE(version);
        Device d(version);
        GRVCreatePhotoSyncPlist builder(d.device);
        const QString firstNew = GRVCreatePhotoSyncPlist::getMaxUUIDAdd1(builder.getMaxZ_PKUUID());
        EXPECT_EQ(firstNew, "10000000-0000-0000-0000-000000000103");
        // The UUID ending in 103 is given out but not yet in the database, so it has to be passed
        // along as taken; the album then gets 104.
        const QString albumUUID = builder.createNullAlbumInfo("New", {firstNew})["uuid"].toString();
        EXPECT_FALSE(albumUUID == kAsset1 || albumUUID == kAsset2 || albumUUID == firstNew);
        EXPECT_EQ(albumUUID, "10000000-0000-0000-0000-000000000104");
        const QVariantMap entry = builder.createNullAlbumInfo("New");
        EXPECT_EQ(entry["itemType"], "Album");
        EXPECT_EQ(entry["subclass"].toInt(), 1);
        EXPECT_EQ(entry["albumName"], "New");
    }
}

namespace {

TEST(GRVCreatePhotoSyncPlist, TimesNoCalendarHoldsGiveNoListRatherThanAWrongOne)
{
    // The first two do not fit a 64-bit integer at all. The third does, as 9223372036854700000,
    // but adding the shift of 3061152000 passes the limit of 9223372036854775807.
    for (const char *value : {"1e300", "-1e300", "9.2233720368547e18", "9223372036854775807"}) {
        SCOPED_TRACE(value);
        Device d("9.3");
        SqliteDatabase db;
        ASSERT_TRUE(db.open(d.root.path() + "/PhotoData/Photos.sqlite", SqliteDatabase::Mode::ReadWrite));
        ASSERT_TRUE(db.exec(QStringLiteral("UPDATE ZGENERICASSET SET ZMODIFICATIONDATE = %1 WHERE Z_PK = 1").arg(value)));
        db.close();
        GRVCreatePhotoSyncPlist builder(d.device);
        // Only one of the two photos has the bad date, and still the whole list is refused, not
        // just that entry.
        EXPECT_FALSE(builder.getPlistDictionary().has_value());
    }
}

} // namespace
