#pragma once

#include <QWidget>

#include <optional>

// The rounded, bordered panel of each dialog panel: a rounded rectangle inset 2 pixels,
// stroked with a thin translucent line and filled with the panel colour.
class GRVBorderRectAndColorView : public QWidget
{
    Q_OBJECT

public:
    static QColor defaultBackground();   // (240, 240, 240)
    static QColor defaultLineColor();    // black at alpha 0.2
    // The rounded rectangle in the view's (top-left) coordinates.
    static QRectF panelRect(const QSizeF &size);

    explicit GRVBorderRectAndColorView(QWidget *parent = nullptr);

    void setBackground(const QColor &colour);
    QColor background() const { return m_background.value_or(defaultBackground()); }
    void setBorderLineSize(double size) { m_borderLineSize = size; }
    double borderLineSize() const { return m_borderLineSize > 0 ? m_borderLineSize : 1.0; }
    void setLineColor(const QColor &colour) { m_lineColor = colour; }
    QColor lineColor() const { return m_lineColor.value_or(defaultLineColor()); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QColor> m_background;
    double m_borderLineSize = 0;
    std::optional<QColor> m_lineColor;
};
