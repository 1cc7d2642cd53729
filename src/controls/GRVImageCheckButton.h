#pragma once

#include "DrawnButton.h"

#include <QPointer>

// A selection toggle that acts on the press and keeps a check and an unchecked picture.
// States: 0 off, 1 on, -1 mixed.
class GRVImageCheckButton : public DrawnButton
{
    Q_OBJECT

public:
    // A press turns an off toggle on, and an on or mixed one off.
    static int stateAfterPress(int state);

    int state() const { return m_state; }
    QPixmap checkImg() const { return m_checkImg; }
    QPixmap unCheckImg() const { return m_unCheckImg; }
    void setShouldNotChangeState(bool value) { m_shouldNotChangeState = value; }
    bool shouldNotChangeState() const { return m_shouldNotChangeState; }
    // Kept for the owner; not owned.
    void setDelegate(QObject *delegate) { m_delegate = delegate; }
    QObject *delegate() const { return m_delegate; }

protected:
    GRVImageCheckButton(const QPixmap &checkImg, const QPixmap &unCheckImg, int state, QWidget *parent);

    // Keeps "N2" as the check and "N1" as the unchecked picture.
    void loadCheckImages(const QString &base);
    void storeState(int state) { m_state = state; }

private:
    QPixmap m_checkImg;
    QPixmap m_unCheckImg;
    int m_state = 0;
    bool m_shouldNotChangeState = false;
    QPointer<QObject> m_delegate;
};
