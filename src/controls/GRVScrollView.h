#pragma once

#include <QScrollArea>

class EdgeLinesOverlay;

// A clear scroll area that can refuse exactly one scroll (canScroll cleared), with optional
// side borders and a grey frame.
class GRVScrollView : public QScrollArea
{
    Q_OBJECT

public:
    explicit GRVScrollView(QWidget *parent = nullptr);

    // Cleared, the next scroll is undone and canScroll is set again.
    void setCanScroll(bool value) { m_canScroll = value; }
    bool canScroll() const { return m_canScroll; }
    // Lines along the left and right edges in borderColor.
    void setRightBorder(bool value);
    bool rightBorder() const { return m_rightBorder; }
    // A grey (213, 213, 213) frame round the area.
    void setIsDrawFrame(bool value);
    bool isDrawFrame() const { return m_isDrawFrame; }
    void setBorderColor(const QColor &colour);
    QColor borderColor() const { return m_borderColor; }

protected:
    void scrollContentsBy(int dx, int dy) override;

private:
    void updateBorders();

    bool m_canScroll = true;
    bool m_rightBorder = false;
    bool m_isDrawFrame = false;
    QColor m_borderColor;
    QPoint m_lastScroll;
    EdgeLinesOverlay *m_borders;
};
