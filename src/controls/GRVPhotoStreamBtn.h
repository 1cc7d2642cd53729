#pragma once

#include "GRVCategoryTile.h"

// The photo-stream tile of the photo page: "photo-stream-album" frame, "default_album" while
// empty; rises and acts only while it has photos.
class GRVPhotoStreamBtn : public GRVCategoryTile
{
public:
    explicit GRVPhotoStreamBtn(QWidget *parent = nullptr)
        : GRVCategoryTile({QStringLiteral("photo-stream-album"), QStringLiteral("default_album"), false, false}, parent)
    {
    }
};
