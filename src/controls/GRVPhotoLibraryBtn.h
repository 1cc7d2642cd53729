#pragma once

#include "GRVCategoryTile.h"

// The photo-library tile of the photo page: always the "photo-library-album" frame; rises and
// acts with any count.
class GRVPhotoLibraryBtn : public GRVCategoryTile
{
public:
    explicit GRVPhotoLibraryBtn(QWidget *parent = nullptr)
        : GRVCategoryTile({QStringLiteral("photo-library-album"), QStringLiteral("photo-library-album"), true, false}, parent)
    {
    }
};
