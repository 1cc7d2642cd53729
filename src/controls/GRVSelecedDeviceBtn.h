#pragma once

#include "DrawnButton.h"

// The device selector of the main window: the shown device's name with a drop-down arrow.
// The main window marks it disabled (isDisable) while a task runs; then it is drawn without
// its arrow and sends nothing, so the shown device cannot change under a running task.
class GRVSelecedDeviceBtn : public DrawnButton
{
    Q_OBJECT

public:
    struct Face
    {
        QString arrowName; // empty: no arrow
        QColor titleColour;
        bool operator==(const Face &) const = default;
    };
    static Face faceFor(bool active, int buttonType);
    // The device name as shown: at most 16 characters, or 8 when the name starts with a
    // CJK ideograph, cut between whole characters and followed by "..." whenever cut (a name
    // of 9 to 16 ideographs too), so a cut name never reads as the whole one.
    static QString displayTitle(const QString &name);
    static constexpr qreal titlePixelSize = 12;

    explicit GRVSelecedDeviceBtn(QWidget *parent = nullptr);
    explicit GRVSelecedDeviceBtn(const QRect &frame, QWidget *parent = nullptr);
    GRVSelecedDeviceBtn(const QRect &frame, const QString &buttonTitle, QWidget *parent = nullptr);

    void setTitleStr(const QString &name);
    QString titleStr() const { return m_titleStr; }
    void setIsDisable(bool disable);
    bool isDisable() const { return m_isDisable; }
    void setMouseStatus(int status) { m_mouseStatus = status; }
    int mouseStatus() const { return m_mouseStatus; }
    void setButtonName(const QString &name) { m_buttonName = name; }
    QString buttonName() const { return m_buttonName; }
    void setColor(const QColor &colour) { m_color = colour; }
    QColor color() const { return m_color; }
    void setPointColor(const QColor &colour) { m_pointColor = colour; }
    QColor pointColor() const { return m_pointColor; }
    int buttonType() const { return m_buttonType; }

    // Enabled and not marked disabled.
    bool isActive() const { return isEnabled() && !m_isDisable; }
    Face currentFace() const { return faceFor(isActive(), m_buttonType); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressed(QMouseEvent *event, int clickCount) override;
    void mouseReleased(QMouseEvent *event, bool inside) override;

private:
    QString m_titleStr;
    QString m_buttonName;
    bool m_isDisable = false;
    int m_mouseStatus;
    int m_buttonType = 0;
    QColor m_color = Qt::black;
    QColor m_pointColor = Qt::black;
};
