#pragma once

#include <QString>

// One entry of the device's asset manifest.
struct GRVATHSyncAssetEntity {
    QString assetID;     // the UUID the host gave the photo
    QString assetType = QStringLiteral("Photo");
};
