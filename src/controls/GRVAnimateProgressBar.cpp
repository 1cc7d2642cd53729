#include "GRVAnimateProgressBar.h"

#include "ControlsLog.h"
#include "Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QThread>

#include <algorithm>

void GRVAnimateProgressBar::Glide::setProgress(float value)
{
    progress = value;
    if (value == 0) {
        gliding = false;
        currentProgress = beforeProgress = 0;
        ahead.clear();
        return;
    }
    // A value below what the bar shows jumps there (a new task); one below values given before
    // and not reached yet takes their place (the work said less than it had).
    if (value < currentProgress) {
        currentProgress = value;
        ahead.clear();
    }
    while (!ahead.isEmpty() && ahead.last().value > value)
        ahead.removeLast();
    ahead.append({value, clock + GlideSteps});
    beforeProgress = currentProgress;
    counter = 0;
    gliding = true;
}

void GRVAnimateProgressBar::Glide::setProgressWithOutAnimation(float value)
{
    progress = value;
    gliding = false;
    ahead.clear();
    currentProgress = beforeProgress = value;
}

bool GRVAnimateProgressBar::Glide::step()
{
    if (!gliding)
        return true;
    ++clock;
    ++counter;
    // As far as the most pressing value ahead needs: the rest of its way shared over its steps left.
    double move = 0;
    for (const Target &target : std::as_const(ahead)) {
        const int stepsLeft = std::max(1, target.due - clock + 1);
        move = std::max(move, (double(target.value) - double(currentProgress)) / stepsLeft);
    }
    currentProgress = float(std::min(100.0, double(currentProgress) + move));
    while (!ahead.isEmpty() && ahead.first().due <= clock)
        ahead.removeFirst();
    if (!ahead.isEmpty())
        return false;
    beforeProgress = currentProgress;
    gliding = false;
    return true;
}

GRVAnimateProgressBar::GRVAnimateProgressBar(QWidget *parent)
    : QWidget(parent)
    , m_backGView(new QWidget(this))
{
    m_backGView->setObjectName(QStringLiteral("backGView"));
    m_backGView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer.setInterval(StepIntervalMs);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &GRVAnimateProgressBar::notifyWhenProgressChanged);
}

GRVAnimateProgressBar::GRVAnimateProgressBar(const QRect &frame, QWidget *parent)
    : GRVAnimateProgressBar(parent)
{
    setGeometry(frame);
}

bool GRVAnimateProgressBar::queuedFromOtherThread(std::function<void()> call)
{
    if (QThread::currentThread() == thread())
        return false;
    // A worker (the photo-sync delete run) drives the bar: the bar is only touched on its own
    // thread. A bar destroyed before the call arrives drops it.
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
    return true;
}

void GRVAnimateProgressBar::reInit()
{
    if (queuedFromOtherThread([this] { reInit(); }))
        return;
    m_timer.stop();
    m_glide.reset();
    m_backGView->resize(1, height());
    m_stopped = false;
    shown();
}

void GRVAnimateProgressBar::setProgress(float percent)
{
    if (queuedFromOtherThread([this, percent] { setProgress(percent); }))
        return;
    m_glide.setProgress(percent);
    if (m_glide.gliding) {
        m_stopped = false;
        // A running step timer keeps its beat: restarting it with every new value would let
        // values that come faster than a step hold the bar where it is.
        if (!m_timer.isActive()) {
            m_beat.start();
            m_stepsTaken = 0;
            m_timer.start();
        }
    } else {
        m_timer.stop();
        shown();
    }
}

void GRVAnimateProgressBar::setProgressWithOutAnimation(float percent)
{
    if (queuedFromOtherThread([this, percent] { setProgressWithOutAnimation(percent); }))
        return;
    m_timer.stop();
    m_glide.setProgressWithOutAnimation(percent);
    shown();
}

void GRVAnimateProgressBar::stopAnimation()
{
    if (queuedFromOtherThread([this] { stopAnimation(); }))
        return;
    m_timer.stop();
    m_glide.gliding = false;
    m_stopped = true;
    qCDebug(lcControls) << "stop Animation";
}

void GRVAnimateProgressBar::notifyWhenProgressChanged()
{
    const qint64 due = std::max<qint64>(m_stepsTaken + 1, m_beat.elapsed() / StepIntervalMs);
    for (; m_stepsTaken < due; ++m_stepsTaken) {
        if (m_glide.step()) {
            m_timer.stop();
            qCDebug(lcControls, "counter:%ld", long(m_glide.currentProgress));
            break;
        }
    }
    shown();
}

void GRVAnimateProgressBar::shown()
{
    m_backGView->resize(std::max(1, qRound(fillWidth(width(), m_glide.currentProgress))), height());
    update();
    Q_EMIT progressShown(m_glide.currentProgress);
}

double GRVAnimateProgressBar::fillWidth(double barWidth, float currentProgress)
{
    return std::clamp(barWidth * double(currentProgress) / 100.0, 0.0, barWidth);
}

void GRVAnimateProgressBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_backGView->resize(std::max(1, qRound(fillWidth(width(), m_glide.currentProgress))), height());
}

void GRVAnimateProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    painter.fillRect(bounds, Qt::white);
    QPainterPath track;
    track.addRoundedRect(bounds, 3, 3);
    painter.fillPath(track, Theme::rgb(218, 218, 218));
    const double fill = fillWidth(bounds.width(), m_glide.currentProgress);
    if (fill <= 0)
        return;
    QPainterPath filled;
    filled.addRoundedRect(QRectF(bounds.topLeft(), QSizeF(fill, bounds.height())), 3, 3);
    painter.fillPath(filled, Theme::blue());
}
