/*
 * Supplies the text of a column header and draws it. Everything is static and keeps no state: the
 * caller passes the frame, title and alignment, textRect places the measured text, and
 * drawWithFrame paints it.
 */
#include "GRVImageTableHeaderCell.h"

#include "TextMeasurer.h"
#include "Theme.h"

#include <QPainter>

QString GRVImageTableHeaderCell::titleForIdentifier(const QString &identifier, bool layoutHasTitle)
{
    if (!layoutHasTitle)
        return {};
    for (const char *known : {"image", "name", "time", "size"}) {
        if (identifier == QLatin1String(known)) {
            QString title = identifier;
            // The title is the identifier with its first letter raised, so a new entry in the list
            // above needs no separate title.
            title[0] = title.at(0).toUpper();
            return title;
        }
    }
    return {};
}

QRectF GRVImageTableHeaderCell::textRect(const QRectF &frame, const QSizeF &text, Qt::Alignment alignment)
{
    const qreal y = frame.y() + (frame.height() - text.height()) / 2;
    // Centred is the fallback for any other horizontal flag. For a frame at x 100, 80 wide, and
    // text 30 wide: centred 125, left 104, right 146.
    qreal x = frame.x() + (frame.width() - text.width()) / 2;
    if ((alignment & Qt::AlignHorizontal_Mask) == Qt::AlignLeft)
        x = frame.x() + 4;
    else if ((alignment & Qt::AlignHorizontal_Mask) == Qt::AlignRight)
        x = frame.x() + frame.width() - text.width() - 4;
    return {x, y, text.width(), text.height()};
}

void GRVImageTableHeaderCell::drawWithFrame(QPainter &painter, const QRectF &frame, const QString &title,
                                            Qt::Alignment alignment)
{
    const QString text = title.trimmed();
    if (text.isEmpty())
        return;
    const QFont font = Theme::systemFont(12);
    // The painter belongs to the caller, so its font and pen are put back afterwards.
    painter.save();
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(textRect(frame, TextMeasurer::current().measure(text, font), alignment),
                     Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip, text);
    painter.restore();
}
