/*
 * Paints the table header in two layers, first the tiled ground over the whole viewport, then each
 * section's title through the base class. Titles, alignments and the check box cell are asked of
 * the table each time, so the header keeps only its mouse-down flag. The check box is placed again
 * whenever sections or the header's geometry change.
 */
#include "GRVImageTableHeaderView.h"

#include "GRVCheackBoxTableHeaderCell.h"
#include "GRVImageTableHeaderCell.h"
#include "GRVImageTableView.h"
#include "ImageStore.h"

#include <QMouseEvent>
#include <QPainter>

QList<QRect> GRVImageTableHeaderView::tileRects(int width, const QSize &image)
{
    QList<QRect> tiles;
    // A picture without width would never advance x, and the loop below would not end.
    if (image.width() <= 0)
        return tiles;
    int x = 0;
    // Width 250 with a picture 100 wide gives tiles at 0 and 100 and a last one 50 wide at 200.
    for (; x + image.width() <= width; x += image.width())
        tiles.append(QRect(QPoint(x, 0), image));
    if (x < width)
        tiles.append(QRect(x, 0, width - x, image.height()));
    return tiles;
}

// The table creates this header in its initialiser list, before its later members exist, so the
// constructor must only store the pointer and not call the table's methods.
GRVImageTableHeaderView::GRVImageTableHeaderView(GRVImageTableView *table)
    : QHeaderView(Qt::Horizontal, table)
    , m_table(table)
{
    setFixedHeight(kHeight);
    setSectionsClickable(true);
    setStretchLastSection(true);
    connect(this, &QHeaderView::sectionResized, this, &GRVImageTableHeaderView::placeCheckBox);
    connect(this, &QHeaderView::sectionMoved, this, &GRVImageTableHeaderView::placeCheckBox);
    connect(this, &QHeaderView::geometriesChanged, this, &GRVImageTableHeaderView::placeCheckBox);
}

QString GRVImageTableHeaderView::groundPictureName() const
{
    return m_mouseDown ? QStringLiteral("tvtitle_bg2.png") : QStringLiteral("tvtitle_bg.png");
}

void GRVImageTableHeaderView::placeCheckBox()
{
    const GRVCheackBoxTableHeaderCell *cell = m_table->checkBoxCell();
    const int column = m_table->columnForIdentifier(QStringLiteral("chkbox"));
    // There is no cell until the table has a "chkbox" column, and the identifiers may name a
    // column before the header has that section.
    if (!cell || column < 0 || column >= count())
        return;
    cell->placeBox(QRect(sectionViewportPosition(column), 0, sectionSize(column), height()));
}

void GRVImageTableHeaderView::paintEvent(QPaintEvent *event)
{
    {
        // The inner scope ends this painter before the base class opens its own on the same
        // viewport; two may not be active at once.
        QPainter painter(viewport());
        const QPixmap ground = ImageStore::shared().named(groundPictureName());
        if (!ground.isNull())
            for (const QRect &tile : tileRects(viewport()->width(), ImageStore::naturalSize(ground)))
                painter.drawPixmap(tile, ground);
    }
    QHeaderView::paintEvent(event);
}

void GRVImageTableHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    // The base version is not called, as its styled background would cover the tiles.
    GRVImageTableHeaderCell::drawWithFrame(*painter, rect, m_table->columnTitle(logicalIndex),
                                           m_table->columnAlignment(logicalIndex));
}

void GRVImageTableHeaderView::mousePressEvent(QMouseEvent *event)
{
    m_mouseDown = true;
    // The ground spans all columns, so the whole viewport is repainted, not just the pressed
    // section.
    viewport()->update();
    QHeaderView::mousePressEvent(event);
}

void GRVImageTableHeaderView::mouseReleaseEvent(QMouseEvent *event)
{
    m_mouseDown = false;
    viewport()->update();
    QHeaderView::mouseReleaseEvent(event);
}

void GRVImageTableHeaderView::resizeEvent(QResizeEvent *event)
{
    QHeaderView::resizeEvent(event);
    placeCheckBox();
}
