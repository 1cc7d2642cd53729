/*
 * Builds the list of photos and albums a device should hold after a sync, from a copy of its photo
 * database, and saves it as a binary property list. The constructor copies and opens the database,
 * and the deleting variant also collects the keys to leave out. createPhotoSyncPlistFile then
 * takes the library UUID, gathers asset entries album by album, adds the photos outside those
 * albums, appends the album entries and writes the file. The queries share the open database, the
 * device version that decides column formats, and a damage flag that discards the whole list. A
 * separate part works out an unused UUID for a new album.
 */
#include "GRVCreatePhotoSyncPlist.h"

#include "GRVPhotoQueries.h"

#include "GRVSyncDevice.h"
#include "PhotoTransModelLog.h"
#include "MyHelper.h"
#include "PropertyList.h"
#include "SqliteStatement.h"
#include "StringTable.h"

#include <QDir>
#include <QFile>
#include <QVersionNumber>

#include <cmath>
#include <limits>

namespace {

// 97 years with 25 leap days: 35,430 days of 86,400 seconds each.
constexpr qint64 kSeconds1904To2001 = 3061152000LL;
const QString kLibraryUUIDPlist = QStringLiteral("/Photos/Sync/CurrentLibraryUUID.plist");

QString uuidFromHex(const QString &hex)
{
    // A hex text that yields no UUID becomes an empty string, so callers get no separate error.
    return MyHelper::createPhotoUUID(hex).value_or(QString());
}

QByteArray padTo16(const QByteArray &bytes)
{
    // The bytes are a big-endian number: zeros go in front so the value stays the same, and a
    // longer run keeps its low 16 bytes. The single byte 0x66 becomes fifteen zeros followed by
    // 0x66.
    if (bytes.size() >= 16)
        return bytes.right(16);
    return QByteArray(16 - bytes.size(), '\0') + bytes;
}

} // namespace

GRVCreatePhotoSyncPlist::GRVCreatePhotoSyncPlist(std::shared_ptr<GRVSyncDevice> device)
    : device_(std::move(device))
{
    // Without a device the database is not opened, and the queries below then return empty lists
    // or nothing.
    if (!device_)
        return;
    // Version and folder come before the copy: the copy goes into the folder, and the version
    // later picks the join table and the UUID format.
    productVersion_ = device_->productVersion();
    folder_ = device_->sessionFolder();
    if (copySqliteToSession() && QFile::exists(sqlPath_)) {
        if (!db_.open(sqlPath_, SqliteDatabase::Mode::ReadWrite))
            qCWarning(lcPhotoModel).noquote() << "opening the photo database copy failed:" << db_.lastError();
    }
}

GRVCreatePhotoSyncPlist::GRVCreatePhotoSyncPlist(std::shared_ptr<GRVSyncDevice> device, const QList<qint64> &deleteKeys,
                                                 bool isDeletePhoto, bool isDeleteAlbum)
    : GRVCreatePhotoSyncPlist(std::move(device))
{
    // The delegated constructor has already opened the database, which getDeleteDicOrArray needs
    // to look up album photos. It also reads both flags, so they are set before the call.
    isDelete_ = isDeletePhoto;
    isDeleteAlbum_ = isDeleteAlbum;
    getDeleteDicOrArray(deleteKeys);
}

GRVCreatePhotoSyncPlist::~GRVCreatePhotoSyncPlist()
{
    closeDataBase();
}

void GRVCreatePhotoSyncPlist::closeDataBase()
{
    db_.close();
}

bool GRVCreatePhotoSyncPlist::atLeast(const QString &version) const
{
    // Compared number by number, so "10.2" counts as later than "8", which a text comparison would
    // turn round. An empty version is below them all and takes the older formats.
    return QVersionNumber::fromString(productVersion_) >= QVersionNumber::fromString(version);
}

bool GRVCreatePhotoSyncPlist::copySqliteToSession()
{
    // This failure fills copy_ by hand because GRVLibraryCopy has not run yet; notWhole later
    // reports the reason from there.
    if (folder_.isEmpty() || !QDir().mkpath(folder_)) {
        qCWarning(lcPhotoModel).noquote() << "no session folder for the photo database copy:" << folder_;
        copy_ = {GRVLibraryCopy::Outcome::Failed, QStringLiteral("no session folder for the photo database copy")};
        return false;
    }
    sqlPath_ = folder_ + QStringLiteral("/Photos.sqlite");
    copy_ = GRVLibraryCopy::copy(*device_, sqlPath_);
    if (!copy_.whole())
        qCWarning(lcPhotoModel).noquote() << "no copy of the photo database:" << copy_.error;
    return copy_.whole();
}

std::optional<QString> GRVCreatePhotoSyncPlist::notWhole() const
{
    // No text means the database can be queried. A good copy that would not open is told apart
    // from a failed copy, whose own error is passed on, with a general text when it has none.
    if (copy_.whole() && db_.isOpen())
        return std::nullopt;
    if (copy_.whole())
        return QStringLiteral("the copy of the device's photo database could not be opened");
    return copy_.error.isEmpty() ? QStringLiteral("the device's photo database was not copied") : copy_.error;
}

std::optional<QHash<QString, GRVSyncPhotoData>> GRVCreatePhotoSyncPlist::syncedPhotos()
{
    if (!db_.isOpen())
        return std::nullopt;
    SqliteStatement *s = db_.prepare(QStringLiteral("SELECT Z_PK,ZUUID,ZFILENAME FROM ZGENERICASSET WHERE ZSAVEDASSETTYPE=256"));
    if (!s) {
        qCWarning(lcPhotoModel).noquote() << "synced photo query failed:" << db_.lastError();
        return std::nullopt;
    }
    QHash<QString, GRVSyncPhotoData> photos;
    while (s->step()) {
        GRVSyncPhotoData p;
        p.photoZpk = s->int32(QStringLiteral("Z_PK"));
        p.photoUUID = uuidText(s, QStringLiteral("ZUUID"));
        p.photoName = s->text(QStringLiteral("ZFILENAME"));
        // The comparable form is the key so it can be matched against a list's "uuid" texts
        // whatever their hyphens and case. Rows with the same key keep only the last one read.
        photos.insert(comparableUUID(p.photoUUID), p);
    }
    // The loop ends both after the last row and on an error. A partial result is turned into
    // nothing, since missing photos would otherwise look as if they were not on the device.
    const bool complete = !s->failed();
    s->reset();
    if (!complete)
        return std::nullopt;
    return photos;
}

std::optional<QStringList> GRVCreatePhotoSyncPlist::unlistedSyncedPhotos(const QVariantMap &dictionary,
                                                                         const QSet<qint64> &chosen)
{
    // Finds synced photos in the database that the list does not mention and the caller did not
    // choose. An empty result means none are missing; no result means the database could not be
    // read, and the two must not be mixed up.
    const std::optional<QHash<QString, GRVSyncPhotoData>> synced = syncedPhotos();
    if (!synced)
        return std::nullopt;
    QSet<QString> listed;
    for (const QVariant &u : dictionary.value(QStringLiteral("updates")).toList()) {
        const QVariantMap e = u.toMap();
        // The updates also hold "Album" entries with UUIDs of their own; only assets count as
        // listed photos.
        if (e.value(QStringLiteral("itemType")) == QLatin1String("Asset"))
            listed.insert(comparableUUID(e.value(QStringLiteral("uuid")).toString()));
    }
    QStringList missing;
    for (auto it = synced->cbegin(); it != synced->cend(); ++it)
        if (!listed.contains(it.key()) && !chosen.contains(it->photoZpk))
            missing << (it->photoName.isEmpty() ? it->photoUUID : it->photoName);
    // Hash order can change between runs; sorting gives the same names in the same order.
    missing.sort();
    return missing;
}

QString GRVCreatePhotoSyncPlist::comparableUUID(QString uuid)
{
    // "ab12-cd" becomes "AB12CD". Both sides of a comparison have to go through here.
    return uuid.remove(QLatin1Char('-')).toUpper();
}

std::optional<GRVCreatePhotoSyncPlist::JoinTable> GRVCreatePhotoSyncPlist::joinTableForVersion(const QString &version)
{
    // The sync list reads albums through the same join table as the photo lists, so an album
    // holds the same photos in both.
    const GRVPhotoQueries::Branch branch = GRVPhotoQueries::branchForVersion(version);
    // Without a join table queryPhotoKeyData finds no photos in albums, and queryPhotoLibraryInfo
    // leaves out its album condition.
    if (branch == GRVPhotoQueries::Branch::Unsupported || branch == GRVPhotoQueries::Branch::iOS4)
        return std::nullopt;
    const GRVPhotoQueries::JoinTable join = GRVPhotoQueries::joinTable(branch);
    return JoinTable{join.table, join.albumColumn, join.assetColumn};
}

QString GRVCreatePhotoSyncPlist::uuidText(const SqliteStatement *s, const QString &column) const
{
    // From version 8 the column is read as text and put in upper case; before that it is a blob,
    // turned into hex and then into UUID form. Reading it directly elsewhere would give a
    // different form on one of the two.
    if (atLeast(QStringLiteral("8")))
        return s->text(column).toUpper();
    return uuidFromHex(MyHelper::NSDatatoNSString(s->blob(column)));
}

void GRVCreatePhotoSyncPlist::getDeleteDicOrArray(const QList<qint64> &keys)
{
    if (keys.isEmpty())
        return;
    if (isDelete_)
        removePhotos_ = QSet<qint64>(keys.begin(), keys.end());
    // The flags decide whether the keys mean photos or albums. For albums the photos inside are
    // collected now: once the album is left out, the library query no longer sees them as filed
    // and would bring them back as loose photos.
    if (isDeleteAlbum_) {
        removeAlbumKeys_ = QSet<qint64>(keys.begin(), keys.end());
        for (const qint64 album : keys)
            for (const GRVSyncPhotoData &p : queryPhotoKeyData(album))
                removeAlbumPhotoKeys_.insert(p.photoZpk);
    }
}

std::optional<QString> GRVCreatePhotoSyncPlist::getPhotoLibraryUUID()
{
    const std::optional<bool> listed = device_ ? GRVLibraryCopy::whetherThere(*device_, kLibraryUUIDPlist) : std::nullopt;
    if (!listed) {
        // Without an answer the library's own UUID is not known: the database's may be another.
        qCWarning(lcPhotoModel) << "the device did not answer about" << kLibraryUUIDPlist;
        return std::nullopt;
    }
    // Once the device has this file, it alone decides: a failed copy or a missing "libraryUUID"
    // gives nothing and does not fall back to the database, whose UUID may differ.
    if (*listed) {
        const QString local = folder_ + QStringLiteral("/CurrentLibraryUUID.plist");
        QFile::remove(local);
        QString error;
        if (!device_->copyFileToHost(kLibraryUUIDPlist, local, &error)) {
            qCWarning(lcPhotoModel).noquote() << "copying CurrentLibraryUUID.plist failed:" << error;
            return std::nullopt;
        }
        const std::optional<QVariant> plist = PropertyList::readFile(local, &error);
        const QString uuid = plist ? plist->toMap().value(QStringLiteral("libraryUUID")).toString() : QString();
        if (uuid.isEmpty())
            return std::nullopt;
        return uuid;
    }
    // Reached only when the device answered that the file is not there.
    if (!db_.isOpen())
        return std::nullopt;
    SqliteStatement *s = db_.prepare(QStringLiteral("select Z_UUID from Z_METADATA"));
    if (!s)
        return std::nullopt;
    QString uuid;
    while (s->step())
        uuid = s->text(QStringLiteral("Z_UUID"));
    s->reset();
    if (uuid.isEmpty())
        return std::nullopt;
    return uuid;
}

QList<GRVSyncPhotoData> GRVCreatePhotoSyncPlist::queryAlbumData()
{
    QList<GRVSyncPhotoData> albums;
    if (!db_.isOpen())
        return albums;
    // Only synced albums (1550) and the synced photo library (1552) belong in the sync list;
    // albums made on the device are not read. An empty result can also mean a closed database or a
    // failed query.
    SqliteStatement *s = db_.prepare(QStringLiteral("select Z_PK,ZTITLE,ZKIND,ZUUID from ZGENERICALBUM where ZKIND = 1550 or ZKIND =1552"));
    if (!s) {
        qCWarning(lcPhotoModel).noquote() << "album query failed:" << db_.lastError();
        return albums;
    }
    while (s->step()) {
        GRVSyncPhotoData a;
        a.albumZpk = s->int32(QStringLiteral("Z_PK"));
        a.albumKind = s->int32(QStringLiteral("ZKIND"));
        // The library's title comes from the string table, not from its row. This name does not
        // reach the sync list, where createAlbumDicrionary writes a fixed one.
        a.albumName = a.albumKind == 1552 ? StringTable::localizedString(QStringLiteral("Show_PhotoLibrary_Btn"))
                                          : s->text(QStringLiteral("ZTITLE"));
        a.albumUUID = uuidText(s, QStringLiteral("ZUUID"));
        albums.append(a);
    }
    s->reset();
    return albums;
}

QList<GRVSyncPhotoData> GRVCreatePhotoSyncPlist::queryPhotoKeyData(qint64 albumKey)
{
    QList<GRVSyncPhotoData> keys;
    const std::optional<JoinTable> join = joinTableForVersion(productVersion_);
    if (!join || !db_.isOpen())
        return keys;
    // Table and column names cannot be bound as parameters, so they are put into the text from the
    // fixed join table; the album key is bound. All columns are selected because ZFILENAME may not
    // exist in this table, and naming it would make the query fail.
    SqliteStatement *s = db_.prepare(QStringLiteral("SELECT * FROM %1 WHERE %2 = :album").arg(join->table, join->albumColumn));
    if (!s) {
        qCWarning(lcPhotoModel).noquote() << "album photo query failed:" << db_.lastError();
        return keys;
    }
    s->bind(QStringLiteral(":album"), albumKey);
    while (s->step()) {
        GRVSyncPhotoData p;
        p.photoZpk = s->int32(join->assetColumn);
        if (s->hasColumn(QStringLiteral("ZFILENAME")))
            p.photoName = s->text(QStringLiteral("ZFILENAME"));
        keys.append(p);
    }
    s->reset();
    return keys;
}

qint64 GRVCreatePhotoSyncPlist::syncDate(const SqliteStatement &row, const QString &column)
{
    // Seconds since 2001 in the database, since 1904 in the sync list. A time no calendar
    // holds marks the database as damaged: the list is then not written at all.
    const std::optional<qint64> seconds = MyHelper::wholeNumber(row.real(column));
    qint64 since1904 = 0;
    // A database time of 0 becomes 3061152000. When the value has no whole number or the sum
    // overflows, damaged_ stays set until getPlistDictionary clears it for its next run, and that
    // method then drops the whole list, this 0 included.
    if (!seconds || __builtin_add_overflow(*seconds, kSeconds1904To2001, &since1904)) {
        qCWarning(lcPhotoModel).noquote() << "photo database time out of range in" << column << ":" << row.real(column);
        damaged_ = true;
        return 0;
    }
    return since1904;
}

QList<GRVSyncPhotoData> GRVCreatePhotoSyncPlist::queryPhotoInfo(const QList<GRVSyncPhotoData> &keys)
{
    QList<GRVSyncPhotoData> details;
    if (!db_.isOpen())
        return details;
    // The WHERE condition on B.ZASSET makes the outer join act as an inner one: an asset without a
    // row of additional attributes returns nothing, so the details can be fewer than the keys.
    SqliteStatement *s = db_.prepare(QStringLiteral(
        "SELECT ZUUID,ZMODIFICATIONDATE,ZFILENAME,ZORIGINALFILENAME,ZDATECREATED FROM ZGENERICASSET A LEFT OUTER JOIN "
        "ZADDITIONALASSETATTRIBUTES B WHERE A.Z_PK=B.ZASSET AND A.Z_PK=:asset"));
    if (!s) {
        qCWarning(lcPhotoModel).noquote() << "photo detail query failed:" << db_.lastError();
        return details;
    }
    for (const GRVSyncPhotoData &key : keys) {
        // One prepared statement serves all keys. SQLite refuses to bind to a statement that has
        // been stepped and not reset, so the reset at the end of each round is required.
        s->bind(QStringLiteral(":asset"), qint64(key.photoZpk));
        while (s->step()) {
            GRVSyncPhotoData p;
            p.photoZpk = key.photoZpk;
            p.photoDate = syncDate(*s, QStringLiteral("ZMODIFICATIONDATE"));
            p.photoCreateDate = syncDate(*s, QStringLiteral("ZDATECREATED"));
            p.photoUUID = uuidText(s, QStringLiteral("ZUUID"));
            p.photoName = s->text(QStringLiteral("ZORIGINALFILENAME"));
            details.append(p);
        }
        s->reset();
    }
    return details;
}

QList<GRVSyncPhotoData> GRVCreatePhotoSyncPlist::queryPhotoLibraryInfo(const QList<GRVSyncPhotoData> &albums)
{
    QList<GRVSyncPhotoData> photos;
    if (!db_.isOpen())
        return photos;
    QString sql = QStringLiteral(
        "SELECT A.Z_PK,ZUUID,ZMODIFICATIONDATE,ZFILENAME,ZORIGINALFILENAME,ZDATECREATED FROM ZGENERICASSET A LEFT OUTER "
        "JOIN ZADDITIONALASSETATTRIBUTES B WHERE A.Z_PK=B.ZASSET AND ZSAVEDASSETTYPE=256");
    const std::optional<JoinTable> join = joinTableForVersion(productVersion_);
    // Leaves out photos already filed in the given albums, so they are not fetched twice. For
    // albums 12 and 15 the inner condition reads "column=12 OR column=15". With no album it would
    // be empty and the SQL invalid, so the whole addition is skipped, the thumbnail condition with
    // it.
    if (!albums.isEmpty() && join) {
        QStringList terms;
        for (const GRVSyncPhotoData &a : albums)
            terms << QStringLiteral("%1=%2").arg(join->albumColumn).arg(qint64(a.albumZpk));   // integers only
        sql += QStringLiteral(" AND A.Z_PK NOT IN (SELECT %1 FROM %2 WHERE %3) AND ZTHUMBNAILINDEX>=0")
                   .arg(join->assetColumn, join->table, terms.join(QStringLiteral(" OR ")));
    }
    qCDebug(lcPhotoModel).noquote() << "string:" << sql;
    SqliteStatement *s = db_.prepare(sql);
    if (!s) {
        qCWarning(lcPhotoModel).noquote() << "library photo query failed:" << db_.lastError();
        return photos;
    }
    while (s->step()) {
        GRVSyncPhotoData p;
        p.photoZpk = s->int32(QStringLiteral("Z_PK"));
        p.photoDate = syncDate(*s, QStringLiteral("ZMODIFICATIONDATE"));
        p.photoCreateDate = syncDate(*s, QStringLiteral("ZDATECREATED"));
        p.photoUUID = uuidText(s, QStringLiteral("ZUUID"));
        p.photoName = s->text(QStringLiteral("ZORIGINALFILENAME"));
        photos.append(p);
    }
    s->reset();
    return photos;
}

QVariantList GRVCreatePhotoSyncPlist::createPhotoPlistDict(const QList<GRVSyncPhotoData> &records)
{
    QVariantList entries;
    for (const GRVSyncPhotoData &p : records) {
        // Caption, video flag and location are the same for each entry and are not read from the
        // database; only the date and the UUID come from the record. Each date is also appended to
        // dateArray_, in the order of the entries.
        entries.append(QVariantMap{{QStringLiteral("itemType"), QStringLiteral("Asset")},
                                   {QStringLiteral("caption"), QString()},
                                   {QStringLiteral("modificationDate"), qlonglong(p.photoDate)},
                                   {QStringLiteral("isVideo"), false},
                                   {QStringLiteral("latitude"), std::numeric_limits<double>::infinity()},
                                   {QStringLiteral("longitude"), std::numeric_limits<double>::infinity()},
                                   {QStringLiteral("uuid"), p.photoUUID}});
        dateArray_.append(QString::number(p.photoDate));
    }
    return entries;
}

QVariantList GRVCreatePhotoSyncPlist::getPhotoPlistData()
{
    QVariantList updates;
    if (!db_.isOpen())
        return updates;
    qCInfo(lcPhotoModel) << "Query Sync AlbumData";
    QList<GRVSyncPhotoData> albums = queryAlbumData();
    // Without a synced album or library row there is no list at all, even if synced photos exist;
    // getPlistDictionary treats the empty result as a failure.
    if (albums.isEmpty())
        return updates;
    qCInfo(lcPhotoModel) << "Query PhotoDataBase Album";
    QList<GRVSyncPhotoData> userAlbums;
    // The library row is kept out because its photos are found by exclusion below. Albums to be
    // deleted are left out too, so their photos are neither listed through them nor counted as
    // filed.
    for (const GRVSyncPhotoData &a : std::as_const(albums))
        if (a.albumKind != 1552 && !(isDeleteAlbum_ && removeAlbumKeys_.contains(a.albumZpk)))
            userAlbums.append(a);

    // Keeps each album's photo details under its Z_PK, so the album entries at the end name the
    // same photos as the asset entries without a second query.
    QHash<qint64, QList<GRVSyncPhotoData>> filed;
    for (const GRVSyncPhotoData &album : std::as_const(userAlbums)) {
        QList<GRVSyncPhotoData> keys = queryPhotoKeyData(album.albumZpk);
        if (keys.isEmpty())
            continue;
        // An album that loses all its photos here is still filed, with an empty list, and still
        // gets its album entry. A photo in two kept albums gets an asset entry from each.
        if (isDelete_ && !removePhotos_.isEmpty())
            keys.removeIf([this](const GRVSyncPhotoData &p) { return removePhotos_.contains(p.photoZpk); });
        const QList<GRVSyncPhotoData> details = queryPhotoInfo(keys);
        filed.insert(album.albumZpk, details);
        updates += createPhotoPlistDict(details);
    }

    qCInfo(lcPhotoModel) << "Query PhotoDataBase PhotoLibrary";
    QList<GRVSyncPhotoData> library = queryPhotoLibraryInfo(userAlbums);
    if (isDelete_ && !removePhotos_.isEmpty())
        library.removeIf([this](const GRVSyncPhotoData &p) { return removePhotos_.contains(p.photoZpk); });
    else if (isDeleteAlbum_)
        library.removeIf([this](const GRVSyncPhotoData &p) { return removeAlbumPhotoKeys_.contains(p.photoZpk); });
    updates += createPhotoPlistDict(library);

    // Without this the deleted albums would still get an entry, only without photos, and so remain
    // in the list.
    if (isDeleteAlbum_)
        albums.removeIf([this](const GRVSyncPhotoData &a) { return removeAlbumKeys_.contains(a.albumZpk); });
    qCInfo(lcPhotoModel) << "Create Album Dictionary";
    updates += createAlbumDicrionary(albums, filed, library);
    return updates;
}

QVariantList GRVCreatePhotoSyncPlist::createAlbumDicrionary(const QList<GRVSyncPhotoData> &albums,
                                                           const QHash<qint64, QList<GRVSyncPhotoData>> &filed,
                                                           const QList<GRVSyncPhotoData> &library)
{
    QVariantList entries;
    for (const GRVSyncPhotoData &album : albums) {
        if (album.albumKind == 2)
            continue;
        QVariantMap entry{{QStringLiteral("itemType"), QStringLiteral("Album")}};
        QList<GRVSyncPhotoData> photos;
        // The library entry names the loose photos and those of the other albums: 2 loose photos
        // and albums of 3 and 1 give 6 UUIDs, with a repeat for a photo filed twice. It uses a
        // fixed name and UUID instead of those in its row.
        if (album.albumKind == 1552) {
            entry.insert(QStringLiteral("albumName"), PhotoLibraryAlbumName);
            entry.insert(QStringLiteral("uuid"), PhotoLibraryAlbumUUID);
            entry.insert(QStringLiteral("subclass"), 5);
            photos = library;
            for (const GRVSyncPhotoData &other : albums)
                if (other.albumKind != 1552)
                    photos += filed.value(other.albumZpk);
        } else {
            entry.insert(QStringLiteral("albumName"), album.albumName);
            entry.insert(QStringLiteral("uuid"), album.albumUUID);
            entry.insert(QStringLiteral("subclass"), 1);
            photos = filed.value(album.albumZpk);
        }
        // An album without photos has no "assetUUIDs" key, rather than an empty list.
        if (!photos.isEmpty()) {
            QVariantList uuids;
            for (const GRVSyncPhotoData &p : std::as_const(photos))
                uuids.append(p.photoUUID);
            entry.insert(QStringLiteral("assetUUIDs"), uuids);
        }
        entries.append(entry);
    }
    return entries;
}

std::optional<QVariantMap> GRVCreatePhotoSyncPlist::getPlistDictionary()
{
    const std::optional<QString> libraryUUID = getPhotoLibraryUUID();
    if (!libraryUUID) {
        qCWarning(lcPhotoModel) << "libraryUUID is nil";
        return std::nullopt;
    }
    qCInfo(lcPhotoModel).noquote() << "Library UUID:" << *libraryUUID;
    // Cleared before the queries, so that a bad time met in an earlier run does not block this
    // one; syncDate only ever sets it.
    damaged_ = false;
    const QVariantList updates = getPhotoPlistData();
    // Tested apart from the empty check below: after a bad time the updates are usually not empty
    // and would pass it.
    if (damaged_) {
        qCWarning(lcPhotoModel) << "the photo database is damaged (a time out of range): no sync list";
        return std::nullopt;
    }
    if (updates.isEmpty()) {
        qCWarning(lcPhotoModel) << "updatesData is nil";
        return std::nullopt;
    }
    return QVariantMap{{QStringLiteral("libraryKind"), QStringLiteral("Folder")},
                       {QStringLiteral("libraryUUID"), *libraryUUID},
                       {QStringLiteral("updates"), updates}};
}

std::optional<QString> GRVCreatePhotoSyncPlist::savePlistToPath(const std::optional<QVariantMap> &dictionary)
{
    const QString path = folder_ + QLatin1Char('/') + PlistFileName;
    // The old file goes before the dictionary is checked, so a failed build cannot leave an
    // earlier list behind to be taken for the new one.
    if (QFile::exists(path))
        QFile::remove(path);
    if (!dictionary) {
        qCWarning(lcPhotoModel) << "plist file is nil";
        return std::nullopt;
    }
    QString error;
    if (!PropertyList::writeFile(path, *dictionary, PropertyList::Format::Binary, &error)) {
        qCWarning(lcPhotoModel).noquote() << "NSPropertyListSerialization error:" << error;
        return std::nullopt;
    }
    return path;
}

std::optional<QString> GRVCreatePhotoSyncPlist::createPhotoSyncPlistFile()
{
    return savePlistToPath(getPlistDictionary());
}

QByteArray GRVCreatePhotoSyncPlist::getMaxZ_PKUUID()
{
    QByteArray bytes;
    if (db_.isOpen()) {
        // Without grouping, max() returns one row even when no asset matches, holding NULL. That
        // is why the bytes are tested for emptiness below, not the row; the search then starts
        // from 102.
        SqliteStatement *s = db_.prepare(QStringLiteral(
            "select max(ZUUID) ZUUID from ZGENERICASSET where Z_PK in (select z_pk from ZGENERICASSET where ZDIRECTORY "
            "like '%Sync%')"));
        if (s) {
            if (s->step()) {
                if (atLeast(QStringLiteral("8")))
                    bytes = MyHelper::My16NSStringToNSData(s->text(QStringLiteral("ZUUID")).remove(QLatin1Char('-')));
                else
                    bytes = s->blob(QStringLiteral("ZUUID"));
            }
            s->reset();
        }
    }
    if (bytes.isEmpty())
        bytes = MyHelper::intToBytes(102);
    return padTo16(bytes);
}

QByteArray GRVCreatePhotoSyncPlist::incrementUUIDBytes(const QByteArray &bytes)
{
    QByteArray out = padTo16(bytes);
    // A full 128-bit increment: the carry runs through every byte.
    for (int i = out.size() - 1; i >= 0; --i) {
        // Adding 1 to 0xFF wraps to 0, which carries into the byte before it; a byte that is not 0
        // afterwards ends the carry. An ending of 00 FF becomes 01 00, and sixteen 0xFF bytes wrap
        // round to zero.
        const quint8 b = quint8(out[i]) + 1;
        out[i] = char(b);
        if (b != 0)
            break;
    }
    return out;
}

QByteArray GRVCreatePhotoSyncPlist::uuidTextToBytes(const QString &uuid)
{
    // Brings texts with and without hyphens to one 16-byte form, so they can be compared and
    // looked up as bytes.
    return padTo16(MyHelper::My16NSStringToNSData(QString(uuid).remove(QLatin1Char('-'))));
}

QString GRVCreatePhotoSyncPlist::uuidBytesToText(const QByteArray &bytes)
{
    // The way back from uuidTextToBytes; shorter input is padded in front first.
    return uuidFromHex(MyHelper::NSDatatoNSString(padTo16(bytes)));
}

QString GRVCreatePhotoSyncPlist::getMaxUUIDAdd1(const QByteArray &bytes)
{
    // Takes the next UUID without checking whether it is in use; createNullAlbumInfo does that
    // check.
    const QString hex = MyHelper::NSDatatoNSString(incrementUUIDBytes(bytes));
    qCDebug(lcPhotoModel).noquote() << "bit16 hexstr:" << hex;
    return uuidFromHex(hex);
}

QVariantMap GRVCreatePhotoSyncPlist::createNullAlbumInfo(const QString &title, const QStringList &takenUUIDs)
{
    QSet<QByteArray> used;
    QByteArray start = getMaxZ_PKUUID();
    // Callers pass the UUIDs already handed out in this run: they are not in the database copy
    // yet, so two new albums would otherwise get the same one.
    for (const QString &uuid : takenUUIDs) {
        const QByteArray b = uuidTextToBytes(uuid);
        used.insert(b);
        if (b > start)   // 16 bytes each: byte order is number order
            start = b;
    }
    // Album UUIDs only block a candidate and do not raise the start, unlike the taken ones above.
    for (const GRVSyncPhotoData &album : queryAlbumData())
        used.insert(uuidTextToBytes(album.albumUUID));
    QByteArray candidate = incrementUUIDBytes(start);
    // If the highest synced photo ends in 05, a taken UUID in 07 and an album in 08, the start is
    // 07, candidate 08 is in use, and 09 is chosen.
    while (used.contains(candidate))
        candidate = incrementUUIDBytes(candidate);
    // Has the same keys as an existing album's entry in createAlbumDicrionary, with subclass 1,
    // but no "assetUUIDs", as the album is still empty.
    return {{QStringLiteral("albumName"), title},
            {QStringLiteral("itemType"), QStringLiteral("Album")},
            {QStringLiteral("subclass"), 1},
            {QStringLiteral("uuid"), uuidFromHex(MyHelper::NSDatatoNSString(candidate))}};
}
