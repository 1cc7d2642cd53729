/*
 * Remembers the bar positions after each scroll it lets through, so that a refused scroll can be
 * put back to them. The border setters all end in updateBorders(), which hands the overlay its
 * edges and colour.
 */
#include "GRVScrollView.h"

#include "EdgeLinesOverlay.h"
#include "Theme.h"

#include <QScrollBar>
#include <QSignalBlocker>

GRVScrollView::GRVScrollView(QWidget *parent)
    : QScrollArea(parent)
    , m_borderColor(Theme::rgb(229, 229, 229))
    , m_borders(new EdgeLinesOverlay(this))
{
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    updateBorders();
}

void GRVScrollView::setRightBorder(bool value)
{
    m_rightBorder = value;
    updateBorders();
}

void GRVScrollView::setIsDrawFrame(bool value)
{
    m_isDrawFrame = value;
    updateBorders();
}

void GRVScrollView::setBorderColor(const QColor &colour)
{
    m_borderColor = colour;
    updateBorders();
}

void GRVScrollView::updateBorders()
{
    // The full frame wins over the side borders; their settings are kept and show again once it is
    // off.
    if (m_isDrawFrame)
        m_borders->setEdges({true, true, true, true}, Theme::panelLine());
    else
        m_borders->setEdges({false, m_rightBorder, false, m_rightBorder}, m_borderColor);
}

void GRVScrollView::scrollContentsBy(int dx, int dy)
{
    if (!m_canScroll) {
        // Undo this one scroll: put the bars back without moving the contents.
        m_canScroll = true;
        // Qt calls this method from the bars' value changes, so unblocked signals would re-enter
        // it. Example: a bar refused on its way from 40 to 60 returns to 40.
        const QSignalBlocker blockH(horizontalScrollBar());
        const QSignalBlocker blockV(verticalScrollBar());
        horizontalScrollBar()->setValue(m_lastScroll.x());
        verticalScrollBar()->setValue(m_lastScroll.y());
        return;
    }
    QScrollArea::scrollContentsBy(dx, dy);
    m_lastScroll = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}
