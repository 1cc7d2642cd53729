/*
 * Paints a table cell's trimmed text and optional separator, and keeps real button widgets lined
 * up with one row of the view. Painting drives the placement: paint() settles which cell owns the
 * buttons, moves them into the viewport and calls placeButtons(), which takes their positions from
 * the static geometry functions. Those functions all measure from middle(), so buttons and
 * separator shift together when the column is resized.
 */
#include "GRVBackRestoreBtnCell.h"

#include "Theme.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

int GRVBackRestoreBtnCell::middle(const QRect &cell)
{
    return cell.x() + cell.width() / 2;
}

QPoint GRVBackRestoreBtnCell::deletePosition(const QRect &cell, const QSize &button, bool hasRestore, bool isSilentView)
{
    const int m = middle(cell);
    // The silent view is tested first, so there hasRestore makes no difference.
    const int x = isSilentView ? m + 20 : (hasRestore ? m - 2 : m - 70);
    return {x, cell.y() + (cell.height() - button.height()) / 2};
}

QPoint GRVBackRestoreBtnCell::restorePosition(const QRect &cell, const QSize &button)
{
    return {middle(cell) - 10 - button.width() - 12, cell.y() + (cell.height() - button.height()) / 2};
}

QLine GRVBackRestoreBtnCell::separator(const QRect &cell)
{
    // With a cell at x 100 and 201 wide the middle is 200: a restore button 60 wide spans 118 to
    // 178, the separator stands at 188 and the delete button starts at 198.
    const int x = middle(cell) - 12;
    return {x, cell.y() + cell.height() - 10, x, cell.y() + 15};
}

GRVBackRestoreBtnCell::GRVBackRestoreBtnCell(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void GRVBackRestoreBtnCell::placeButtons(const QRect &cell) const
{
    // The restore button's presence, not isHasRestoreButton(), shifts the delete button; that flag
    // controls the separator in paint().
    if (m_deleteBtn)
        m_deleteBtn->move(deletePosition(cell, m_deleteBtn->size(), !m_restoreBtn.isNull(), m_isSilentView));
    if (m_restoreBtn) {
        m_restoreBtn->setEnabled(m_isEnableButton);
        m_restoreBtn->move(restorePosition(cell, m_restoreBtn->size()));
    }
}

QRectF GRVBackRestoreBtnCell::calcuTextBounds(const QString &text, float fontSize)
{
    // The huge layout rectangle keeps the text from being limited by any real frame; just the size
    // of the result is used.
    const QFontMetricsF metrics(Theme::helveticaNeue(fontSize));
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::AlignHCenter, text);
    return {0, 0, bounds.width(), bounds.height()};
}

void GRVBackRestoreBtnCell::drawText(QPainter &painter, const QString &text, const QRectF &frame, float fontSize,
                                     const QColor &color)
{
    const QString trimmed = text.trimmed();
    const QRectF size = calcuTextBounds(trimmed, fontSize);
    painter.save();
    painter.setFont(Theme::helveticaNeue(fontSize));
    painter.setPen(color);
    painter.drawText(QRectF(frame.x(), frame.y() + (frame.height() - size.height()) / 2, size.width(), size.height()),
                     Qt::AlignLeft | Qt::TextSingleLine, trimmed);
    painter.restore();
}

void GRVBackRestoreBtnCell::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QString text = index.data(Qt::DisplayRole).toString().trimmed();
    // A persistent index follows its row through insertions and removals. Once that row is removed
    // it turns invalid, and the next cell painted takes over the buttons.
    if (!m_buttonsCell.isValid())
        m_buttonsCell = index;
    auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    if (view && index == m_buttonsCell) {
        // The buttons live in the viewport, whose coordinates the cell rectangle is in.
        for (QAbstractButton *button : {m_deleteBtn.data(), m_restoreBtn.data()})
            if (button && button->parentWidget() != view->viewport()) {
                // Changing a widget's parent hides it, so show() must follow. The parent test
                // keeps this from being repeated at every paint.
                button->setParent(view->viewport());
                button->show();
            }
        placeButtons(option.rect);
    }
    painter->save();
    if (!text.isEmpty()) {
        painter->setFont(Theme::helveticaNeue(13));
        painter->setPen(option.state.testFlag(QStyle::State_Selected) ? option.palette.color(QPalette::HighlightedText)
                                                                      : QColor(Qt::black));
        painter->drawText(option.rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    }
    if (m_isHasRestoreButton) {
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(QColor::fromRgbF(0.8, 0.8, 0.8));
        painter->drawLine(separator(option.rect));
    }
    painter->restore();
}
