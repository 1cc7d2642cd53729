#pragma once
#include "GRVImageRefreshCollectionListener.h"

#include <QListView>

class QRubberBand;

// The grid view of every photo grid and of the quick-list strip: a QListView laid out as a
// fixed number of columns (cells stretch to share the width), scrolling itself by pixels.
// It tells its listener which positions are on screen (by arithmetic on the first cell's
// height, so it stays cheap at 50,000 rows) and turns presses into the grid's press rules:
// a press on a thumbnail clicks it (on release, so a drag can start instead), a double click
// previews it and leaves its check as it was (Qt delivers press, release, double click,
// release: the first click's change is taken back), a press elsewhere clears and can grow
// into a rubber band. In hover mode (the strip) the cell under the pointer is marked and
// presses only reach hoverPressed().
// Keys move the current cell and scroll to it (Page Down and Page Up by the rows on screen, in
// the same column; at the ends to the last or first cell); Space clicks the current thumbnail,
// Return previews it.
//
// Posts "notify_done" after each press it handles, "Import_MouseEnter"/"Import_MouseExite"
// when the pointer enters or leaves it.
class GRVBlankDraggableCollectionView : public QListView
{
    Q_OBJECT

public:
    explicit GRVBlankDraggableCollectionView(QWidget *parent = nullptr);

    // first = floor(y / h) * column; end = min((floor((y + H) / h) + 1) * column, totalCount).
    static GRVVisibleRange rangeIndexAtVisibleRect(int y, int visibleHeight, int cellHeight, int column, int totalCount);

    void setListener(GRVImageRefreshCollectionListener *listener) { m_listener = listener; }
    GRVImageRefreshCollectionListener *listener() const { return m_listener; }
    void setColumn(int column);
    int column() const { return m_column; }
    void setCellHeight(int height);
    // Cells as high as they are wide (the strip), following the view's width.
    void setSquareCells(bool square);
    int cellHeight() const { return m_cellHeight; }
    void setThumbnailSide(int side) { m_thumbnailSide = side; }
    void setTotalCount(int count) { m_totalCount = count; }
    int totalCount() const { return m_totalCount; }
    void setRefresh(bool refresh) { m_refresh = refresh; }
    bool refresh() const { return m_refresh; }
    void setIsShowBgVeiw(bool hoverMode);
    bool isShowBgVeiw() const { return m_hoverMode; }
    // An album-tile grid: its listener counts tiles, not photos (the view itself posts no counts).
    void setIsAlbumPhoto(bool album) { m_isAlbumPhoto = album; }
    bool isAlbumPhoto() const { return m_isAlbumPhoto; }
    void setTopBorder(bool border);
    bool topBorder() const { return m_topBorder; }
    // Image name tiled behind the cells (every 248 pixels), empty for none.
    void setBackgroundImageName(const QString &name);

    GRVVisibleRange visibleRange() const { return m_range; }
    // The whole grid cell of a row in viewport coordinates (visualRect() may lag behind a
    // resize, as the list keeps the first item's size).
    QRect cellRect(const QModelIndex &index) const;
    // The range of the positions on screen now; reports it when it changed or refresh is set.
    Q_INVOKABLE void showVisibleRextPhoto();
    // Scroll position of the top of the visible part, and the heights the paging rule needs.
    int visibleTop() const;
    int documentHeight() const;

Q_SIGNALS:
    // Hover mode: a press at a point of the viewport over a cell (or an invalid index).
    void hoverPressed(const QModelIndex &index, const QPoint &viewportPoint);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles = QList<int>()) override;
    void startDrag(Qt::DropActions) override {}
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    enum class Press { None, Thumbnail, Blank };
    void updateGridSize();
    // The cell a page down (or up) from the current one; scrolls the view as far.
    QModelIndex pageMove(bool down);
    QList<int> positionsIn(const QRect &viewportRect) const;

    GRVImageRefreshCollectionListener *m_listener = nullptr;
    int m_column = 5;
    int m_cellHeight = 170;
    int m_thumbnailSide = 140;
    int m_totalCount = 0;
    bool m_refresh = false;
    bool m_hoverMode = false;
    bool m_isAlbumPhoto = false;
    bool m_topBorder = false;
    bool m_squareCells = false;
    QString m_backgroundImage;
    GRVVisibleRange m_range;
    Press m_press = Press::None;
    int m_pressedRow = -1;
    int m_clickedRow = -1;   // the thumbnail the last click changed, until the next press
    QPoint m_pressedAt;
    QRubberBand *m_band = nullptr;
};
