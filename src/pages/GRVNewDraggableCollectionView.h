#pragma once

#include <QListView>

#include <functional>

// An older grid view with a fixed cell geometry (7 cells of 134 pixels to a row): a press
// reports the cell number under it (from 1), or -1 in a gap. No page creates it.
class GRVNewDraggableCollectionView : public QListView
{
    Q_OBJECT

public:
    explicit GRVNewDraggableCollectionView(QWidget *parent = nullptr);

    // Cell number of a point in view coordinates: row * 7 + column + 1, or -1 between cells.
    static int cellNumberAt(const QPoint &point);
    // Told the cell number of every press.
    void setTotalCountHandler(std::function<void(int)> handler) { m_handler = std::move(handler); }

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    std::function<void(int)> m_handler;
};
