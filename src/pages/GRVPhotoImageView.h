#pragma once

#include <QPixmap>
#include <QRect>
#include <QString>

class QPainter;

// The look of one grid cell, shared by the grid's delegate and the drag image: the thumbnail
// (or the "photo_show" placeholder) centred near the top of the cell, the kind badge on its
// "image_back" strip, and the check mark when the record is chosen.
struct GRVPhotoImageView
{
    static constexpr int kThumbnailSide = 140;
    static constexpr int kTopMargin = 15;

    QPixmap thumbnail;     // null: the placeholder
    QString badge;         // image name, empty for none
    bool checked = false;
    bool hovered = false;
    bool current = false;  // the keyboard's place in the grid

    // Where the thumbnail sits in a cell (the press target of the cell).
    static QRect thumbnailRect(const QRect &cell, int side = kThumbnailSide);
    void paint(QPainter *painter, const QRect &cell, int side = kThumbnailSide) const;
};
