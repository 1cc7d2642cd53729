#pragma once

#include "DrawnButton.h"
#include "GRVGeneralBtnCell.h"

#include <optional>

// The general push button (dialog buttons, update window, guide button): a three-slice face
// from the pictures "P_left", "P_min", "P_right" plus a state digit (1 normal, 2 hover,
// 3 pressed, 4 disabled) and a centred title. It acts on a release inside while enabled, as a
// push button does: a release outside is a press taken back, and the dialogs disable their OK,
// clean and stop buttons exactly when those must not run.
class GRVGeneralButton : public DrawnButton
{
    Q_OBJECT

public:
    struct TitleStyle
    {
        QFont font;
        QColor colour;
    };
    enum class TitleBuilder { Plain, Orange, White };

    static int stateDigit(bool enabled, int mouseStatus);
    // The three picture names drawn for a prefix and digit: left, middle, right.
    static QStringList sliceImageNames(const QString &prefix, int digit);
    static TitleBuilder builderFor(bool isWhiteBtn, bool isOrgte);
    static TitleStyle titleStyle(TitleBuilder builder, bool isImprotBtn, bool isRightBtn, int mouseStatus,
                                 bool enabled);

    explicit GRVGeneralButton(QWidget *parent = nullptr);
    GRVGeneralButton(const QRect &frame, const QString &prefixImageName, const QString &buttonName,
                     QWidget *parent = nullptr);

    // Title and pictures of an existing button.
    void reSetInit(const QString &buttonName, const QString &prefixImageName);
    void setButtonImageName(const QString &prefix);
    QString leftImageName() const { return m_leftImageName; }
    QString middleImageName() const { return m_middleImageName; }
    QString rightImageName() const { return m_rightImageName; }
    // Keeps "N1" and "N2" of an icon name (not drawn).
    void setIconImageName(const QString &name);
    QPixmap defaultImage() const { return m_defaultImage; }
    QPixmap disableImage() const { return m_disableImage; }

    void setButtonName(const QString &name);
    QString buttonName() const { return m_buttonName; }
    // A title the owner styles itself; it holds until the next mouse event restyles it.
    void setAttributedTitle(const QString &text, const QFont &font, const QColor &colour);

    void setIsRightBtn(bool value);
    bool isRightBtn() const { return m_isRightBtn; }
    void setIsWhiteBtn(bool value);
    bool isWhiteBtn() const { return m_isWhiteBtn; }
    void setIsImprotBtn(bool value);
    bool isImprotBtn() const { return m_isImprotBtn; }
    void setIsDrawWhiteColor(bool value);
    bool isDrawWhiteColor() const { return m_isDrawWhiteColor; }
    void setIsOrgte(bool value);
    bool isOrgte() const { return m_isOrgte; }
    // Has the focus by Tab or Shift+Tab (the ring is drawn).
    bool showsFocusRing() const { return m_tabbedTo && hasFocus(); }

    int buttonType() const { return m_buttonType; }
    const GRVGeneralBtnCell &btnCell() const { return m_btnCell; }

    // The picture names the face shows now.
    QStringList currentSliceNames() const;
    QString currentTitleText() const;
    TitleStyle currentTitleStyle() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    // A button the keyboard went to with Tab shows a focus ring.
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mouseEntered() override;
    void mouseExited() override;
    void mousePressed(QMouseEvent *event, int clickCount) override;
    void mouseReleased(QMouseEvent *event, bool inside) override;

private:
    void setMouseStatus(int status);

    GRVGeneralBtnCell m_btnCell;
    QString m_leftImageName;
    QString m_middleImageName;
    QString m_rightImageName;
    QString m_buttonName;
    QPixmap m_defaultImage;
    QPixmap m_disableImage;
    int m_buttonType;
    bool m_isRightBtn = false;
    bool m_isWhiteBtn = false;
    bool m_isImprotBtn = false;
    bool m_isDrawWhiteColor = false;
    bool m_isOrgte = false;
    bool m_tabbedTo = false;
    struct OwnerTitle
    {
        QString text;
        TitleStyle style;
    };
    std::optional<OwnerTitle> m_ownerTitle;
};
