#pragma once

#include <QPoint>
#include <QRect>

// The press rules of a grid cell: where a press counts as "on the thumbnail" (check, preview,
// drag) and how far the pointer must move before a press outside becomes a rubber band.
struct GRVCollectionItemView
{
    static constexpr int kBandStartDistance = 2;

    static bool isOnThumbnail(const QRect &cell, const QPoint &point, int thumbnailSide);
    static bool startsBand(const QPoint &pressedAt, const QPoint &now);
};
