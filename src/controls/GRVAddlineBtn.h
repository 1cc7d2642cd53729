#pragma once

#include "DrawnButton.h"

// The photo-junk page's pill-shaped text button: a rounded fill (radius 20) whose colour
// follows the pointer (mouseEnterColor under it, mouseDownColor while pressed, mouseUpColor
// otherwise), with a white one-line title. It acts on a release inside while enabled. The
// title sits where it would on a 42-pixel button, whatever the button's height.
class GRVAddlineBtn : public DrawnButton
{
    Q_OBJECT

public:
    // Interaction states of buttonType().
    enum State { Entered = 1, Exited = 2, Released = 3, Pressed = 4 };
    static constexpr int kRadius = 20;
    static constexpr int kDesignHeight = 42;

    // The title's rectangle for a measured size on a button of a width.
    static QRectF titleRect(int buttonWidth, const QSizeF &title);

    explicit GRVAddlineBtn(QWidget *parent = nullptr);

    QString btnName() const { return m_btnName; }
    void setBtnName(const QString &name);
    int buttonType() const { return m_buttonType; }
    QColor lineColor() const { return m_lineColor; }
    void setLineColor(const QColor &colour);
    QColor mouseDownColor() const { return m_mouseDownColor; }
    void setMouseDownColor(const QColor &colour) { m_mouseDownColor = colour; }
    QColor mouseUpColor() const { return m_mouseUpColor; }
    // Also the fill at rest.
    void setMouseUpColor(const QColor &colour);
    QColor mouseEnterColor() const { return m_mouseEnterColor; }
    void setMouseEnterColor(const QColor &colour) { m_mouseEnterColor = colour; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseEntered() override;
    void mouseExited() override;
    void mousePressed(QMouseEvent *event, int clickCount) override;
    void mouseReleased(QMouseEvent *event, bool inside) override;

private:
    void show(State state, const QColor &colour);

    QString m_btnName;
    int m_buttonType = Exited;
    QColor m_lineColor;
    QColor m_mouseDownColor;
    QColor m_mouseUpColor;
    QColor m_mouseEnterColor;
};
