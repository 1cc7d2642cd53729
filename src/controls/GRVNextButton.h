#pragma once

#include "DrawnButton.h"

// A button with four pictures named from one base name N: "N1" disabled, "N2" normal,
// "N3" hover, "N4" pressed. It acts on a release inside while enabled.
class GRVNextButton : public DrawnButton
{
    Q_OBJECT

public:
    enum class Phase { Normal, Hover, Pressed };
    // Digit of the picture shown: 1 disabled, 2 normal, 3 hover, 4 pressed.
    static int imageDigit(bool enabled, Phase phase);

    explicit GRVNextButton(QWidget *parent = nullptr);
    explicit GRVNextButton(const QRect &frame, QWidget *parent = nullptr);

    // Loads "N1".."N4".
    void setImageWithWithPrefixImageName(const QString &base);
    void setMouseEnableImage(const QPixmap &image);
    QPixmap mouseEnableImage() const { return m_images[0]; }
    void setMouseExitImage(const QPixmap &image);
    QPixmap mouseExitImage() const { return m_images[1]; }
    void setMouseEnteredImage(const QPixmap &image);
    QPixmap mouseEnteredImage() const { return m_images[2]; }
    void setMouseDownImage(const QPixmap &image);
    QPixmap mouseDownImage() const { return m_images[3]; }

    Phase phase() const { return m_phase; }
    QPixmap currentImage() const { return m_images[imageDigit(isEnabled(), m_phase) - 1]; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mouseEntered() override;
    void mouseExited() override;
    void mousePressed(QMouseEvent *event, int clickCount) override;
    void mouseReleased(QMouseEvent *event, bool inside) override;

private:
    void setPhase(Phase phase);

    QPixmap m_images[4];
    Phase m_phase = Phase::Normal;
};
