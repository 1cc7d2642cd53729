#pragma once

#include <QString>

// One photo or album on the photo-sync path. UUIDs are upper-case 8-4-4-4-12 text; dates are
// whole seconds since 1904-01-01. For a new picture of an import photoName is its local path.
struct GRVSyncPhotoData {
    qint32 albumZpk = -2;
    QString albumName;
    QString albumUUID;
    qint32 albumKind = -1;
    qint32 photoZpk = -3;
    QString photoUUID;
    qint64 photoDate = 0;
    QString photoName;
    qint64 photoFileSize = 0;
    qint64 photoCreateDate = 0;
};
