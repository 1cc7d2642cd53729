#pragma once
#include <QWidget>

// A tile frame that shows the "categories_hover" picture at (3, 3) while the mouse is over it.
// Only layouts use it; the albums page paints its tiles itself.
class GRVAlbumView : public QWidget
{
    Q_OBJECT

public:
    explicit GRVAlbumView(QWidget *parent = nullptr);

    bool isEntered() const { return m_isEntered; }
    void setIsEntered(bool entered);
    bool isClicked() const { return m_isClicked; }
    void setIsClicked(bool clicked);
    bool ismark() const { return m_ismark; }
    void setIsmark(bool mark) { m_ismark = mark; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_isEntered = false;
    bool m_isClicked = false;
    bool m_ismark = false;
};
