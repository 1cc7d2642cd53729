#pragma once
#include <QString>

// A name and capacity record of a device (bytes).
class GRVDeviceData
{
public:
    QString deviceName;
    qint64 currentCapacity = 0;
    qint64 availableCapacity = 0;   // "TotalDataAvailable"
    qint64 totalCapacity = 0;       // "TotalDiskCapacity"
    qint64 photoCapacity = 0;
};
