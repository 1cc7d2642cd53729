#pragma once

#include <QString>

// One camera-roll photo to delete, as the photo records name it: the folder in the media area
// ("DCIM/100APPLE") and the file name ("IMG_0001.JPG").
struct CameraRollPhoto {
    QString photoPath;
    QString photoName;

    bool operator==(const CameraRollPhoto &other) const = default;
};
