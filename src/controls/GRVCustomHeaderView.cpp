/*
 * Draws a table's horizontal header through the table's own header cells and keeps the check
 * column's box aligned with its section. Painting asks the table for the cell of a logical section
 * and falls back to Qt's look where there is none. A left press records the section in m_pressed,
 * which selects the highlighted look until a release clears it. Geometry signals, resizes and
 * shows all lead to placeCheckButton, since the box is positioned by hand.
 */
#include "GRVCustomHeaderView.h"

#include "GRVCheckHeaderCell.h"
#include "GRVCustomHeaderTableView.h"

#include <QMouseEvent>
#include <QPainter>

GRVCustomHeaderView::GRVCustomHeaderView(GRVCustomHeaderTableView *table)
    : QHeaderView(Qt::Horizontal, table)
    , m_table(table)
{
    setFixedHeight(kHeight);
    setHighlightSections(false);
    setSectionsClickable(true);
    // The last section takes up spare width, so its size can change with the header's.
    setStretchLastSection(true);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(this, &QHeaderView::sectionResized, this, &GRVCustomHeaderView::placeCheckButton);
    connect(this, &QHeaderView::sectionMoved, this, &GRVCustomHeaderView::placeCheckButton);
    connect(this, &QHeaderView::sectionCountChanged, this, &GRVCustomHeaderView::placeCheckButton);
    connect(this, &QHeaderView::geometriesChanged, this, &GRVCustomHeaderView::placeCheckButton);
}

QSize GRVCustomHeaderView::sizeHint() const
{
    // Only the height is overridden; it matches the fixed height set in the constructor.
    return {QHeaderView::sizeHint().width(), kHeight};
}

void GRVCustomHeaderView::placeCheckButton()
{
    GRVCheckHeaderCell *cell = m_table->checkBoxCell();
    if (!cell)
        return;
    const int column = m_table->columnForIdentifier(GRVCustomHeaderTableView::kCheckColumn);
    // With no visible check column the box gets an empty rectangle instead of keeping its old
    // place.
    if (column < 0 || isSectionHidden(column) || column >= count()) {
        cell->placeCheckButton({});
        return;
    }
    // The viewport position already allows for scrolling and moved sections: a section starting at
    // 120 with the header scrolled by 50 gives x = 70.
    cell->placeCheckButton(QRect(sectionViewportPosition(column), 0, sectionSize(column), height()));
}

void GRVCustomHeaderView::paintEvent(QPaintEvent *event)
{
    {
        // The face beyond the last section.
        QPainter painter(viewport());
        painter.fillRect(event->rect(), Qt::white);
    }
    // The fill's painter must be gone by now, because the base class opens its own on the same
    // viewport and Qt allows one at a time.
    QHeaderView::paintEvent(event);
}

void GRVCustomHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    const GRVCustomHeaderCell *cell = m_table->headerCell(logicalIndex);
    if (!cell) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    // One painter serves all sections, so a cell's pen, font or clip must not leak into the next.
    painter->save();
    if (logicalIndex == m_pressed)
        cell->highlight(*painter, rect);
    else
        cell->drawWithFrame(*painter, rect);
    painter->restore();
}

void GRVCustomHeaderView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && sectionsClickable()) {
        // This is a logical index, as in paintSection, so it still matches after columns are
        // reordered. Past the last section it is -1 and nothing is highlighted.
        m_pressed = logicalIndexAt(event->position().toPoint());
        viewport()->update();
    }
    QHeaderView::mousePressEvent(event);
}

void GRVCustomHeaderView::mouseReleaseEvent(QMouseEvent *event)
{
    // The base class goes first, so slots it calls during the release can still read the pressed
    // section.
    QHeaderView::mouseReleaseEvent(event);
    if (m_pressed >= 0) {
        m_pressed = -1;
        viewport()->update();
    }
}

void GRVCustomHeaderView::resizeEvent(QResizeEvent *event)
{
    QHeaderView::resizeEvent(event);
    placeCheckButton();
}

void GRVCustomHeaderView::showEvent(QShowEvent *event)
{
    QHeaderView::showEvent(event);
    placeCheckButton();
}
