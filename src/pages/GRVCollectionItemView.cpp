/*
 * Settles both press questions from the geometry passed in, keeping no state.
 */
#include "GRVCollectionItemView.h"

#include "GRVPhotoImageView.h"

#include <cstdlib>

bool GRVCollectionItemView::isOnThumbnail(const QRect &cell, const QPoint &point, int thumbnailSide)
{
    return cell.isValid() && GRVPhotoImageView::thumbnailRect(cell, thumbnailSide).contains(point);
}

bool GRVCollectionItemView::startsBand(const QPoint &pressedAt, const QPoint &now)
{
    // Each axis counts alone: a move of (2, 0) starts a band, (1, 1) does not.
    return std::abs(now.x() - pressedAt.x()) >= kBandStartDistance || std::abs(now.y() - pressedAt.y()) >= kBandStartDistance;
}
