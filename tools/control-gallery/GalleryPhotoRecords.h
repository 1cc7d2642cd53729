#pragma once
#include <GRVInformation.h>

#include <QPixmap>

// Made-up photo records whose thumbnails are drawn here and put straight into the device's
// thumbnail cache, so the pages show pictures without a device.
namespace gallery {
QPixmap thumbnail(int i);
GRVPhotoListPtr demoRecords(int count, const QString &device);
} // namespace gallery
