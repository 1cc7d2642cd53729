#pragma once

#include <QRect>

// The window's frames are given with y growing upward from the bottom edge of the parent;
// Qt's grow downward from the top. One conversion for all of them.
inline QRect bottomUpFrame(int x, int y, int width, int height, int parentHeight)
{
    return QRect(x, parentHeight - y - height, width, height);
}
