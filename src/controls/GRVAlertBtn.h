#pragma once

#include "DrawnButton.h"

#include <optional>

// A three-slice button drawn from six pictures handed to it (normal and pressed caps and
// middles) that sizes itself to its title. Half-transparent while disabled. It acts on a
// release inside while enabled.
class GRVAlertBtn : public DrawnButton
{
    Q_OBJECT

public:
    // Width after setTitle for a measured title width and font size.
    static int autoWidth(qreal titleWidth, qreal fontPixelSize);
    // Where the title goes for a measured title (width, height) on a face (width, height).
    static QRectF titleRect(const QSizeF &title, const QSizeF &face, qreal fontPixelSize);

    explicit GRVAlertBtn(QWidget *parent = nullptr);
    explicit GRVAlertBtn(const QRect &frame, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const { return m_title; }
    void setFontPixelSize(qreal size);
    qreal fontPixelSize() const { return m_fontPixelSize; }
    void setNeedAuto(bool value) { m_needAuto = value; }
    bool needAuto() const { return m_needAuto; }
    void setFontColor(const QColor &colour);
    QColor fontColor() const { return m_fontColor.value_or(Qt::white); }
    void setFontDownColor(const QColor &colour);
    std::optional<QColor> fontDownColor() const { return m_fontDownColor; }

    void setLeftImage(const QPixmap &image) { m_images[0] = image; update(); }
    void setMiddleImage(const QPixmap &image) { m_images[1] = image; update(); }
    void setRightImage(const QPixmap &image) { m_images[2] = image; update(); }
    void setDownleftImage(const QPixmap &image) { m_images[3] = image; update(); }
    void setDownmiddleImage(const QPixmap &image) { m_images[4] = image; update(); }
    void setDownrightImage(const QPixmap &image) { m_images[5] = image; update(); }
    QPixmap leftImage() const { return m_images[0]; }
    QPixmap middleImage() const { return m_images[1]; }
    QPixmap rightImage() const { return m_images[2]; }
    QPixmap downleftImage() const { return m_images[3]; }
    QPixmap downmiddleImage() const { return m_images[4]; }
    QPixmap downrightImage() const { return m_images[5]; }
    bool isMouseDown() const { return m_isMouseDown; }

    QColor currentTitleColour() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressed(QMouseEvent *event, int clickCount) override;
    void mouseReleased(QMouseEvent *event, bool inside) override;

private:
    QString m_title;
    QPixmap m_images[6];
    bool m_isMouseDown = false;
    bool m_needAuto = true;
    qreal m_fontPixelSize = 14;
    std::optional<QColor> m_fontColor;
    std::optional<QColor> m_fontDownColor;
};
