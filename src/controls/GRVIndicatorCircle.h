#pragma once

#include <QColor>
#include <QWidget>

// One dot of the busy spinner: a disc centred in the view, its diameter the view's height less
// 2 (an 8-pixel dot shows a disc of 6).
class GRVIndicatorCircle : public QWidget
{
    Q_OBJECT

public:
    explicit GRVIndicatorCircle(QWidget *parent = nullptr);
    explicit GRVIndicatorCircle(const QRect &frame, QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &colour);

    // The disc drawn in a view of this size: centre and radius.
    static QPointF discCentre(const QSizeF &size) { return {size.width() / 2, size.height() / 2}; }
    static double discRadius(const QSizeF &size) { return size.height() / 2 - 1; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color = Qt::red;
};
