#pragma once

#include "GRVCategoryTile.h"

// The my-albums tile of the photo page: always the "albums" frame; rises and acts with any
// count; shows "default_image" while no photo was given, whatever the count.
class GRVMyAlbumsBtn : public GRVCategoryTile
{
public:
    explicit GRVMyAlbumsBtn(QWidget *parent = nullptr)
        : GRVCategoryTile({QStringLiteral("albums"), QStringLiteral("albums"), true, true}, parent)
    {
    }
};
