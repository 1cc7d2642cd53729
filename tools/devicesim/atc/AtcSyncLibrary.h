#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QVariantMap>

// The simulated device's synced photo library inside its Photos.sqlite: what the photo-sync
// service compares an uploaded sync list with, and how a finished sync changes it.
class AtcSyncLibrary {
public:
    AtcSyncLibrary(const QString &mediaRoot, const QString &productVersion);

    QString databasePath() const;
    // UUIDs (upper-case text) of the synced assets the library holds.
    QSet<QString> syncedAssetUUIDs(QString *error = nullptr) const;

    // Makes the library match the sync list: synced assets and albums absent from it are
    // removed, albums it names are added or renamed, delivered pictures (UUID -> picture
    // bytes) are stored under PhotoData/Sync and added with their album links.
    bool apply(const QVariantMap &syncList, const QHash<QString, QByteArray> &delivered, QString *error = nullptr);

private:
    bool uuidIsText() const;
    QString mediaRoot_;
    QString productVersion_;
};
