#pragma once

#include <QWidget>

// A plain white view. Qt views already count from the top-left corner, which is what this
// view stood for.
class GRVFlippedView : public QWidget
{
    Q_OBJECT

public:
    explicit GRVFlippedView(QWidget *parent = nullptr);
    explicit GRVFlippedView(const QRect &frame, QWidget *parent = nullptr);
    bool isFlipped() const { return true; }

protected:
    void paintEvent(QPaintEvent *event) override;
};
