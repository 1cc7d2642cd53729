#pragma once

#include <QWidget>

// A translucent dark overlay, (81, 81, 81) at alpha 0.8.
class GRVSpecialView : public QWidget
{
    Q_OBJECT

public:
    static QColor overlayColour();
    explicit GRVSpecialView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
