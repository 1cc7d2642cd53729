#pragma once

#include <QTimer>
#include <QWidget>

// The progress ring of one junk category: a grey disc whose filled sector grows clockwise from
// twelve o'clock as the angle falls from 89.99 degrees (empty) to -270 (complete). Every new
// target is reached in 120 steps at 60 a second on a GUI-thread timer, which the view owns and
// stops when it goes.
class GRVPhotoTrashProgressView : public QWidget {
    Q_OBJECT
public:
    static constexpr float kEmptyAngle = 89.99f;
    static constexpr float kFullAngle = -270.0f;
    static constexpr int kSteps = 120;

    explicit GRVPhotoTrashProgressView(QWidget *parent = nullptr);

    // Animates to a new target; a target above the animation's start is shown at once.
    void setProgressAngle(float angle);
    // Shows an angle at once, ending a running animation.
    void setProgressWithOutAnimation(float angle);
    float progressAngle() const { return progressAngle_; }
    float currentAngle() const { return currentAngle_; }
    bool isAnimating() const { return timer_.isActive(); }
    // One step of the animation (the timer's; public for tests).
    void notifyWhenProgressChanged();
    void stopAnimation();

    QSize sizeHint() const override { return {60, 60}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    float currentAngle_ = kEmptyAngle;
    float beforeAngle_ = kEmptyAngle;
    float progressAngle_ = kEmptyAngle;
    int counter_ = 0;
    QTimer timer_;
};
