#pragma once

#include "GRVStateImageButton.h"

// The category tabs at the top of the photo page. A tab marks itself down when a click
// released inside it sends its action; the owner clears the others. Its title is drawn from the
// left edge, centred on the height.
class GRVToolBarButton : public GRVStateImageButton
{
    Q_OBJECT

public:
    static ImageRole imageFor(bool enabled, int buttonType);

    explicit GRVToolBarButton(QWidget *parent = nullptr);
    explicit GRVToolBarButton(const QRect &frame, QWidget *parent = nullptr);

    // Title colour while not down, and while down.
    void setColor(const QColor &colour);
    QColor color() const { return m_color; }
    void setPointColor(const QColor &colour);
    QColor pointColor() const { return m_pointColor; }
    int buttonType() const { return m_buttonType; }

    QPixmap currentImage() const;
    QColor currentTitleColour() const { return isDown() ? m_pointColor : m_color; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressed(QMouseEvent *event, int clickCount) override;
    void mouseReleased(QMouseEvent *event, bool inside) override;

private:
    QColor m_color = Qt::black;
    QColor m_pointColor = Qt::black;
    int m_buttonType = 0;
};
