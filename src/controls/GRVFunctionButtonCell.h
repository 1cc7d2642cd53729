#pragma once

#include <QRectF>

// Where the function button draws its title and picture in its frame.
class GRVFunctionButtonCell
{
public:
    static QRectF titleRect(const QRectF &frame) { return frame.translated(1, -2); }
    static QPointF imageOrigin(const QRectF &frame) { return {0, frame.y()}; }
};
