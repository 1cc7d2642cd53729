#pragma once

#include "GRVImageCheckButton.h"

// The photo selection toggle: shows "detail_box1" when off and "detail_box2" when on, and
// acts on the press. States: 0 off, 1 on, -1 mixed.
class GRVPhotoCheckBtn : public GRVImageCheckButton
{
    Q_OBJECT

public:
    // Picture shown for a state; empty for states that keep the current picture.
    static QString imageNameForState(int state);

    // Check picture "sel2", unchecked picture "sel1" (kept for the owner).
    explicit GRVPhotoCheckBtn(QWidget *parent = nullptr);
    GRVPhotoCheckBtn(const QPixmap &checkImg, const QPixmap &unCheckImg, QWidget *parent = nullptr);

    // Keeps "N2" as the check and "N1" as the unchecked picture, shows the check picture, state 1.
    void setCheckImageWithImageName(const QString &base);
    void setState(int state);

    QPixmap currentImage() const { return m_shown; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressed(QMouseEvent *event, int clickCount) override;

private:
    QPixmap m_shown;
};
