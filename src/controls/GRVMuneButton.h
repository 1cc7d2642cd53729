#pragma once

#include <QPixmap>
#include <QPushButton>

class QAction;

// A borderless pull-down button with a single entry: the function name F beside the picture N
// ("N-hover" under the pointer), in the function button's title font and colours. Pressing
// opens the one-entry menu.
class GRVMuneButton : public QPushButton
{
    Q_OBJECT

public:
    GRVMuneButton(const QRect &frame, const QString &function, const QString &imageName, QWidget *parent = nullptr);

    void setImageWithFunImageName(const QString &imageName);
    void setIsEntered(bool entered);
    bool isEntered() const { return m_isEntered; }
    QAction *item() const { return m_item; }
    QString imageName() const { return m_imageName; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QString m_imageName;
    QAction *m_item;
    QPixmap m_normal;
    QPixmap m_hover;
    QPixmap m_pressed;
    bool m_isEntered = false;
};
