#pragma once

#include <QRectF>
#include <QString>

class QPainter;

// The title of an image-table column: the fixed English title of its identifier, drawn in
// black at 12 pixels, trimmed, left (4 in), right (4 in) or centred by the column's alignment.
class GRVImageTableHeaderCell
{
public:
    // "image" → "Image", "name" → "Name", "time" → "Time", "size" → "Size"; nothing for other
    // identifiers or where the layout gave the column no title.
    static QString titleForIdentifier(const QString &identifier, bool layoutHasTitle);
    static QRectF textRect(const QRectF &frame, const QSizeF &text, Qt::Alignment alignment);

    static void drawWithFrame(QPainter &painter, const QRectF &frame, const QString &title, Qt::Alignment alignment);
};
