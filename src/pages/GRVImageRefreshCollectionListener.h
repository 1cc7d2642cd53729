#pragma once
#include <QList>
#include <QModelIndex>

// A range of grid positions: location and length.
struct GRVVisibleRange
{
    int location = 0;
    int length = 0;
    int end() const { return location + length; }
    bool operator==(const GRVVisibleRange &) const = default;
};

// What a grid view (GRVBlankDraggableCollectionView) tells the controller that owns it.
class GRVImageRefreshCollectionListener
{
public:
    virtual ~GRVImageRefreshCollectionListener() = default;
    // The positions on screen changed (or a refresh was asked for).
    virtual void loadingCollectionThumbnilImage(GRVVisibleRange oldRange, GRVVisibleRange newRange) = 0;
    // Presses (never in hover mode).
    virtual void thumbnailClicked(int position) = 0;
    virtual void thumbnailDoubleClicked(int position) = 0;
    virtual void blankPressed() = 0;
    // A rubber band was dragged over these positions.
    virtual void addImageToQuickList(const QList<int> &positions) = 0;
    // A drag out of the grid started on a checked or pressed thumbnail.
    virtual void dragOutStarted(int position) = 0;
};
