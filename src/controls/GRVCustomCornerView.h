#pragma once

#include <QGradientStops>
#include <QWidget>

// The corner beside the list header, above the vertical scroll bar: the header's white face
// and its grey lines, so the header seems to run on to the table's right edge.
class GRVCustomCornerView : public QWidget
{
    Q_OBJECT

public:
    explicit GRVCustomCornerView(QWidget *parent = nullptr);

    QGradientStops backgroundColorGradient() const { return m_gradient; }
    void setBackgroundColorGradient(const QGradientStops &stops);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QGradientStops m_gradient;
};
