#pragma once
#include "GRVImageRefreshCollectionListener.h"

#include <QList>

// The row-based loader an older grid ran on every scroll (nothing runs it now: the grid loads
// its visible range and the bounded ThumbnailCache does the freeing). For a scroll position it
// tells which positions to load and which thumbnails to give back, in rows of 170 pixels and
// 5 columns.
struct GRVBoundsChangePlan
{
    static constexpr int kRowHeight = 170;
    static constexpr int kColumns = 5;

    int row = 0;                  // top row on screen
    bool loadNextPage = false;    // within 10 pixels of the end (never at the top)
    GRVVisibleRange load;
    QList<GRVVisibleRange> release;

    // y: visible top; count: records of the grid; arranged: records handed to the view so far.
    static GRVBoundsChangePlan make(int y, int documentHeight, int clipHeight, int count, int arranged);
};
