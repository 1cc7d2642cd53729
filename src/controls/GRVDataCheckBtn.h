#pragma once

#include "GRVImageCheckButton.h"

// The album selection toggle of the albums page. It flips on the press and acts at once; the
// owner reads clickTag to tell a single click (1) from a double click (2).
class GRVDataCheckBtn : public GRVImageCheckButton
{
    Q_OBJECT

public:
    // No pictures: a transparent cover over a tile.
    explicit GRVDataCheckBtn(QWidget *parent = nullptr);
    GRVDataCheckBtn(const QPixmap &checkImg, const QPixmap &unCheckImg, QWidget *parent = nullptr);

    // Keeps "N2" as the check and "N1" as the unchecked picture, state 1.
    void setCheckImageWithImageName(const QString &base);
    void setState(int state);
    int clickTag() const { return m_clickTag; }
    void setClickTag(int tag) { m_clickTag = tag; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressed(QMouseEvent *event, int clickCount) override;

private:
    int m_clickTag = 0;
};
