#pragma once

#include "GRVBackgroundBorderView.h"

#include <QTimer>

class QLabel;
class QVariantAnimation;

// A turning loading picture ("refresh_loading", 92 by 92) above a one-line tip chosen by a
// loading type. It turns from creation on: by its own timer in 60 steps of 6 degrees a half
// second when made with needTimer (the owner calls killTimer() before letting it go), else by
// an animation of the same speed.
class GRVRefreshLoadingView : public GRVBackgroundBorderView
{
    Q_OBJECT

public:
    static constexpr int ImageSide = 92;
    static constexpr int StepsPerTurn = 60;

    // The tip of a loading type; an unknown type gives the plain loading text.
    static QString tipText(int loadingType);
    // The image's frame in the view's (top-left) coordinates.
    static QRect imageFrame(const QSize &viewSize);

    GRVRefreshLoadingView(const QRect &frame, bool needTimer, QWidget *parent = nullptr);
    GRVRefreshLoadingView(const QRect &frame, bool needTimer, int loadingType, QWidget *parent = nullptr);
    ~GRVRefreshLoadingView() override;

    bool needTimer() const { return m_needTimer; }
    void setNeedTimer(bool value) { m_needTimer = value; }
    int loadingType() const { return m_loadingType; }
    void setLoadingType(int value) { m_loadingType = value; }
    // Shows the tip of the current loading type and (re)starts the turning.
    void changeTipText();
    // One timer step: 6 degrees further clockwise.
    void rotation();
    void killTimer();

    int count() const { return m_count; }
    double angle() const { return m_angle; }
    bool isTurning() const;
    QString tip() const;

private:
    void initsubViews();
    void setAngle(double degrees);

    bool m_needTimer;
    int m_loadingType;
    int m_count = 0;
    double m_angle = 0;
    QTimer m_timer;
    QWidget *m_loadingImageView = nullptr;
    QLabel *m_loadingText = nullptr;
    QVariantAnimation *m_turn = nullptr;
};
