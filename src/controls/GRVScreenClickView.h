#pragma once

#include <QPixmap>
#include <QWidget>

// A cover that swallows the mouse: presses and releases go no further, hovering takes the
// keyboard focus away from what lies below, and it shows no tool tip.
class GRVScreenClickView : public QWidget
{
    Q_OBJECT

public:
    explicit GRVScreenClickView(QWidget *parent = nullptr);

    void setBackgroundImage(const QPixmap &image) { m_backgroundImage = image; }
    QPixmap backgroundImage() const { return m_backgroundImage; }

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QPixmap m_backgroundImage;
};
