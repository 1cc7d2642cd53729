#pragma once

#include "DrawnButton.h"

// The select-all and quick-list toggles. Its state (buttonType) is 0 none, -1 some, 1 all;
// a release inside moves none and some to all and all to none, then acts; a release outside
// changes nothing.
// Each state has a base picture name; "2" is added while the button is held down.
class GRVSelectedAllBtn : public DrawnButton
{
    Q_OBJECT

public:
    static QString highlightImageName(int state, bool held, const QString &emptyImgName,
                                      const QString &halfBtnImgName, const QString &selectedAllImgName);
    static int stateAfterClick(int state);

    explicit GRVSelectedAllBtn(QWidget *parent = nullptr);
    explicit GRVSelectedAllBtn(const QRect &frame, QWidget *parent = nullptr);

    void setEmptyImgName(const QString &name);
    QString emptyImgName() const { return m_emptyImgName; }
    void setHalfBtnImgName(const QString &name);
    QString halfBtnImgName() const { return m_halfBtnImgName; }
    void setSelectedAllImgName(const QString &name);
    QString selectedAllImgName() const { return m_selectedAllImgName; }
    void setButtonType(int state);
    int buttonType() const { return m_buttonType; }
    void setState(int state) { setButtonType(state); }
    int state() const { return m_buttonType; }
    bool ishight() const { return m_ishight; }

    // The picture name for the current state; also remembers its picture as photoImage.
    QString highlightImageName();
    QPixmap photoImage() const { return m_photoImage; }
    void setPhotoImage(const QPixmap &image) { m_photoImage = image; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressed(QMouseEvent *event, int clickCount) override;
    void mouseReleased(QMouseEvent *event, bool inside) override;

private:
    QString m_emptyImgName;
    QString m_halfBtnImgName;
    QString m_selectedAllImgName;
    int m_buttonType = 0;
    bool m_ishight = false;
    QPixmap m_photoImage;
};
