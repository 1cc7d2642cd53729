#pragma once

#include <QWidget>

// An invisible view that reports every mouse move over it, so a container can drop its
// hover looks when the pointer leaves the container's own children. Each move is emitted as
// mouseMoved and posted on the default notification centre as "mouse_move_out_back_view"
// (no object; user info "mouseEvent": the position in this view's coordinates, a QPoint).
class GRVTrackingBackView : public QWidget
{
    Q_OBJECT

public:
    static inline const QString kMouseMoveOutNotification = QStringLiteral("mouse_move_out_back_view");
    static inline const QString kMouseEventKey = QStringLiteral("mouseEvent");

    explicit GRVTrackingBackView(QWidget *parent = nullptr);

Q_SIGNALS:
    // Position in this view's coordinates.
    void mouseMoved(const QPoint &position);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
};
