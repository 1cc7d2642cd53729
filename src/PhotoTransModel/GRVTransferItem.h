#pragma once
#include <QString>

// What a transfer run reads of a photo record: the file name, its device folder relative to the
// media root ("DCIM/100APPLE") and the path of its copy in the device's cloud photo cache.
struct GRVTransferItem
{
    QString photoName;
    QString photoPath;
    QString icloudPath;
};
