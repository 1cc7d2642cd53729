#include "GRVDeviceArc.h"

#include <QtMath>

#include <algorithm>

namespace {
// A full device would give an arc from pi/2 to pi/2, which draws nothing: it ends just past
// the start instead, an almost closed ring.
constexpr double kFullEndAngle = 1.5739379194484864;
} // namespace

GRVDeviceArc GRVDeviceArc::forSpace(qint64 freeSize, qint64 totalSize, qint64 occupySize)
{
    GRVDeviceArc arc;
    arc.color = freeSize < kLowSpaceLimit ? lowSpaceColor() : normalColor();
    if (totalSize <= 0)
        return arc;
    arc.hasArc = true;
    arc.usedShare = std::clamp(double(occupySize) / double(totalSize), 0.0, 1.0);
    arc.endAngle = arc.usedShare == 1.0 ? kFullEndAngle : (1.0 - arc.usedShare + 0.25) * 2.0 * M_PI;
    return arc;
}

double GRVDeviceArc::sweepDegrees() const
{
    if (!hasArc)
        return 0;
    // Clockwise from pi/2 to the end angle.
    double sweep = M_PI / 2.0 - endAngle;
    while (sweep < 0)
        sweep += 2.0 * M_PI;
    return qRadiansToDegrees(sweep);
}
