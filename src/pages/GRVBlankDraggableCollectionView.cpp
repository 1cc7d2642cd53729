/*
 * Lays photo cells out as a grid of m_column columns and reports to m_listener what the user does
 * and which cells are on screen. Scrolling, resizing and new rows lead to showVisibleRextPhoto,
 * which works out the visible range by arithmetic and passes it on when it has changed. A left
 * press sets m_press, and the move, release or double click that follows turns it into a drag, a
 * band, a click or a preview. In hover mode presses only leave as hoverPressed. Keys end in the
 * same listener calls as clicks.
 */
#include "GRVBlankDraggableCollectionView.h"

#include "GRVCollectionItemView.h"
#include "GRVPhotoImageView.h"
#include "GRVPhotoRecords.h"

#include <ImageStore.h>
#include <KeyBrowsing.h>
#include <NotificationCenter.h>

#include <QApplication>
#include <QDragMoveEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QScrollBar>

GRVBlankDraggableCollectionView::GRVBlankDraggableCollectionView(QWidget *parent)
    : QListView(parent)
{
    setViewMode(QListView::ListMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A scroll bar that comes and goes would change the columns under the pointer.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setAcceptDrops(true);   // to refuse drops itself, never to take one
    setFocusPolicy(Qt::StrongFocus);
    verticalScrollBar()->setSingleStep(m_cellHeight / 4);
    updateGridSize();
}

// The end is the row after the one holding the bottom edge, cut to the total. With y 250, height
// 500, cells of 100, 4 columns and 30 photos, first is 2 * 4 = 8 and end is min(8 * 4, 30) = 30,
// so the range is 8 with length 22. A bottom edge exactly on a row border takes in the row below
// it. Past the last photo the length is 0.
GRVVisibleRange GRVBlankDraggableCollectionView::rangeIndexAtVisibleRect(int y, int visibleHeight, int cellHeight,
                                                                         int column, int totalCount)
{
    if (cellHeight <= 0 || column <= 0 || totalCount <= 0)
        return {};
    const int first = std::min((y / cellHeight) * column, totalCount);
    const int end = std::min(((y + visibleHeight) / cellHeight + 1) * column, totalCount);
    return {first, std::max(0, end - first)};
}

void GRVBlankDraggableCollectionView::setColumn(int column)
{
    // At least 1, since the column count is a divisor throughout this class.
    m_column = std::max(1, column);
    updateGridSize();
}

void GRVBlankDraggableCollectionView::setCellHeight(int height)
{
    // Also a divisor, so at least 1. With square cells updateGridSize replaces this height by the
    // cell width at once.
    m_cellHeight = std::max(1, height);
    verticalScrollBar()->setSingleStep(m_cellHeight / 4);
    updateGridSize();
}

void GRVBlankDraggableCollectionView::setSquareCells(bool square)
{
    // Switching square cells off keeps the last computed height until setCellHeight is called.
    m_squareCells = square;
    updateGridSize();
}

void GRVBlankDraggableCollectionView::setIsShowBgVeiw(bool hoverMode)
{
    m_hoverMode = hoverMode;
    // Tracking delivers moves while no button is down, which hovering needs.
    setMouseTracking(hoverMode);
    viewport()->setAttribute(Qt::WA_Hover, hoverMode);
}

void GRVBlankDraggableCollectionView::setTopBorder(bool border)
{
    if (m_topBorder == border)
        return;
    m_topBorder = border;
    viewport()->update();
}

void GRVBlankDraggableCollectionView::setBackgroundImageName(const QString &name)
{
    m_backgroundImage = name;
    viewport()->update();
}

void GRVBlankDraggableCollectionView::updateGridSize()
{
    // One pixel spare: the list wraps a row that would touch the right edge.
    const int width = std::max(1, (viewport()->width() - 1) / m_column);
    if (m_squareCells) {
        m_cellHeight = width;
        verticalScrollBar()->setSingleStep(std::max(1, m_cellHeight / 4));
    }
    setGridSize(QSize(width, m_cellHeight));
}

// The item's rectangle stretched to the whole grid cell, in viewport coordinates, so hit tests and
// the band use the same cell. An index without a visible place gives an empty rectangle.
QRect GRVBlankDraggableCollectionView::cellRect(const QModelIndex &index) const
{
    const QRect r = visualRect(index);
    return r.isValid() ? QRect(r.topLeft(), gridSize()) : QRect();
}

int GRVBlankDraggableCollectionView::visibleTop() const
{
    // With scrolling per pixel, set in the constructor, the bar's value is the top edge in pixels.
    return verticalScrollBar()->value();
}

int GRVBlankDraggableCollectionView::documentHeight() const
{
    // Rounded up: 10 photos in 4 columns make (10 + 3) / 4 = 3 rows.
    const int rows = model() ? (model()->rowCount() + m_column - 1) / m_column : 0;
    return rows * m_cellHeight;
}

void GRVBlankDraggableCollectionView::showVisibleRextPhoto()
{
    const GRVVisibleRange range = rangeIndexAtVisibleRect(visibleTop(), viewport()->height(), m_cellHeight, m_column, m_totalCount);
    if (!(range == m_range)) {
        const GRVVisibleRange old = m_range;
        // Stored before the listener is called, so a call that comes back here from the listener
        // finds the range unchanged and doesn't report it again.
        m_range = range;
        if (m_listener)
            m_listener->loadingCollectionThumbnilImage(old, range);
    }
    // A pending refresh is reported even if the range stands still, with the same range as old and
    // new. It is cleared first, so it is sent once.
    if (m_refresh) {
        m_refresh = false;
        if (m_listener)
            m_listener->loadingCollectionThumbnilImage(m_range, m_range);
    }
}

// Only rows on screen are tested, as the band lies within the viewport's coordinates. The
// thumbnail's rectangle must meet the band; touching a cell's margin is not enough.
QList<int> GRVBlankDraggableCollectionView::positionsIn(const QRect &viewportRect) const
{
    QList<int> out;
    const int rows = model() ? model()->rowCount() : 0;
    const GRVVisibleRange range = rangeIndexAtVisibleRect(visibleTop(), viewport()->height(), m_cellHeight, m_column, rows);
    for (int row = range.location; row < range.end(); ++row) {
        const QRect cell = cellRect(model()->index(row, 0));
        if (GRVPhotoImageView::thumbnailRect(cell, m_thumbnailSide).intersects(viewportRect))
            out << row;
    }
    return out;
}

void GRVBlankDraggableCollectionView::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    if (m_hoverMode) {
        Q_EMIT hoverPressed(index, at);
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QListView::mousePressEvent(event);
        return;
    }
    // A new press forgets the previous click, so only the click just before a double click can be
    // taken back.
    m_clickedRow = -1;
    m_pressedAt = at;
    if (index.isValid() && GRVCollectionItemView::isOnThumbnail(cellRect(index), at, m_thumbnailSide)) {
        m_press = Press::Thumbnail;
        m_pressedRow = index.row();
    } else {
        m_press = Press::Blank;
        m_pressedRow = -1;
        // Told at the press, before it is known whether a band will follow.
        if (m_listener)
            m_listener->blankPressed();
    }
    NotificationCenter::defaultCenter().postNotification(GRVPhotoRecords::kNotifyDone, true);
}

void GRVBlankDraggableCollectionView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (m_press == Press::Thumbnail && (at - m_pressedAt).manhattanLength() >= QApplication::startDragDistance()) {
        // Cleared before the call, so further moves don't start a second drag and the release
        // after it doesn't click the photo.
        m_press = Press::None;
        if (m_listener)
            m_listener->dragOutStarted(m_pressedRow);
        return;
    }
    if (m_press == Press::Blank && GRVCollectionItemView::startsBand(m_pressedAt, at)) {
        if (!m_band)
            m_band = new QRubberBand(QRubberBand::Rectangle, viewport());
        // Normalized, because dragging up or left gives a rectangle of negative size.
        m_band->setGeometry(QRect(m_pressedAt, at).normalized());
        m_band->show();
        return;
    }
    QListView::mouseMoveEvent(event);
}

void GRVBlankDraggableCollectionView::mouseReleaseEvent(QMouseEvent *event)
{
    // The click counts on release and not on press, which leaves the move handler time to turn it
    // into a drag.
    const Press press = std::exchange(m_press, Press::None);
    if (press == Press::Thumbnail && m_listener) {
        // The clicked photo is where keys go on from.
        if (model() && selectionModel())
            selectionModel()->setCurrentIndex(model()->index(m_pressedRow, 0), QItemSelectionModel::NoUpdate);
        m_clickedRow = m_pressedRow;
        m_listener->thumbnailClicked(m_pressedRow);
    } else if (press == Press::Blank && m_band && m_band->isVisible()) {
        m_band->hide();
        const QList<int> positions = positionsIn(m_band->geometry());
        if (m_listener && !positions.isEmpty())
            m_listener->addImageToQuickList(positions);
    }
    if (m_hoverMode)
        return;
    event->accept();
}

void GRVBlankDraggableCollectionView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (m_hoverMode)
        return;
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    m_press = Press::None;   // the release that follows clicks nothing
    const int clicked = std::exchange(m_clickedRow, -1);
    if (event->button() == Qt::LeftButton && index.isValid() &&
        GRVCollectionItemView::isOnThumbnail(cellRect(index), at, m_thumbnailSide) && m_listener) {
        // The first click of the double click changed this photo's check: a preview leaves it
        // as it was.
        if (clicked == index.row())
            m_listener->thumbnailClicked(clicked);
        m_listener->thumbnailDoubleClicked(index.row());
    }
}

QModelIndex GRVBlankDraggableCollectionView::pageMove(bool down)
{
    const int count = model() ? model()->rowCount() : 0;
    if (count == 0)
        return {};
    // A page is the whole rows the grid shows at once; the view scrolls as far, so the current
    // photo keeps its place on screen where it can.
    const int from = currentIndex().isValid() ? currentIndex().row() : 0;
    // Whole rows only, and at least one when the viewport is lower than a cell. With height 450,
    // cells of 100 and 4 columns the step is 4 * 4 = 16.
    const int step = std::max(1, viewport()->height() / m_cellHeight) * m_column;
    const int to = down ? std::min(from + step, count - 1) : std::max(from - step, 0);
    QScrollBar *bar = verticalScrollBar();
    // Scrolls by the rows really moved: from 9 to 25 is row 2 to row 6, 400 pixels. Near the end
    // the target is cut to the last photo, so from 25 of 30 it is 29, one row and 100 pixels.
    bar->setValue(bar->value() + (to / m_column - from / m_column) * m_cellHeight);
    return model()->index(to, 0);
}

void GRVBlankDraggableCollectionView::keyPressEvent(QKeyEvent *event)
{
    const auto move = [this, event](int action) {
        // The page moves are computed here because they scroll by whole grid rows; the other moves
        // use the list's own cursor logic.
        if (action == MovePageDown || action == MovePageUp)
            return pageMove(action == MovePageDown);
        return moveCursor(CursorAction(action), event->modifiers());
    };
    // Toggling by key goes the way of a click on the current photo, and does nothing in hover
    // mode.
    const auto toggle = [this](const QModelIndex &current) {
        if (!m_hoverMode && m_listener)
            m_listener->thumbnailClicked(current.row());
    };
    // Opens the preview without touching the check. With no current photo, no listener or in hover
    // mode the key falls through to the handling below.
    if (KeyBrowsing::isOpen(event)) {
        const QModelIndex current = currentIndex();
        if (!m_hoverMode && m_listener && current.isValid()) {
            m_listener->thumbnailDoubleClicked(current.row());
            event->accept();
            return;
        }
    }
    if (!KeyBrowsing::handleKey(this, event, move, toggle))
        QListView::keyPressEvent(event);
}

void GRVBlankDraggableCollectionView::enterEvent(QEnterEvent *event)
{
    QListView::enterEvent(event);
    NotificationCenter::defaultCenter().postNotification(GRVPhotoRecords::kMouseEnter);
}

void GRVBlankDraggableCollectionView::leaveEvent(QEvent *event)
{
    QListView::leaveEvent(event);
    NotificationCenter::defaultCenter().postNotification(GRVPhotoRecords::kMouseExit);
}

void GRVBlankDraggableCollectionView::paintEvent(QPaintEvent *event)
{
    // Painted before the cells, so it shows only where they leave room. The block ends this
    // painter before the list opens its own on the same viewport.
    if (!m_backgroundImage.isEmpty()) {
        QPainter painter(viewport());
        const QPixmap tile = ImageStore::shared().named(m_backgroundImage);
        const int tileHeight = ImageStore::naturalSize(tile).height();
        // Rounded up to cover the height: 600 gives 847 / 248 = 3 tiles, with lower edges at 212,
        // 460 and 708. The scroll position plays no part, so the pattern stays still while the
        // cells move.
        const int n = (viewport()->height() + 247) / 248;
        for (int k = 0; k < n; ++k)
            painter.drawPixmap(QRect(0, 212 + 248 * k - tileHeight, viewport()->width(), tileHeight), tile);
    }
    QListView::paintEvent(event);
    // Drawn after the cells, which would otherwise cover the line.
    if (m_topBorder) {
        QPainter painter(viewport());
        painter.setPen(QColor(227, 226, 226));
        painter.drawLine(0, 0, viewport()->width(), 0);
    }
}

void GRVBlankDraggableCollectionView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    // The cell size has to be settled first, as the visible range is computed from it.
    updateGridSize();
    showVisibleRextPhoto();
}

bool GRVBlankDraggableCollectionView::viewportEvent(QEvent *event)
{
    // The viewport narrows when the scroll bar appears: the columns follow.
    if (event->type() == QEvent::Resize)
        updateGridSize();
    return QListView::viewportEvent(event);
}

void GRVBlankDraggableCollectionView::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
    // Runs after the list has scrolled and reads the position from the bar, so dy isn't needed.
    showVisibleRextPhoto();
}

// Every cell has the grid's size whatever its data says, so a change repaints the cells it names
// and nothing more. The list's own handling would lay every row out again and repaint the whole
// viewport, once for each thumbnail that comes in.
void GRVBlankDraggableCollectionView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                                  const QList<int> &roles)
{
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

void GRVBlankDraggableCollectionView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    QListView::rowsInserted(parent, start, end);
    // New rows can come without a scroll or a resize, so the range is checked here as well.
    showVisibleRextPhoto();
}

void GRVBlankDraggableCollectionView::dragEnterEvent(QDragEnterEvent *event)
{
    // Ignoring the event lets Qt offer the drag to the parent widgets.
    event->ignore();
}

void GRVBlankDraggableCollectionView::dragMoveEvent(QDragMoveEvent *event)
{
    event->ignore();
}

void GRVBlankDraggableCollectionView::dropEvent(QDropEvent *event)
{
    event->ignore();
}
