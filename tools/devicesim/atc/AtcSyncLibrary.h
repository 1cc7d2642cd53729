#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <functional>

class SqliteStatement;

// The simulated device's synced photo library inside its Photos.sqlite: what the photo-sync
// service compares an uploaded sync list with, and how a finished sync changes it.
class AtcSyncLibrary {
public:
    AtcSyncLibrary(const QString &mediaRoot, const QString &productVersion);

    QString databasePath() const;
    // The thumbnail the device keeps of a synced picture (a JPEG's picture, at most 256 pixels
    // on its longer side); null, with the reason, when none can be made of it.
    static QImage thumbnailOf(const QByteArray &picture, QString *why = nullptr);
    // UUIDs (upper-case text) of the synced assets the library holds.
    QSet<QString> syncedAssetUUIDs(QString *error = nullptr) const;

    // Makes the library match the sync list: synced assets and albums absent from it are
    // removed, albums it names are added or renamed, delivered pictures (UUID -> picture
    // bytes) are stored under PhotoData/Sync and added with their album links.
    bool apply(const QVariantMap &syncList, const QHash<QString, QByteArray> &delivered, QString *error = nullptr);

    // Assets whose original lives in the camera folders ("DCIM/..."): key and media path.
    QList<QPair<qint64, QString>> cameraAssetFiles(QString *error = nullptr) const;
    // Removes assets with their album links and attributes, as the device does once their
    // original is gone.
    bool removeAssets(const QList<qint64> &keys, QString *error = nullptr);

private:
    bool uuidIsText() const;
    // Runs a query on a read-only connection, row by row; false (error set) when it cannot.
    bool readRows(const QString &sql, const std::function<void(SqliteStatement &)> &row, QString *error) const;
    QString mediaRoot_;
    QString productVersion_;
};
