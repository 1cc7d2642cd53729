/*
 * Draws one line of a row's text with a font held by the cell. paint hands the whole cell
 * rectangle to drawTitle, which shifts it right by the indent, measures the text, asks titleRect
 * for its place, clips that to the cell and elides the text to what is left. Both measuring and
 * drawing use m_font, not the font in the style option, so a font change must go through setFont.
 */
#include "GRVCenterTextFieldCell.h"

#include "TextMeasurer.h"
#include "Theme.h"

#include <QFontMetricsF>
#include <QPainter>

QRectF GRVCenterTextFieldCell::titleRect(const QRectF &bounds, const QSizeF &title, bool isMain)
{
    // Text too tall for the cell takes the whole bounds, even with isMain; the 40-pixel drop is
    // then skipped.
    if (title.height() >= bounds.height())
        return bounds;
    if (isMain) {
        // Bounds 100 wide from x 9 and a title 60 wide give x = 9 + (100 - 60) / 2 = 29.
        const qreal width = qMin(title.width(), bounds.width());
        return {bounds.x() + (bounds.width() - width) / 2, bounds.y() + 40, width, title.height()};
    }
    return {bounds.x(), bounds.y() + (bounds.height() - title.height()) / 2, bounds.width(), title.height()};
}

GRVCenterTextFieldCell::GRVCenterTextFieldCell(QObject *parent)
    : QStyledItemDelegate(parent)
    , m_font(Theme::helveticaNeue(13))
{
}

void GRVCenterTextFieldCell::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    drawTitle(painter, option, index, option.rect);
}

void GRVCenterTextFieldCell::drawTitle(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                                       const QRect &frame) const
{
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty() || frame.width() <= kTextIndent)
        return;
    // The shift keeps the full width, so the right end now sticks out of the cell by the indent
    // until it is clipped below.
    const QRectF moved = QRectF(frame).translated(kTextIndent, 0);
    const QSizeF measured = text.isEmpty() ? QSizeF() : TextMeasurer::current().measure(text, m_font);
    QRectF where = titleRect(moved, measured, m_isMain);
    // Never past the cell's right edge.
    where.setRight(qMin(where.right(), qreal(frame.x() + frame.width())));
    if (where.width() <= 0)
        return;

    QColor colour = Qt::black;
    // Selection wins over the model's own colour, which might be unreadable on the highlight.
    if (option.state.testFlag(QStyle::State_Selected))
        colour = option.palette.color(QPalette::HighlightedText);
    else if (const QVariant foreground = index.data(Qt::ForegroundRole); foreground.canConvert<QColor>())
        colour = foreground.value<QColor>();

    // Eliding must come after the clipping, because the width left there decides how much text
    // fits.
    const QString shown = QFontMetricsF(m_font).elidedText(text, Qt::ElideRight, where.width());
    painter->save();
    painter->setFont(m_font);
    painter->setPen(colour);
    painter->drawText(where, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    painter->restore();
}

QSize GRVCenterTextFieldCell::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const QSizeF text = TextMeasurer::current().measure(index.data(Qt::DisplayRole).toString(), m_font);
    return {int(text.width()) + 2 * kTextIndent, int(text.height()) + 4};
}
