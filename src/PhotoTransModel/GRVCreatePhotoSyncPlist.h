#pragma once

#include "GRVLibraryCopy.h"
#include "GRVSyncPhotoData.h"
#include "SqliteDatabase.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>

class GRVSyncDevice;

// Builds the sync list "PhotoLibrary.plist" that tells the device the whole content of its
// synced photo library: every synced photo as an asset entry, the synced photo library
// ("My Pictures") and every synced album with the UUIDs of its photos. Photos or albums being
// deleted are left out, so the device drops them. Works on a fresh copy of the device's photo
// database in the device's session folder.
class GRVCreatePhotoSyncPlist {
public:
    static inline const QString PhotoLibraryAlbumUUID = QStringLiteral("00000000-0000-0000-0000-000000000064");
    static inline const QString PhotoLibraryAlbumName = QStringLiteral("My Pictures");
    static inline const QString PlistFileName = QStringLiteral("PhotoLibrary.plist");

    // initWithiPod: copies the database from the device and opens the copy.
    explicit GRVCreatePhotoSyncPlist(std::shared_ptr<GRVSyncDevice> device);
    // initWithiPod:deleteArray:isDeletePhoto:isDeleteAlbum: with the primary keys of the photos
    // (isDeletePhoto) or albums (isDeleteAlbum) to delete.
    GRVCreatePhotoSyncPlist(std::shared_ptr<GRVSyncDevice> device, const QList<qint64> &deleteKeys, bool isDeletePhoto,
                            bool isDeleteAlbum);
    ~GRVCreatePhotoSyncPlist();

    // Local path of the written list, or nothing.
    std::optional<QString> createPhotoSyncPlistFile();
    // The top-level dictionary, or nothing (no library UUID, or nothing to list).
    std::optional<QVariantMap> getPlistDictionary();
    // Writes the dictionary as a binary property list into the session folder; nothing on failure.
    std::optional<QString> savePlistToPath(const std::optional<QVariantMap> &dictionary);

    // A new album entry whose UUID is none of the library's or of takenUUIDs.
    QVariantMap createNullAlbumInfo(const QString &title, const QStringList &takenUUIDs = {});
    // The largest synced asset UUID as 16 bytes (00..66 when the library has none).
    QByteArray getMaxZ_PKUUID();
    // 128-bit increment of a UUID held in up to 16 bytes, as UUID text.
    static QString getMaxUUIDAdd1(const QByteArray &bytes);
    static QByteArray incrementUUIDBytes(const QByteArray &bytes);
    static QByteArray uuidTextToBytes(const QString &uuid);
    static QString uuidBytesToText(const QByteArray &bytes);

    QStringList dateArray() const { return dateArray_; }
    void setDateArray(const QStringList &dates) { dateArray_ = dates; }
    QString sqlPath() const { return sqlPath_; }
    QString productVersion() const { return productVersion_; }
    bool isOpen() const { return db_.isOpen(); }
    // Why the copy this list is made from is not the device's whole library (the device did not
    // answer about a file of it, or a read of one did not end); nothing when it is whole and open.
    // Nothing may be made from a copy that is not.
    std::optional<QString> notWhole() const;
    // The synced photos of the copy by comparable UUID (comparableUUID): key, UUID and file
    // name; nothing when the copy cannot be read.
    std::optional<QHash<QString, GRVSyncPhotoData>> syncedPhotos();
    // The names of the copy's synced photos that the list does not name, but for the ones whose
    // keys are in chosen (to delete); nothing when the copy cannot be read. The device removes
    // every synced photo its list leaves out.
    std::optional<QStringList> unlistedSyncedPhotos(const QVariantMap &dictionary, const QSet<qint64> &chosen = {});
    // A UUID as text, whichever way it is written (with or without dashes, either case).
    static QString comparableUUID(QString uuid);
    void closeDataBase();

    // The album-to-asset join table of a system version; nothing below 5.
    struct JoinTable {
        QString table, albumColumn, assetColumn;
    };
    static std::optional<JoinTable> joinTableForVersion(const QString &productVersion);

    // The steps behind getPlistDictionary, for tests.
    QList<GRVSyncPhotoData> queryAlbumData();
    QList<GRVSyncPhotoData> queryPhotoKeyData(qint64 albumKey);
    QList<GRVSyncPhotoData> queryPhotoInfo(const QList<GRVSyncPhotoData> &keys);
    QList<GRVSyncPhotoData> queryPhotoLibraryInfo(const QList<GRVSyncPhotoData> &albums);
    std::optional<QString> getPhotoLibraryUUID();

private:
    bool copySqliteToSession();
    void getDeleteDicOrArray(const QList<qint64> &keys);
    QVariantList getPhotoPlistData();
    QVariantList createPhotoPlistDict(const QList<GRVSyncPhotoData> &records);
    QVariantList createAlbumDicrionary(const QList<GRVSyncPhotoData> &albums,
                                       const QHash<qint64, QList<GRVSyncPhotoData>> &filed,
                                       const QList<GRVSyncPhotoData> &library);
    QString uuidText(const SqliteStatement *s, const QString &column) const;
    qint64 syncDate(const SqliteStatement &row, const QString &column);
    bool atLeast(const QString &version) const;

    std::shared_ptr<GRVSyncDevice> device_;
    QString productVersion_;
    QString folder_;
    QString sqlPath_;
    SqliteDatabase db_;
    GRVLibraryCopy::Result copy_;
    bool damaged_ = false;   // a value of the database could not be carried into the list
    bool isDelete_ = false;
    bool isDeleteAlbum_ = false;
    QSet<qint64> removePhotos_;
    QSet<qint64> removeAlbumKeys_;
    QSet<qint64> removeAlbumPhotoKeys_;
    QStringList dateArray_;
};
