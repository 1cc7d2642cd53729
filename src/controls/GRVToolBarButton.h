#pragma once

#include "DrawnButton.h"

// The category tabs at the top of the photo page. A tab marks itself down when a click
// released inside it sends its action; the owner clears the others.
class GRVToolBarButton : public DrawnButton
{
    Q_OBJECT

public:
    enum class ImageRole { Enabled, Entered, Exited, Down };
    static ImageRole imageFor(bool enabled, int buttonType);

    explicit GRVToolBarButton(QWidget *parent = nullptr);
    explicit GRVToolBarButton(const QRect &frame, QWidget *parent = nullptr);

    void setEnabledImage(const QPixmap &image);
    QPixmap enabledImage() const { return m_enabledImage; }
    void setMouseEnteredImage(const QPixmap &image);
    QPixmap mouseEnteredImage() const { return m_mouseEnteredImage; }
    void setMouseExitedImage(const QPixmap &image);
    QPixmap mouseExitedImage() const { return m_mouseExitedImage; }
    void setMouseDownImage(const QPixmap &image);
    QPixmap mouseDownImage() const { return m_mouseDownImage; }

    void setTitleStr(const QString &title);
    QString titleStr() const { return m_titleStr; }
    void setIsDown(bool down);
    bool isDown() const { return m_isDown; }
    // Title colour while not down, and while down.
    void setColor(const QColor &colour);
    QColor color() const { return m_color; }
    void setPointColor(const QColor &colour);
    QColor pointColor() const { return m_pointColor; }
    int buttonType() const { return m_buttonType; }

    QPixmap currentImage() const;
    QColor currentTitleColour() const { return m_isDown ? m_pointColor : m_color; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressed(QMouseEvent *event, int clickCount) override;
    void mouseReleased(QMouseEvent *event, bool inside) override;

private:
    QPixmap m_enabledImage;
    QPixmap m_mouseEnteredImage;
    QPixmap m_mouseExitedImage;
    QPixmap m_mouseDownImage;
    QString m_titleStr;
    bool m_isDown = false;
    QColor m_color = Qt::black;
    QColor m_pointColor = Qt::black;
    int m_buttonType = 0;
};
