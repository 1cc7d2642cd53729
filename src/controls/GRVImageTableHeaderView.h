#pragma once

#include <QHeaderView>

class GRVImageTableView;

// The header of GRVImageTableView: 24 high, its ground tiled from "tvtitle_bg.png"
// ("tvtitle_bg2.png" while the mouse is held on it), the column titles drawn on top.
class GRVImageTableHeaderView : public QHeaderView
{
    Q_OBJECT

public:
    static constexpr int kHeight = 24;
    // Whole tiles at the picture's width from x 0, and a last partial tile (the whole picture
    // squeezed into it) for what remains of a width.
    static QList<QRect> tileRects(int width, const QSize &image);

    explicit GRVImageTableHeaderView(GRVImageTableView *table);

    bool isMouseDown() const { return m_mouseDown; }
    QString groundPictureName() const;
    void placeCheckBox();

protected:
    void paintEvent(QPaintEvent *event) override;
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    GRVImageTableView *m_table;
    bool m_mouseDown = false;
};
