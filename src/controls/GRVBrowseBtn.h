#pragma once

#include "GRVHoverImageButton.h"

// The browse button: "browse", "browse-hover", "browse-click", or for a base name N "N-no",
// "N-on", "N-down". It shows its hover look while disabled too.
class GRVBrowseBtn : public GRVHoverImageButton
{
public:
    explicit GRVBrowseBtn(QWidget *parent = nullptr)
        : GRVHoverImageButton(Hover::Always, parent)
    {
        loadImages(QStringLiteral("browse"), QStringLiteral("browse-hover"), QStringLiteral("browse-click"));
    }
    GRVBrowseBtn(const QRect &frame, const QString &imageName, QWidget *parent = nullptr)
        : GRVHoverImageButton(Hover::Always, parent)
    {
        setGeometry(frame);
        setImageWithImageName(imageName);
    }
    void setImageWithImageName(const QString &name)
    {
        loadImages(name + QLatin1String("-no"), name + QLatin1String("-on"), name + QLatin1String("-down"));
    }
};
