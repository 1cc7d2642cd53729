#pragma once

#include <QAbstractButton>
#include <QPixmap>

// Base of the image buttons that load their three looks (normal, hover, pressed) from one
// base name and keep Qt's own press tracking: the pressed picture shows while the mouse is
// held inside, and the action (clicked) goes out on a release inside. A press or a release
// puts the normal picture back; the hover picture returns with the next entry.
class GRVHoverImageButton : public QAbstractButton
{
    Q_OBJECT

public:
    enum class Look { Normal, Hover, Pressed };

    QPixmap _mouseExitImage() const { return m_normal; }
    void set_mouseExitImage(const QPixmap &image);
    QPixmap _mouseEnterImage() const { return m_hover; }
    void set_mouseEnterImage(const QPixmap &image);
    QPixmap _mouseDownImage() const { return m_pressed; }
    void set_mouseDownImage(const QPixmap &image);

    Look look() const;
    // The picture shown now (the normal one where a look has no picture).
    QPixmap currentImage() const;

    QSize sizeHint() const override;

protected:
    enum class Hover { WhileEnabled, Always, Never };
    GRVHoverImageButton(Hover hover, QWidget *parent);
    // Loads normal, hover and pressed pictures by name (an empty name: no picture).
    void loadImages(const QString &normal, const QString &hover, const QString &pressed);

    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Hover m_hoverPolicy;
    bool m_hovered = false;
    QPixmap m_normal;
    QPixmap m_hover;
    QPixmap m_pressed;
};
