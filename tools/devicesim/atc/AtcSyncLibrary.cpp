/*
 * Reads and rewrites the photo database under a media folder so that it mirrors a sync list.
 * Queries go through a read-only connection opened per call, while changes open the database for
 * writing and run inside one transaction. The system version decides two things throughout: which
 * join table links albums to assets, and whether UUIDs are stored as text or as raw bytes. In
 * memory UUIDs are compared as upper-case text with dashes. Applying a list writes new picture
 * files before the commit and deletes old ones after it, so a failed sync leaves the old rows with
 * their files.
 */
#include "AtcSyncLibrary.h"

#include "LoggingCategory.h"
#include "SqliteDatabase.h"
#include "SqliteStatement.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QVersionNumber>

namespace {

// Seconds from the start of 1904, which the sync list counts from, to the start of 2001, which the
// database counts from.
constexpr qint64 kSeconds1904To2001 = 3061152000LL;
// A list entry with this UUID is skipped when albums are collected, so it is neither added nor
// renamed.
const QString kLibraryAlbumUUID = QStringLiteral("00000000-0000-0000-0000-000000000064");

struct JoinTable {
    QString table, albumColumn, assetColumn;
};

// The album-to-asset join table of each system version's photo database.
std::optional<JoinTable> joinTableFor(const QString &version)
{
    // Compared number by number, so "10.0" ranks above "9.2", which a text comparison would get
    // wrong. The order of the tests matters: "8.4.1" has to meet its prefix test before the
    // general test for 8. "8.2" and "9.1" end at Z_16ASSETS, "9.2" and "10.0" at Z_15ASSETS, and
    // "4.3" has no layout.
    const QVersionNumber v = QVersionNumber::fromString(version);
    if (version.startsWith(QLatin1String("5")))
        return JoinTable{"Z_6ASSETS", "Z_6ALBUMS", "Z_11ASSETS"};
    if (version.startsWith(QLatin1String("6")))
        return JoinTable{"Z_8ASSETS", "Z_8ALBUMS", "Z_14ASSETS"};
    if (version.startsWith(QLatin1String("7")))
        return JoinTable{"Z_11ASSETS", "Z_11ALBUMS", "Z_17ASSETS"};
    // 8.3 and 8.4 share one schema.
    if (version.startsWith(QLatin1String("8.3")) || version.startsWith(QLatin1String("8.4")))
        return JoinTable{"Z_17ASSETS", "Z_17ALBUMS", "Z_24ASSETS"};
    if (v >= QVersionNumber(9, 2))
        return JoinTable{"Z_15ASSETS", "Z_15ALBUMS", "Z_22ASSETS"};
    if (v >= QVersionNumber(8))
        return JoinTable{"Z_16ASSETS", "Z_16ALBUMS", "Z_23ASSETS"};
    return std::nullopt;
}

// Returns false so that a caller can report and leave in one statement; a null error pointer just
// drops the text.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

QString uuidFromBytes(const QByteArray &bytes)
{
    // Sixteen bytes give 32 hex digits, cut 8-4-4-4-12 by the dashes. A blob of another length
    // comes back as plain hex, which matches no well-formed UUID from a list.
    const QByteArray h = bytes.toHex().toUpper();
    if (h.size() != 32)
        return QString::fromLatin1(h);
    return QString::fromLatin1(h.left(8) + '-' + h.mid(8, 4) + '-' + h.mid(12, 4) + '-' + h.mid(16, 4) + '-' + h.mid(20));
}

QByteArray uuidToBytes(const QString &uuid)
{
    // The reverse for binding: 36 characters lose four dashes and become 16 bytes.
    return QByteArray::fromHex(uuid.toLatin1().replace('-', ""));
}

// Opens the library to change it; the album-to-asset join table of its layout, or none (error
// set) when the version has no known layout or the database does not open.
std::optional<JoinTable> openForChange(SqliteDatabase &db, const QString &version, const QString &path, QString *error)
{
    // Looked up before opening, so a version without a layout never touches the database.
    const std::optional<JoinTable> join = joinTableFor(version);
    if (!join) {
        fail(error, QStringLiteral("no photo database layout for version %1").arg(version));
        return std::nullopt;
    }
    if (!db.open(path, SqliteDatabase::Mode::ReadWrite)) {
        fail(error, db.lastError());
        return std::nullopt;
    }
    return join;
}

// Runs one changing statement with its named values.
bool execute(SqliteDatabase &db, const QString &sql, const QVariantMap &binds)
{
    SqliteStatement *s = db.prepare(sql);
    if (!s)
        return false;
    for (auto it = binds.begin(); it != binds.end(); ++it)
        s->bind(it.key(), it.value());
    // The outcome is kept first, since the statement is reset after success and failure alike.
    const bool ok = s->exec();
    s->reset();
    return ok;
}

// Removes an asset with its album links and attributes.
bool removeAsset(SqliteDatabase &db, const JoinTable &join, qint64 key)
{
    // Table and column names are pasted into the text because SQL parameters can stand only for
    // values; the key is bound. The links and attributes go before the row they refer to, and the
    // first failure stops the chain. Both callers run this inside a transaction, so a partly
    // removed asset is rolled back.
    const QVariantMap binds{{QStringLiteral(":pk"), key}};
    return execute(db, QStringLiteral("DELETE FROM %1 WHERE %2 = :pk").arg(join.table, join.assetColumn), binds)
           && execute(db, QStringLiteral("DELETE FROM ZADDITIONALASSETATTRIBUTES WHERE ZASSET = :pk"), binds)
           && execute(db, QStringLiteral("DELETE FROM ZGENERICASSET WHERE Z_PK = :pk"), binds);
}

} // namespace

AtcSyncLibrary::AtcSyncLibrary(const QString &mediaRoot, const QString &productVersion)
    : mediaRoot_(mediaRoot), productVersion_(productVersion)
{
}

QImage AtcSyncLibrary::thumbnailOf(const QByteArray &picture, QString *why)
{
    constexpr int kSide = 256;
    QBuffer buffer;
    buffer.setData(picture);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Decoded no larger than the thumbnail needs: a camera's 50-megapixel photo would not fit a
    // decode's memory limit whole (a JPEG scales while it decodes).
    const QSize full = reader.size();
    // An 8000x6000 photo is decoded at 512x384 and then smoothed down to 256x192; a 400x300 one is
    // decoded whole. Decoding at twice the final side leaves the smooth scaling detail to work
    // with. A 20000x10 strip would come out 512x0, so each side is raised to at least 1.
    if (full.isValid() && std::max(full.width(), full.height()) > 2 * kSide)
        reader.setScaledSize(full.scaled(2 * kSide, 2 * kSide, Qt::KeepAspectRatio).expandedTo({1, 1}));
    const QImage image = reader.read();
    if (image.isNull()) {
        if (why)
            *why = reader.errorString();
        return image;
    }
    // A JPEG has no see-through pixels: what shows through them is white.
    const QImage scaled = image.scaled(kSide, kSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage thumbnail(scaled.size(), QImage::Format_RGB32);
    thumbnail.fill(Qt::white);
    QPainter painter(&thumbnail);
    painter.drawImage(0, 0, scaled);
    // Ended before the return, so that no painter is still active on the image being handed out.
    painter.end();
    return thumbnail;
}

QString AtcSyncLibrary::databasePath() const
{
    return mediaRoot_ + QStringLiteral("/PhotoData/Photos.sqlite");
}

bool AtcSyncLibrary::uuidIsText() const
{
    // From version 8 on, ZUUID holds text; before that, the raw bytes. A version that does not
    // parse compares lower than 8 and counts as bytes.
    return QVersionNumber::fromString(productVersion_) >= QVersionNumber(8);
}

bool AtcSyncLibrary::readRows(const QString &sql, const std::function<void(SqliteStatement &)> &row, QString *error) const
{
    // Tested before opening so that a device without a library reads as an empty one instead of as
    // an error.
    if (!QFile::exists(databasePath()))
        return true;   // no library yet: no rows
    SqliteDatabase db;
    if (!db.open(databasePath(), SqliteDatabase::Mode::ReadOnly))
        return fail(error, db.lastError());
    SqliteStatement *s = db.prepare(sql);
    if (!s)
        return fail(error, db.lastError());
    // The callback sees the statement at its current row and has to copy out what it needs before
    // the next step.
    while (s->step())
        row(*s);
    s->reset();
    return true;
}

QSet<QString> AtcSyncLibrary::syncedAssetUUIDs(QString *error) const
{
    QSet<QString> result;
    // 256 is the mark apply() writes on the assets it adds. A failed read gives an empty set, just
    // as a library without synced assets does; only the error text tells them apart.
    readRows(QStringLiteral("SELECT ZUUID FROM ZGENERICASSET WHERE ZSAVEDASSETTYPE = 256"),
             [&](SqliteStatement &s) {
                 result.insert(uuidIsText() ? s.text("ZUUID").toUpper() : uuidFromBytes(s.blob("ZUUID")));
             },
             error);
    return result;
}

bool AtcSyncLibrary::apply(const QVariantMap &syncList, const QHash<QString, QByteArray> &delivered, QString *error)
{
    SqliteDatabase db;
    const std::optional<JoinTable> join = openForChange(db, productVersion_, databasePath(), error);
    if (!join)
        return false;

    // Membership is asked of the set, while the list keeps the order in which new pictures get
    // their numbers. A UUID listed twice stays twice in the list and is caught when assets are
    // added.
    QSet<QString> listedAssets;
    QStringList assetOrder;                     // as the list gives them
    QHash<QString, qint64> modificationDates;   // seconds since 2001
    QList<QVariantMap> albums;
    for (const QVariant &u : syncList.value(QStringLiteral("updates")).toList()) {
        const QVariantMap entry = u.toMap();
        const QString type = entry.value(QStringLiteral("itemType")).toString();
        if (type == QLatin1String("Asset"))
        {
            const QString uuid = entry.value(QStringLiteral("uuid")).toString().toUpper();
            listedAssets.insert(uuid);
            assetOrder.append(uuid);
            // A listed 3061152060 becomes 60, one minute into 2001.
            modificationDates.insert(uuid, entry.value(QStringLiteral("modificationDate")).toLongLong() - kSeconds1904To2001);
        }
        else if (type == QLatin1String("Album") && entry.value(QStringLiteral("uuid")).toString() != kLibraryAlbumUUID)
            albums.append(entry);
    }
    // This and readUuid are the two crossings between the text form used in memory and the stored
    // form. A lookup or bind that bypassed them would find nothing on versions that store bytes.
    const auto uuidValue = [this](const QString &uuid) {
        return uuidIsText() ? QVariant(uuid.toUpper()) : QVariant(uuidToBytes(uuid));
    };
    const auto readUuid = [this](SqliteStatement *s) {
        return uuidIsText() ? s->text("ZUUID").toUpper() : uuidFromBytes(s->blob("ZUUID"));
    };
    const auto run = [&db](const QString &sql, const QVariantMap &binds) { return execute(db, sql, binds); };

    // From here on a failure has to leave through rollback(), which undoes the database changes
    // made so far.
    if (!db.beginTransaction())
        return fail(error, db.lastError());
    auto rollback = [&](const QString &what) {
        // The message is built first because rolling back may replace the database's last error.
        const QString message = what + QStringLiteral(": ") + db.lastError();
        db.rollback();
        return fail(error, message);
    };

    // Synced assets the list no longer names; their pictures go once the library is saved.
    // Those it names again take the list's modification time: a photo changed on the device
    // since its sync is replaced by the synced one, so the next sync finds nothing to replace.
    QList<qint64> goneAssets;
    // File names are noted now, as the rows holding them are deleted before the files are.
    QStringList goneFiles;
    QList<QPair<qint64, qint64>> replacedAssets;   // key, modification time since 2001
    // The rows are read to the end and sorted into lists first, so the table is not changed while
    // a query is still walking it.
    if (SqliteStatement *s = db.prepare(QStringLiteral(
            "SELECT Z_PK, ZUUID, ZDIRECTORY, ZFILENAME, ZMODIFICATIONDATE FROM ZGENERICASSET WHERE ZSAVEDASSETTYPE = 256"))) {
        while (s->step()) {
            const QString uuid = readUuid(s);
            if (listedAssets.contains(uuid)) {
                const qint64 listed = modificationDates.value(uuid);
                // Read as a real number so that a fraction counts as a difference: a stored 75.5
                // against a listed 60 is set back to 60, while a stored 60.0 is left alone.
                if (s->real("ZMODIFICATIONDATE") != double(listed))
                    replacedAssets.append({s->int64("Z_PK"), listed});
                continue;
            }
            goneAssets.append(s->int64("Z_PK"));
            const QString folder = s->text("ZDIRECTORY"), name = s->text("ZFILENAME");
            if (!folder.isEmpty() && !name.isEmpty())
                goneFiles.append(folder + QLatin1Char('/') + name);
        }
        s->reset();
    } else {
        return rollback(QStringLiteral("reading synced assets"));
    }
    for (const qint64 pk : goneAssets) {
        if (!removeAsset(db, *join, pk))
            return rollback(QStringLiteral("removing a synced asset"));
    }
    for (const auto &[pk, modified] : std::as_const(replacedAssets)) {
        if (!run(QStringLiteral("UPDATE ZGENERICASSET SET ZMODIFICATIONDATE = :d WHERE Z_PK = :pk"), {{":d", modified}, {":pk", pk}}))
            return rollback(QStringLiteral("replacing a synced asset"));
    }

    // Synced albums: existing ones by UUID; the ones the list no longer names go.
    QHash<QString, qint64> albumKeys;
    QList<qint64> goneAlbums;
    QSet<QString> listedAlbums;
    for (const QVariantMap &a : albums)
        listedAlbums.insert(a.value(QStringLiteral("uuid")).toString().toUpper());
    // 1550 is the kind the insert below gives synced albums, so albums of other kinds are not
    // touched.
    if (SqliteStatement *s = db.prepare(QStringLiteral("SELECT Z_PK, ZUUID FROM ZGENERICALBUM WHERE ZKIND = 1550"))) {
        while (s->step()) {
            const QString uuid = readUuid(s);
            if (listedAlbums.contains(uuid))
                albumKeys.insert(uuid, s->int64("Z_PK"));
            else
                goneAlbums.append(s->int64("Z_PK"));
        }
        s->reset();
    } else {
        return rollback(QStringLiteral("reading synced albums"));
    }
    for (const qint64 pk : goneAlbums) {
        // The links go first, while the album they belong to still exists.
        if (!run(QStringLiteral("DELETE FROM %1 WHERE %2 = :pk").arg(join->table, join->albumColumn), {{":pk", pk}})
            || !run(QStringLiteral("DELETE FROM ZGENERICALBUM WHERE Z_PK = :pk"), {{":pk", pk}}))
            return rollback(QStringLiteral("removing a synced album"));
    }
    // Not all layouts have this column, and an INSERT naming a missing column would fail.
    const bool albumHasTrash = db.tableHasColumn(QStringLiteral("ZGENERICALBUM"), QStringLiteral("ZTRASHEDSTATE"));
    for (const QVariantMap &a : albums) {
        const QString uuid = a.value(QStringLiteral("uuid")).toString().toUpper();
        const QString title = a.value(QStringLiteral("albumName")).toString();
        // A known album keeps its key and its links, and just takes the listed title.
        if (albumKeys.contains(uuid)) {
            if (!run(QStringLiteral("UPDATE ZGENERICALBUM SET ZTITLE = :t WHERE Z_PK = :pk"), {{":t", title}, {":pk", albumKeys.value(uuid)}}))
                return rollback(QStringLiteral("renaming a synced album"));
            continue;
        }
        const QString sql = albumHasTrash
            ? QStringLiteral("INSERT INTO ZGENERICALBUM (ZKIND, ZTITLE, ZUUID, ZTRASHEDSTATE) VALUES (1550, :t, :u, 0)")
            : QStringLiteral("INSERT INTO ZGENERICALBUM (ZKIND, ZTITLE, ZUUID) VALUES (1550, :t, :u)");
        if (!run(sql, {{":t", title}, {":u", uuidValue(uuid)}}))
            return rollback(QStringLiteral("adding a synced album"));
        // Recorded at once, so the same album listed again is renamed instead of added twice.
        albumKeys.insert(uuid, db.lastInsertRowId());
    }

    // Delivered pictures become synced assets.
    const QString folderRel = QStringLiteral("PhotoData/Sync/100SYNCD");
    if (!QDir().mkpath(mediaRoot_ + QLatin1Char('/') + folderRel))
        return rollback(QStringLiteral("making the synced-photo folder"));
    // The optional asset columns are checked against the real table rather than the version.
    const QStringList assetColumns = db.columnNames(QStringLiteral("ZGENERICASSET"));
    const auto has = [&assetColumns](const char *c) { return assetColumns.contains(QLatin1String(c), Qt::CaseInsensitive); };
    // 978307200 is the number of seconds from the Unix epoch to the start of 2001.
    const qint64 now2001 = QDateTime::currentSecsSinceEpoch() - 978307200LL;
    // Holds just the assets added by this call. The album step links these alone, so the links of
    // assets already in the library stay as they are.
    QHash<QString, qint64> assetKeys;
    // Like the camera, the device numbers its synced pictures itself, after the highest number
    // the folder or the library already uses.
    int lastNumber = 0;
    {
        // Names come from both places: a file may have no row, and a row may have lost its file.
        // Reusing either number could overwrite a picture or give two assets one name.
        QStringList taken = QDir(mediaRoot_ + QLatin1Char('/') + folderRel).entryList(QDir::Files);
        if (SqliteStatement *s = db.prepare(QStringLiteral("SELECT ZFILENAME FROM ZGENERICASSET WHERE ZDIRECTORY = :d"))) {
            s->bind(QStringLiteral(":d"), folderRel);
            while (s->step())
                taken << s->text("ZFILENAME");
            s->reset();
        } else {
            return rollback(QStringLiteral("reading the synced-photo names"));
        }
        // The extension is ignored, so all formats share one sequence: with IMG_0003.JPG in the
        // folder and IMG_0007.PNG in the library, the next picture is number 8. Names of another
        // form do not count.
        static const QRegularExpression numbered(QStringLiteral("^IMG_(\\d+)\\."), QRegularExpression::CaseInsensitiveOption);
        for (const QString &name : std::as_const(taken))
            if (const QRegularExpressionMatch m = numbered.match(name); m.hasMatch())
                lastNumber = std::max(lastNumber, m.captured(1).toInt());
    }
    for (const QString &uuid : std::as_const(assetOrder)) {
        // The keys of delivered have to be upper-case, as the lookup is exact. A listed asset
        // without a delivered picture is passed over, and so is a UUID already added in this loop.
        const auto it = delivered.constFind(uuid);
        if (it == delivered.constEnd() || assetKeys.contains(uuid))
            continue;
        QBuffer buffer;
        buffer.setData(it.value());
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // Found from the bytes themselves. Bytes that no image reader recognizes leave it empty;
        // such a picture is still stored, as JPG with size 0x0.
        const QByteArray format = reader.format().toUpper();
        // The size the picture declares: it is not decoded whole.
        const QSize size = reader.size().isValid() ? reader.size() : QSize(0, 0);
        // The file keeps the picture's own bytes, named after what it is.
        const QString extension = format.isEmpty() || format == "JPEG" ? QStringLiteral("JPG") : QString::fromLatin1(format);
        // Padded to at least four digits: 8 gives IMG_0008, 12345 gives IMG_12345.
        const QString fileName = QStringLiteral("IMG_%1.%2").arg(++lastNumber, 4, 10, QLatin1Char('0')).arg(extension);
        // QSaveFile writes to a temporary file that takes the final name on commit, so a failed
        // write leaves no half picture under that name.
        QSaveFile out(mediaRoot_ + QLatin1Char('/') + folderRel + QLatin1Char('/') + fileName);
        if (!out.open(QIODevice::WriteOnly) || out.write(it.value()) != it.value().size() || !out.commit())
            return rollback(QStringLiteral("storing a synced picture"));
        // And its thumbnail, where the device keeps those of every photo.
        QString why;
        const QImage thumbnail = thumbnailOf(it.value(), &why);
        // A picture that cannot be decoded still becomes an asset, with a warning. A thumbnail
        // that was made but cannot be stored ends the whole sync.
        if (thumbnail.isNull())
            qCWarning(lcDeviceSim).noquote() << "photo sync: no thumbnail of" << fileName << "-" << why;
        if (!thumbnail.isNull()) {
            // The folder is named after the picture file, extension included, for example
            // ".../V2/PhotoData/Sync/100SYNCD/IMG_0008.JPG/5005.JPG".
            const QString thumbFolder = QStringLiteral("%1/PhotoData/Thumbnails/V2/%2/%3").arg(mediaRoot_, folderRel, fileName);
            QSaveFile thumb(thumbFolder + QStringLiteral("/5005.JPG"));
            // The folder has to be made before open(), because the temporary file is created
            // beside the final one.
            if (!QDir().mkpath(thumbFolder) || !thumb.open(QIODevice::WriteOnly)
                || !thumbnail.save(&thumb, "JPEG")
                || !thumb.commit())
                return rollback(QStringLiteral("storing a synced picture's thumbnail"));
        }
        QStringList cols{"ZKIND", "ZUUID", "ZFILENAME", "ZDIRECTORY", "ZSAVEDASSETTYPE", "ZDATECREATED",
                         "ZMODIFICATIONDATE", "ZWIDTH", "ZHEIGHT"};
        // Each key is a colon and the column's name, because the placeholders are built from the
        // column list in the same way. A column added to one of the two needs its partner in the
        // other.
        QVariantMap binds{{":ZKIND", 0}, {":ZUUID", uuidValue(uuid)}, {":ZFILENAME", fileName},
                          {":ZDIRECTORY", folderRel}, {":ZSAVEDASSETTYPE", 256}, {":ZDATECREATED", now2001},
                          {":ZMODIFICATIONDATE", modificationDates.value(uuid, now2001)}, {":ZWIDTH", size.width()}, {":ZHEIGHT", size.height()}};
        // These columns exist in some layouts only, so they are named just where the table has
        // them, and start at 0.
        for (const char *zero : {"ZTHUMBNAILINDEX", "ZKINDSUBTYPE", "ZTRASHEDSTATE", "ZAVALANCHEPICKTYPE"}) {
            if (has(zero)) {
                cols << QLatin1String(zero);
                binds.insert(QLatin1Char(':') + QLatin1String(zero), 0);
            }
        }
        // Values are bound by name, so the map's alphabetical order need not match the order of
        // the columns.
        QStringList params;
        for (const QString &c : cols)
            params << QLatin1Char(':') + c;
        if (!run(QStringLiteral("INSERT INTO ZGENERICASSET (%1) VALUES (%2)").arg(cols.join(','), params.join(',')), binds))
            return rollback(QStringLiteral("adding a synced asset"));
        // Taken before the next insert, which replaces the last row id with that of the attributes
        // row.
        const qint64 assetPk = db.lastInsertRowId();
        if (!run(QStringLiteral("INSERT INTO ZADDITIONALASSETATTRIBUTES (ZASSET, ZORIGINALFILESIZE, ZORIGINALHEIGHT, "
                                "ZORIGINALWIDTH, ZORIGINALFILENAME) VALUES (:a, :s, :h, :w, :n)"),
                 {{":a", assetPk}, {":s", qint64(it.value().size())}, {":h", size.height()}, {":w", size.width()},
                  {":n", fileName}}))
            return rollback(QStringLiteral("adding asset attributes"));
        const qint64 attrPk = db.lastInsertRowId();
        // The attributes row already points to its asset; where the column exists, the asset also
        // points back. That takes an update, as the attributes key is not known when the asset is
        // inserted.
        if (has("ZADDITIONALATTRIBUTES")
            && !run(QStringLiteral("UPDATE ZGENERICASSET SET ZADDITIONALATTRIBUTES = :b WHERE Z_PK = :a"), {{":b", attrPk}, {":a", assetPk}}))
            return rollback(QStringLiteral("linking asset attributes"));
        assetKeys.insert(uuid, assetPk);
    }
    // Album links of the new assets.
    for (const QVariantMap &a : albums) {
        // The key is there for each of these albums: the album step above either found it in the
        // library or inserted it.
        const qint64 albumPk = albumKeys.value(a.value(QStringLiteral("uuid")).toString().toUpper());
        for (const QVariant &u : a.value(QStringLiteral("assetUUIDs")).toList()) {
            const QString uuid = u.toString().toUpper();
            if (!assetKeys.contains(uuid))
                continue;
            // OR IGNORE lets a pair that would break a uniqueness rule of the table be skipped
            // instead of failing the sync.
            if (!run(QStringLiteral("INSERT OR IGNORE INTO %1 (%2, %3) VALUES (:al, :as)").arg(join->table, join->albumColumn, join->assetColumn),
                     {{":al", albumPk}, {":as", assetKeys.value(uuid)}}))
                return rollback(QStringLiteral("linking a synced asset to its album"));
        }
    }
    // The last point at which the sync can fail; the file removals below do not change the result.
    if (!db.commit())
        return rollback(QStringLiteral("committing the library"));
    for (const QString &file : goneFiles) {
        // Only pictures inside the media area; a path that climbs out is left alone.
        const QString clean = QDir::cleanPath(file);
        // Cleaning resolves inner steps first: "PhotoData/../../x/IMG_0001.JPG" becomes
        // "../x/IMG_0001.JPG" and is skipped.
        if (!clean.startsWith(QLatin1String("../")) && !QDir::isAbsolutePath(clean))
            QFile::remove(mediaRoot_ + QLatin1Char('/') + clean);
    }
    return true;
}

QList<QPair<qint64, QString>> AtcSyncLibrary::cameraAssetFiles(QString *error) const
{
    QList<QPair<qint64, QString>> result;
    // Synced pictures live under PhotoData/Sync and so do not match. A failed read gives an empty
    // list, which the caller's upkeep takes as nothing to remove.
    readRows(QStringLiteral("SELECT Z_PK, ZDIRECTORY, ZFILENAME FROM ZGENERICASSET WHERE ZDIRECTORY LIKE 'DCIM/%'"),
             [&result](SqliteStatement &s) {
                 result.append({s.int64("Z_PK"), s.text("ZDIRECTORY") + QLatin1Char('/') + s.text("ZFILENAME")});
             },
             error);
    return result;
}

bool AtcSyncLibrary::removeAssets(const QList<qint64> &keys, QString *error)
{
    SqliteDatabase db;
    const std::optional<JoinTable> join = openForChange(db, productVersion_, databasePath(), error);
    if (!join)
        return false;
    if (!db.beginTransaction())
        return fail(error, db.lastError());
    // All keys share one transaction: if the third of five fails, the first two are restored as
    // well.
    for (const qint64 key : keys) {
        if (!removeAsset(db, *join, key)) {
            // Saved before the rollback, which may replace it.
            const QString message = db.lastError();
            db.rollback();
            return fail(error, message);
        }
    }
    if (!db.commit())
        return fail(error, db.lastError());
    return true;
}
