#pragma once

#include "GRVHoverImageButton.h"
#include "ImageStore.h"

// An image button with "N" and, while pressed, "N-hover"; no hover look of its own.
class GRVMoveImageButton : public GRVHoverImageButton
{
public:
    explicit GRVMoveImageButton(QWidget *parent = nullptr)
        : GRVHoverImageButton(Hover::Never, parent)
    {
    }
    GRVMoveImageButton(const QRect &frame, const QString &imageName, QWidget *parent = nullptr)
        : GRVMoveImageButton(parent)
    {
        setGeometry(frame);
        setImageWithImageName(imageName);
    }
    void setImageWithImageName(const QString &name) { loadImages(name, QString(), ImageStore::hoverName(name)); }
};
