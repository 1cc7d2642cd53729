#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class GRVIndicatorCircle;
class QVariantAnimation;

// The pages' busy spinner: six small dots, started 0.2 seconds apart, chasing each other round
// a circle centred in the view. The start timer runs only until the sixth dot is out (and stops
// with the spinner); the dots then move by their own animations.
class GRVIndicatorView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int MaxCircleNumber = 6;
    static constexpr int CircleSize = 8;
    static constexpr int StartIntervalMs = 200;
    static constexpr int LapMs = 1500;

    // Half the smaller side of the view.
    static double radiusFor(const QSizeF &size);
    // The path every dot follows, in the view's (top-left) coordinates: from the top edge down
    // to the circle of radius radiusFor - 7, then once round it, clockwise from the top.
    static QPainterPath circlePath(const QSizeF &size);
    // Frame a new dot starts at: centred at the top of the view.
    static QRect firstCircleFrame(const QSizeF &size);
    // Where a dot is a fraction (0..1) of a lap in, after the lap's timing curve.
    static QPointF dotCentre(const QSizeF &size, double lapFraction);

    explicit GRVIndicatorView(QWidget *parent = nullptr);
    explicit GRVIndicatorView(const QRect &frame, QWidget *parent = nullptr);
    GRVIndicatorView(const QRect &frame, const QColor &colour, QWidget *parent = nullptr);

    void startAnimating();
    // Removes the dots and stops the start timer.
    void stopAnimating();
    bool isAnimating() const { return m_isAnimating; }
    QColor color() const { return m_color; }
    void setColor(const QColor &colour);

    int circleNumber() const { return m_circleNumber; }
    QList<GRVIndicatorCircle *> circles() const;
    bool isStartTimerActive() const { return m_timer.isActive(); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void comInit();
    void nextCircle();

    QTimer m_timer;
    QColor m_color;
    bool m_isAnimating = false;
    int m_circleNumber = 0;
};
