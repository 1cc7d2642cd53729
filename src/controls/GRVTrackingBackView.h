#pragma once

#include <QWidget>

// An invisible view that reports every mouse move over it, so a container can drop its
// hover looks when the pointer leaves the container's own children.
class GRVTrackingBackView : public QWidget
{
    Q_OBJECT

public:
    explicit GRVTrackingBackView(QWidget *parent = nullptr);

Q_SIGNALS:
    // Position in this view's coordinates.
    void mouseMoved(const QPoint &position);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
};
