/*
 * Draws a junk category's progress ring and moves it toward a new angle. The setters store the
 * target in progressAngle_; the timer's slot then derives currentAngle_ from beforeAngle_, the
 * angle the run started at, and a step counter, and paintEvent reads only currentAngle_.
 */
#include "GRVPhotoTrashProgressView.h"

#include <QLoggingCategory>
#include <QPainter>

#include <algorithm>

Q_LOGGING_CATEGORY(lcJunkRing, "corvo.cleaner.ring", QtInfoMsg)

GRVPhotoTrashProgressView::GRVPhotoTrashProgressView(QWidget *parent)
    : QWidget(parent)
{
    timer_.setInterval(1000 / 60);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &GRVPhotoTrashProgressView::notifyWhenProgressChanged);
}

void GRVPhotoTrashProgressView::setProgressAngle(float angle)
{
    progressAngle_ = angle;
    if (angle > beforeAngle_) {
        // Rings only fill; a higher angle (a new start) is shown without moving.
        beforeAngle_ = currentAngle_ = angle;
        timer_.stop();
        update();
        return;
    }
    // Starting from the angle now on screen lets a target that arrives in mid-run continue without
    // a jump.
    beforeAngle_ = currentAngle_;
    counter_ = 0;
    timer_.start();
}

void GRVPhotoTrashProgressView::setProgressWithOutAnimation(float angle)
{
    progressAngle_ = angle;
    timer_.stop();
    currentAngle_ = beforeAngle_ = angle;
    update();
}

void GRVPhotoTrashProgressView::notifyWhenProgressChanged()
{
    ++counter_;
    // Going from 90 to -90 gives a step of -1.5, so step 60 shows 0. Each angle is computed from
    // the start, so rounding does not add up.
    const double step = double(progressAngle_ - beforeAngle_) / kSteps;
    currentAngle_ = float(std::max<double>(kFullAngle, beforeAngle_ + counter_ * step));
    if (counter_ >= kSteps) {
        beforeAngle_ = currentAngle_;
        timer_.stop();
        qCDebug(lcJunkRing, "counter:%ld", long(currentAngle_));
    }
    update();
}

void GRVPhotoTrashProgressView::stopAnimation()
{
    timer_.stop();
}

void GRVPhotoTrashProgressView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = width();
    const qreal h = height();
    p.fillRect(rect(), Qt::white);
    const QPointF centre(w / 2, h / 2);
    const qreal outer = std::min(w, h) / 2 - 2;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(128, 128, 128));
    p.drawEllipse(centre, outer, outer);
    // The part still to do: counter-clockwise from twelve o'clock round to the current angle.
    const qreal inner = std::min(w, h) / 2 - 3;
    // At angle 0 the white span is 270 degrees, which leaves the grey quarter from twelve to three
    // o'clock.
    const qreal span = std::clamp<qreal>(currentAngle_ + 270.0, 0.0, 360.0);
    p.setBrush(Qt::white);
    if (span >= 359.99)
        p.drawEllipse(centre, inner, inner);
    else if (span > 0)
        p.drawPie(QRectF(centre.x() - inner, centre.y() - inner, 2 * inner, 2 * inner), 90 * 16, int(span * 16));
}
