#pragma once

#include "GRVHoverImageButton.h"
#include "ImageStore.h"

// An image button with "N", "N-hover" and "N-click"; no hover look while disabled.
class GRVBackButton : public GRVHoverImageButton
{
public:
    explicit GRVBackButton(QWidget *parent = nullptr)
        : GRVHoverImageButton(Hover::WhileEnabled, parent)
    {
    }
    GRVBackButton(const QRect &frame, const QString &imageName, QWidget *parent = nullptr)
        : GRVBackButton(parent)
    {
        setGeometry(frame);
        setImageWithImageName(imageName);
    }
    // The back button names its hover picture "entered" rather than "enter".
    QPixmap _mouseEnteredImage() const { return _mouseEnterImage(); }
    void set_mouseEnteredImage(const QPixmap &image) { set_mouseEnterImage(image); }
    void setBackButtonImage(const QString &imageName) { setImageWithImageName(imageName); }
    void setImageWithImageName(const QString &name)
    {
        loadImages(name, ImageStore::hoverName(name), ImageStore::clickName(name));
    }
};
