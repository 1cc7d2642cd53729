#pragma once

#include "GRVCategoryTile.h"

// The camera-roll tile of the photo page: "camera-roll-album" frame, "default_album" while
// empty; rises and acts only while it has photos.
class GRVCameraRollBtn : public GRVCategoryTile
{
public:
    explicit GRVCameraRollBtn(QWidget *parent = nullptr)
        : GRVCategoryTile({QStringLiteral("camera-roll-album"), QStringLiteral("default_album"), false, false}, parent)
    {
    }
};
