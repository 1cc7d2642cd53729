#pragma once

#include <QWidget>

// A white viewport for scroll areas (setViewport).
class GRVCustomClipView : public QWidget
{
    Q_OBJECT

public:
    explicit GRVCustomClipView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
