#pragma once

#include "AttributedString.h"

#include <QPixmap>
#include <QPushButton>

#include <optional>

// A borderless picture-and-title button of a function F: pictures "F_grv", "F_grv_hover",
// "F_grv_click" (or a picture N with "N-hover", "N-click"), the title F in "Lucida Grande" 11,
// blue (3, 122, 199) while highlighted and grey (112, 115, 116) otherwise. Qt's own press
// tracking sends the action on a release inside.
class GRVFunctionButton : public QPushButton
{
    Q_OBJECT

public:
    static QColor titleColour(bool highlighted);
    static QFont titleFont();

    explicit GRVFunctionButton(QWidget *parent = nullptr);

    void setImageAndFunctionName(const QString &function, const QRect &frame);
    void setFunctionImageAndFunctionName(const QString &function, const QString &imageName, const QRect &frame);
    void setImageWithPrefixImageName(const QString &function);
    void setImageWithFunImageName(const QString &imageName);
    void setIsEntered(bool entered);
    bool isEntered() const { return m_isEntered; }
    // The title (the function's name).
    void setFunctionName(const QString &function);
    QString imageName() const { return m_imageName; }
    // The title in its look: nothing while no function name is set; otherwise the name on a
    // clear background in the title font, blue while highlighted and grey otherwise.
    std::optional<AttributedString> attributedTitle(bool highlighted) const;
    QPixmap currentImage() const;

protected:
    // Where the picture and the title go; the menu button places them its own way.
    virtual QPointF pictureOrigin(const QPixmap &picture) const;
    virtual QRectF titleFrame(const QPixmap &picture) const;

    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QString m_imageName;
    QPixmap m_normal;
    QPixmap m_hover;
    QPixmap m_pressed;
    bool m_isEntered = false;
};
