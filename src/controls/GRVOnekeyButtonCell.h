#pragma once

#include <QRectF>

#include <cmath>

// Where a wide one-key card draws its title: right of the 38-pixel icon, centred vertically.
class GRVOnekeyButtonCell
{
public:
    static constexpr int kDefaultPadding = 2;
    static QRectF titleRect(const QRectF &frame, const QSizeF &title, int padding = kDefaultPadding)
    {
        return {frame.x() + 8 + 38 + padding, frame.y() + std::ceil((frame.height() - title.height()) / 2) - 1,
                title.width(), title.height()};
    }
};
