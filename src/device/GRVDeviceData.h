#pragma once

#include <QString>

// A device's name and capacity figures.
struct GRVDeviceData {
    QString deviceName;
    qint64 currentCapacity = 0;
    qint64 availableCapacity = 0;
    qint64 totalCapacity = 0;
    qint64 photoCapacity = 0;
};
