#pragma once

#include <QHeaderView>

class GRVCustomHeaderTableView;

// The horizontal header of GRVCustomHeaderTableView: 24 pixels high, each section painted by
// its column's header cell (pressed sections in their highlighted look), and the check
// column's box kept over its section whenever sections move, resize or scroll.
class GRVCustomHeaderView : public QHeaderView
{
    Q_OBJECT

public:
    static constexpr int kHeight = 24;

    explicit GRVCustomHeaderView(GRVCustomHeaderTableView *table);

    QSize sizeHint() const override;
    // The section held down by the mouse, or -1.
    int pressedSection() const { return m_pressed; }
    // Moves the check column's box over its section.
    void placeCheckButton();

protected:
    void paintEvent(QPaintEvent *event) override;
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    GRVCustomHeaderTableView *m_table;
    int m_pressed = -1;
};
