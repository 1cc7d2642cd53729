#pragma once
#include "GRVDraggingView.h"

// A large picture drawn from the top-left corner that the user moves by dragging, but only a
// picture at least 766 pixels high or 1200 wide (a smaller one stays put). No page creates it.
class GRVFullPhotoView : public GRVDraggingView
{
    Q_OBJECT

public:
    explicit GRVFullPhotoView(const QPixmap &picture, QWidget *parent = nullptr);

    static bool isLarge(const QSize &picture) { return picture.height() >= 766 || picture.width() >= 1200; }

protected:
    bool movable() const override { return isLarge(m_picture.size()); }
};
