#pragma once

#include <QString>

// One media file of a camera: its folder as the camera names it ("/DCIM/100APPLE", or with a
// storage in front, "/store_00010001/DCIM/100APPLE") and its name ("IMG_0001.JPG").
struct CameraMediaFile {
    QString folder;
    QString name;

    QString path() const
    {
        return folder.endsWith(QLatin1Char('/')) ? QString(folder + name) : QString(folder + QLatin1Char('/') + name);
    }
    bool operator==(const CameraMediaFile &other) const = default;
};
