#pragma once

#include <QRectF>

// Where the list button draws its title and picture in its frame.
class GRVListButtonCell
{
public:
    static QRectF titleRect(const QRectF &frame) { return frame.translated(26, -10); }
    static QPointF imageOrigin(const QRectF &frame) { return {41, frame.y() + frame.width() / 3 - 8}; }
};
