#pragma once

#include <QWidget>

// Lines along chosen edges of a scroll area, drawn above its contents. It covers its parent,
// follows its size and lets every mouse event through.
class EdgeLinesOverlay : public QWidget
{
    Q_OBJECT

public:
    struct Edges
    {
        bool top = false;
        bool left = false;
        bool bottom = false;
        bool right = false;
    };

    explicit EdgeLinesOverlay(QWidget *parent);

    void setEdges(const Edges &edges, const QColor &colour);
    Edges edges() const { return m_edges; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    Edges m_edges;
    QColor m_colour;
};
