#pragma once

#include "DrawnButton.h"

#include <QPointer>

// The photo selection toggle: shows "detail_box1" when off and "detail_box2" when on, and
// acts on the press. States: 0 off, 1 on, -1 mixed.
class GRVPhotoCheckBtn : public DrawnButton
{
    Q_OBJECT

public:
    // Picture shown for a state; empty for states that keep the current picture.
    static QString imageNameForState(int state);
    static int stateAfterPress(int state);

    // Check picture "sel2", unchecked picture "sel1" (kept for the owner).
    explicit GRVPhotoCheckBtn(QWidget *parent = nullptr);
    GRVPhotoCheckBtn(const QPixmap &checkImg, const QPixmap &unCheckImg, QWidget *parent = nullptr);

    // Keeps "N2" as the check and "N1" as the unchecked picture, shows the check picture, state 1.
    void setCheckImageWithImageName(const QString &base);
    void setState(int state);
    int state() const { return m_state; }
    QPixmap checkImg() const { return m_checkImg; }
    QPixmap unCheckImg() const { return m_unCheckImg; }
    void setShouldNotChangeState(bool value) { m_shouldNotChangeState = value; }
    bool shouldNotChangeState() const { return m_shouldNotChangeState; }
    // Kept for the owner; not owned.
    void setDelegate(QObject *delegate) { m_delegate = delegate; }
    QObject *delegate() const { return m_delegate; }

    QPixmap currentImage() const { return m_shown; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressed(QMouseEvent *event, int clickCount) override;

private:
    QPixmap m_checkImg;
    QPixmap m_unCheckImg;
    QPixmap m_shown;
    int m_state = 0;
    bool m_shouldNotChangeState = false;
    QPointer<QObject> m_delegate;
};
