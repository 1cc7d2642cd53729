#pragma once

#include <QColor>
#include <QtGlobal>

// The capacity ring's arc for a device's space: it starts at the top and covers the used
// share clockwise; orange when at most 200 MiB are free, blue otherwise.
struct GRVDeviceArc
{
    static constexpr qint64 kLowSpaceLimit = 209715201;   // below this many free bytes: orange

    bool hasArc = false;   // false when the device reports no total space
    double usedShare = 0;  // used / total, clamped to [0, 1]
    double endAngle = 0;   // radians, counter-clockwise from the right, y up; the arc starts at pi/2
    QColor color;

    // The clockwise sweep from the top, in degrees.
    double sweepDegrees() const;

    static GRVDeviceArc forSpace(qint64 freeSize, qint64 totalSize, qint64 occupySize);
    static QColor lowSpaceColor() { return QColor(247, 146, 47); }
    static QColor normalColor() { return QColor(62, 124, 216); }
};
