#pragma once

#include <QPixmap>
#include <QWidget>

// Shows a picture and moves it by the whole distance of a mouse drag when the button is
// released. It refuses nothing dropped on it but takes nothing either. No page creates it.
class GRVDraggingView : public QWidget
{
    Q_OBJECT

public:
    // The picture starts centred in the frame.
    GRVDraggingView(const QRect &frame, const QPixmap &picture, QWidget *parent = nullptr);

    QPoint offset() const { return m_offset; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // Whether a release moves the picture.
    virtual bool movable() const { return true; }
    void setOffset(const QPoint &offset) { m_offset = offset; }

    QPixmap m_picture;

private:
    QPoint m_offset;
    QPoint m_pressedAt;
    QPoint m_draggedTo;
    bool m_dragged = false;
};
