#pragma once

#include "DrawnButton.h"

#include <QPointer>

// The album selection toggle of the albums page. It flips on the press and acts at once; the
// owner reads clickTag to tell a single click (1) from a double click (2).
class GRVDataCheckBtn : public DrawnButton
{
    Q_OBJECT

public:
    static int stateAfterPress(int state);

    // No pictures: a transparent cover over a tile.
    explicit GRVDataCheckBtn(QWidget *parent = nullptr);
    GRVDataCheckBtn(const QPixmap &checkImg, const QPixmap &unCheckImg, QWidget *parent = nullptr);

    // Keeps "N2" as the check and "N1" as the unchecked picture, state 1.
    void setCheckImageWithImageName(const QString &base);
    void setState(int state);
    int state() const { return m_state; }
    QPixmap checkImg() const { return m_checkImg; }
    QPixmap unCheckImg() const { return m_unCheckImg; }
    int clickTag() const { return m_clickTag; }
    void setClickTag(int tag) { m_clickTag = tag; }
    void setShouldNotChangeState(bool value) { m_shouldNotChangeState = value; }
    bool shouldNotChangeState() const { return m_shouldNotChangeState; }
    void setDelegate(QObject *delegate) { m_delegate = delegate; }
    QObject *delegate() const { return m_delegate; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressed(QMouseEvent *event, int clickCount) override;

private:
    QPixmap m_checkImg;
    QPixmap m_unCheckImg;
    int m_state = 0;
    int m_clickTag = 0;
    bool m_shouldNotChangeState = false;
    QPointer<QObject> m_delegate;
};
