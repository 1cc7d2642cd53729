#pragma once

#include "DrawnButton.h"

// The three-state check box (table headers, loose check boxes). States: 0 off, 1 on,
// -1 mixed. A press moves mixed to on and toggles on and off, then acts at once.
class GRVCheckBtn : public DrawnButton
{
    Q_OBJECT

public:
    enum class ImageRole { On, Off, Mixed };
    static ImageRole imageFor(int state);
    static int stateAfterPress(int state);
    static Qt::CheckState toCheckState(int state);
    static int fromCheckState(Qt::CheckState state);

    // Pictures "box_select1" (on), "box_default1" (off), "box_mix_select1" (mixed).
    explicit GRVCheckBtn(QWidget *parent = nullptr);
    GRVCheckBtn(const QPixmap &checkImg, const QPixmap &unCheckImg, const QPixmap &mixImg, QWidget *parent = nullptr);
    // Without a mixed state: setting -1 gives on.
    GRVCheckBtn(const QPixmap &checkImg, const QPixmap &unCheckImg, QWidget *parent = nullptr);

    // On picture "N2", off picture "N1".
    void setCheckStateImage(const QString &base);
    void setState(int state);
    int state() const { return m_state; }
    Qt::CheckState checkState() const { return toCheckState(m_state); }

    void setCheckImg(const QPixmap &image);
    QPixmap checkImg() const { return m_checkImg; }
    void setUnCheckImg(const QPixmap &image);
    QPixmap unCheckImg() const { return m_unCheckImg; }
    void setMixImg(const QPixmap &image);
    QPixmap mixImg() const { return m_mixImg; }
    void setShouldNotChangeState(bool value) { m_shouldNotChangeState = value; }
    bool shouldNotChangeState() const { return m_shouldNotChangeState; }
    // A press only sends the action, keeps the state, and works while disabled too.
    void setIsbackUpsettingBtn(bool value);
    bool isbackUpsettingBtn() const { return m_isbackUpsettingBtn; }
    bool allowsMixedState() const { return m_allowsMixed; }

    QPixmap currentImage() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressed(QMouseEvent *event, int clickCount) override;

private:
    QPixmap m_checkImg;
    QPixmap m_unCheckImg;
    QPixmap m_mixImg;
    int m_state = 0;
    bool m_allowsMixed = true;
    bool m_shouldNotChangeState = false;
    bool m_isbackUpsettingBtn = false;
};
