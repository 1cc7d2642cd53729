#pragma once

#include <QRectF>

// Where the menu button draws its title: one pixel down from the frame.
class GRVMuneButtonCell
{
public:
    static constexpr int kTitleOffset = 1;
    static QRectF titleRect(const QRectF &frame) { return frame.translated(0, kTitleOffset); }
};
