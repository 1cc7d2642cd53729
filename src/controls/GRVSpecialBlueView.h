#pragma once

#include <QWidget>

// A translucent blue overlay, (34, 151, 205) at alpha 0.86.
class GRVSpecialBlueView : public QWidget
{
    Q_OBJECT

public:
    static QColor overlayColour();
    explicit GRVSpecialBlueView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
