#pragma once

#include "DrawnButton.h"

#include <QPointer>

class GRVOneKeyImageView;
class GRVOneKeyfield;
class GRVOneKeyPart;
class QParallelAnimationGroup;

// A large rounded card in a row of sister cards, like an accordion. At rest each card is 130
// wide and shows its icon centred. When the pointer rests 0.2 s on a card that zooms, it
// widens to 220 and shows its title beside the icon while the others narrow to share the
// space; 0.25 s after the pointer leaves the row the cards return to rest. A card turns blue
// under the pointer and while pressed, and sends its action on a single click released
// inside it (a double click sends it once). Clicks on its icon or text send the same action
// with the icon or text as sender.
//
// The card's tag() is its place in the row (0 leftmost); rows hold at most six cards. The
// icon may be a child of the card or of the row; it is moved with the card either way.
class GRVOneKeyButton : public DrawnButton
{
    Q_OBJECT

public:
    static constexpr int kRestWidth = 130;
    static constexpr int kWideWidth = 220;
    static constexpr int kGap = 24;
    static constexpr int kLeft = 50;
    static constexpr int kHeight = 50;
    static constexpr int kEnterDelayMs = 200;
    static constexpr int kExitDelayMs = 250;
    static constexpr int kMoveMs = 180;

    // x and width of every card of a row of n cards at rest, and with the card of a tag wide.
    static QList<std::pair<double, double>> restLayout(int cards);
    static QList<std::pair<double, double>> wideLayout(int cards, int wideTag);

    explicit GRVOneKeyButton(QWidget *parent = nullptr);

    void setTag(int tag) { m_tag = tag; }
    int tag() const { return m_tag; }
    void setImageView(GRVOneKeyImageView *icon);
    GRVOneKeyImageView *imageView() const;
    void setTitleField(GRVOneKeyfield *field);
    GRVOneKeyfield *titleField() const;
    void setNormalImage(const QPixmap &normal, const QPixmap &over);
    void setRelatedButtonsArray(const QList<GRVOneKeyButton *> &cards);
    QList<GRVOneKeyButton *> relatedButtonsArray() const;
    void setCanzoom(bool zoom) { m_canzoom = zoom; }
    bool canzoom() const { return m_canzoom; }
    void setButtontitle(const QString &title) { m_buttontitle = title; }
    QString buttontitle() const { return m_buttontitle; }
    // The title drawn now (only a wide card shows one).
    QString shownTitle() const { return m_shownTitle; }

    void setIsEntered(bool entered);
    bool isEntered() const { return m_isEntered; }
    void setIsMouseDown(bool down);
    bool isMouseDown() const { return m_isMouseDown; }

    void enterAnimation();
    void exitAnimation();
    // The row's last move started by this card is still running.
    bool isAnimating() const;

    // Called by the card's icon and text.
    void partPressed();
    void partReleased(GRVOneKeyPart *part, const QPoint &globalPos, bool singleClick);

Q_SIGNALS:
    // The action, with the card, its icon or its text as sender.
    void actionSent(QObject *sender);
    // The delayed enter and exit steps ran (whatever they decided).
    void enterStepRan();
    void exitStepRan();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mouseEntered() override;
    void mouseExited() override;
    void mousePressed(QMouseEvent *event, int clickCount) override;
    void mouseReleased(QMouseEvent *event, bool inside) override;

private:
    void enterStep();
    void exitStep();
    void applyLook();
    void sendActionFrom(QObject *sender);
    void startRowMove(QParallelAnimationGroup *group);

    int m_tag = 0;
    QPointer<GRVOneKeyImageView> m_imageView;
    QPointer<GRVOneKeyfield> m_titleField;
    QPixmap m_normalImage;
    QPixmap m_overImage;
    QList<QPointer<GRVOneKeyButton>> m_related;
    QPointer<QParallelAnimationGroup> m_animation;
    QString m_buttontitle;
    QString m_shownTitle;
    bool m_canzoom = false;
    bool m_isEntered = false;
    bool m_isMouseDown = false;
    int m_pressClickCount = 0;
};
