#pragma once

#include <QSplitter>

// The vertical split of a photo page: the category above, the quick-list strip below. A press
// on it is its own (the handle moves the divider); it never reaches the window, so dragging
// here never moves a frameless window. Divider limits are the page's.
class GRVPhotoSplitView : public QSplitter
{
    Q_OBJECT

public:
    explicit GRVPhotoSplitView(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
};
