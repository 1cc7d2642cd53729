#pragma once

#include "DrawnButton.h"

#include <QPointer>
#include <QTimer>

// An arrow button of a rolling banner: the banner's timer pauses while the pointer is on the
// button, and the action goes out on every release while the button is enabled.
class GRVHoverButton : public DrawnButton
{
    Q_OBJECT

public:
    explicit GRVHoverButton(QWidget *parent = nullptr);
    explicit GRVHoverButton(const QRect &frame, QWidget *parent = nullptr);

    void setMouseEnteredImage(const QPixmap &image) { m_mouseEnteredImage = image; }
    QPixmap mouseEnteredImage() const { return m_mouseEnteredImage; }
    void setMouseDownImage(const QPixmap &image) { m_mouseDownImage = image; }
    QPixmap mouseDownImage() const { return m_mouseDownImage; }
    // The normal picture.
    void setMouseUpImage(const QPixmap &image);
    QPixmap mouseUpImage() const { return m_mouseUpImage; }
    // The owner's timer; not owned.
    void setTimer(QTimer *timer) { m_timer = timer; }
    QTimer *timer() const { return m_timer; }
    // Hiding also clears the shown picture; it comes back with the next enter or exit.
    void setHidden(bool hidden);

    QPixmap currentImage() const { return m_shown; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseEntered() override;
    void mouseExited() override;
    void mousePressed(QMouseEvent *event, int clickCount) override;
    void mouseReleased(QMouseEvent *event, bool inside) override;

private:
    void showImage(const QPixmap &image);
    void pauseTimer();

    QPixmap m_mouseEnteredImage;
    QPixmap m_mouseDownImage;
    QPixmap m_mouseUpImage;
    QPixmap m_shown;
    QPointer<QTimer> m_timer;
};
