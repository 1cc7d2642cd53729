/*
 * Works out the geometry of a list column's header section and paints it with a QPainter handed in
 * by the caller. drawWithFrame and highlight both begin with drawInRect, which lays down the
 * background and then the title; the first adds the sort picture, the second a small polygon. The
 * static rectangle functions depend on their arguments alone, so positions can be computed without
 * a cell. The setters here emit changed() on each call, even when the value stays the same.
 */
#include "GRVCustomHeaderCell.h"

#include "ImageStore.h"
#include "Theme.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>

namespace {

QGradientStops whiteStops()
{
    return {{0.0, Qt::white}, {0.5, Qt::white}, {1.0, Qt::white}};
}

} // namespace

// A cell 100 wide and 24 high with a left-aligned title, drop 2 and priority 1 gives x 10, y 2,
// width 90, height 22. With priority 0 the width is 82, and the left inset applies even to an
// empty title.
QRect GRVCustomHeaderCell::titleRect(const QRect &cell, int priority, bool hasTitle, Qt::Alignment alignment, int drop)
{
    QRect r = cell;
    const bool left = (alignment & Qt::AlignHorizontal_Mask) == Qt::AlignLeft
                      || (alignment & Qt::AlignHorizontal_Mask) == Qt::AlignLeading;
    if (priority != 0) {
        if (hasTitle && left)
            r.adjust(10, 0, 0, 0);
    } else {
        r.setWidth(r.width() - 8);
        if (left)
            r.adjust(10, 0, 0, 0);
    }
    // Only the top edge moves, so the rectangle gets shorter and vertically centred text sinks by
    // half of drop.
    return r.adjusted(0, drop, 0, 0);
}

QRect GRVCustomHeaderCell::triangleRect(const QRect &cell, const QSize &imageSize)
{
    // x plus width is one more than QRect::right(), so the offsets count from the cell's outer
    // edge. In a cell 100 wide and 24 high at the origin, an 8 by 6 picture lands at (82, 9), its
    // centre 14 pixels from that edge.
    const int right = cell.x() + cell.width();
    return {right - 14 - imageSize.width() / 2, cell.y() + cell.height() / 2 - imageSize.height() / 2,
            imageSize.width(), imageSize.height()};
}

QPolygon GRVCustomHeaderCell::sortIndicator(const QRect &cell, bool ascending)
{
    const int right = cell.x() + cell.width();
    if (ascending) {
        const int bottom = cell.y() + cell.height();
        // For a cell 100 by 24 at the origin the points are (88, 19), (92, 12) and (96, 19): the
        // middle one is higher, so the shape points up.
        return QPolygon({QPoint(right - 12, bottom - 5), QPoint(right - 8, bottom - 12), QPoint(right - 4, bottom - 5)});
    }
    return QPolygon({QPoint(right - 12, cell.y() + 5), QPoint(right - 8, cell.y() + 12), QPoint(right - 4, cell.y() + 5)});
}

GRVCustomHeaderCell::GRVCustomHeaderCell(const QString &title, QObject *parent)
    : QObject(parent)
    , m_title(title)
    , m_gradient(whiteStops())
    , m_ascendingImage(ImageStore::shared().named(QStringLiteral("triangle")))
    , m_descendingImage(ImageStore::shared().named(QStringLiteral("triangle2")))
{
}

void GRVCustomHeaderCell::setTitle(const QString &title)
{
    m_title = title;
    Q_EMIT changed();
}

void GRVCustomHeaderCell::setTextAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    Q_EMIT changed();
}

void GRVCustomHeaderCell::setIsAscending(bool ascending)
{
    m_isAscending = ascending;
    Q_EMIT changed();
}

void GRVCustomHeaderCell::setIsShowTriangle(bool show)
{
    m_isShowTriangle = show;
    Q_EMIT changed();
}

void GRVCustomHeaderCell::setHasTitleBorderline(bool has)
{
    m_hasTitleBorderline = has;
    Q_EMIT changed();
}

void GRVCustomHeaderCell::setHasLeftTitleBorderLine(bool has)
{
    m_hasLeftTitleBorderLine = has;
    Q_EMIT changed();
}

void GRVCustomHeaderCell::setPriority(int priority)
{
    m_priority = priority;
    Q_EMIT changed();
}

void GRVCustomHeaderCell::setSortAscending(bool ascending, int priority)
{
    // Both values are stored before the single signal, so a receiver never sees the new direction
    // with the old priority.
    m_isAscending = ascending;
    m_priority = priority;
    Q_EMIT changed();
}

void GRVCustomHeaderCell::setBackgroundgradient(const QGradientStops &stops)
{
    m_gradient = stops;
    Q_EMIT changed();
}

QPixmap GRVCustomHeaderCell::currentTriangle() const
{
    if (!m_isShowTriangle)
        return {};
    return m_isAscending ? m_ascendingImage : m_descendingImage;
}

void GRVCustomHeaderCell::fillGradient(QPainter &painter, const QRect &rect) const
{
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setStops(m_gradient);
    painter.fillRect(rect, gradient);
}

void GRVCustomHeaderCell::drawBorderLines(QPainter &painter, const QRect &rect, int left) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Theme::headerLine(), 1));
    // Subtracting 1 gives the last pixel inside the rectangle; the lines would otherwise fall
    // outside the section.
    const int right = rect.x() + rect.width() - 1;
    const int bottom = rect.y() + rect.height() - 1;
    if (m_hasLeftTitleBorderLine)
        painter.drawLine(left, rect.y() + 1, left, bottom);
    painter.drawLine(left, bottom, right, bottom);
    painter.drawLine(left, rect.y(), right, rect.y());
    painter.restore();
}

void GRVCustomHeaderCell::drawBackgroundInRect(QPainter &painter, const QRect &rect) const
{
    if (m_hasTitleBorderline) {
        fillGradient(painter, rect);
        drawBorderLines(painter, rect, rect.x());
    } else {
        // Without border lines, the top and bottom pixel rows are left unpainted.
        fillGradient(painter, rect.adjusted(0, 1, 0, -1));
    }
}

void GRVCustomHeaderCell::drawTitle(QPainter &painter, const QRect &rect, const QFont &font, const QColor &colour) const
{
    if (m_title.isEmpty() || rect.width() <= 0)
        return;
    painter.save();
    painter.setFont(font);
    painter.setPen(colour);
    const QString shown = QFontMetrics(font).elidedText(m_title, Qt::ElideRight, rect.width());
    painter.drawText(rect, int(m_alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    painter.restore();
}

void GRVCustomHeaderCell::drawInRect(QPainter &painter, const QRect &rect) const
{
    drawBackgroundInRect(painter, rect);
    // The room kept for the triangle is measured from the ascending picture in both directions, so
    // the title does not shift or elide differently when the sort order flips.
    QRect title = titleRect(rect, m_priority, !m_title.isEmpty(), m_alignment, titleDrop());
    // Keep the title clear of the triangle.
    if (m_isShowTriangle && !m_ascendingImage.isNull())
        title.setRight(qMin(title.right(), triangleRect(rect, ImageStore::naturalSize(m_ascendingImage)).left() - 4));
    drawTitle(painter, title, Theme::helveticaNeue(12), Theme::rgb(53, 53, 53));
}

void GRVCustomHeaderCell::drawWithFrame(QPainter &painter, const QRect &frame) const
{
    drawInRect(painter, frame);
    const QPixmap triangle = currentTriangle();
    if (triangle.isNull())
        return;
    // Both directions are drawn at the ascending picture's size.
    const QSize size = m_ascendingImage.isNull() ? ImageStore::naturalSize(triangle)
                                                 : ImageStore::naturalSize(m_ascendingImage);
    painter.drawPixmap(triangleRect(frame, size), triangle, triangle.rect());
}

void GRVCustomHeaderCell::highlight(QPainter &painter, const QRect &frame) const
{
    drawInRect(painter, frame);
    // Only a cell of priority 0 shows the indicator; the others fill it with clear colour.
    if (m_priority != 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPolygon(sortIndicator(frame, m_isAscending));
    painter.restore();
}
