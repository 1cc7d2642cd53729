/*
 * Runs a spinner by creating one child dot per timer tick and giving each dot its own endless
 * animation along a shared path. startAnimating() resets the count, sets m_isAnimating and calls
 * nextCircle() once itself; the timer makes the later calls. stopAnimating() deletes the dots, and
 * their animations go with them because each is its dot's child. A change of colour or size while
 * running is handled by a full stop and start.
 */
#include "GRVIndicatorView.h"

#include "GRVIndicatorCircle.h"
#include "Theme.h"

#include <QEasingCurve>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

const char *const CircleAnimation = "circleAnimation";

// The curve is fast at both ends of a lap and slow in the middle. It is symmetrical, so half the
// time still gives half the path: progress 0.5 maps to 0.5.
QEasingCurve lapCurve()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.17, 0.6), QPointF(0.83, 0.4), QPointF(1, 1));
    return curve;
}

} // namespace

double GRVIndicatorView::radiusFor(const QSizeF &size)
{
    return std::min(size.width(), size.height()) / 2;
}

QPainterPath GRVIndicatorView::circlePath(const QSizeF &size)
{
    const double w = size.width();
    const double h = size.height();
    // In a 60 x 60 view the radius is 30 and the orbit 23, so an 8-pixel dot reaches 27 from the
    // centre and stays inside. The path starts at (30, 4), and arcTo() joins that point to the top
    // of the circle at (30, 7) with a short line.
    const double orbit = radiusFor(size) - 7;
    QPainterPath path(QPointF(w / 2, CircleSize / 2.0));
    // Qt's angles run counter-clockwise from three o'clock on screen: start at the top (90)
    // and sweep a full turn clockwise (-360).
    path.arcTo(QRectF(w / 2 - orbit, h / 2 - orbit, 2 * orbit, 2 * orbit), 90, -360);
    return path;
}

QRect GRVIndicatorView::firstCircleFrame(const QSizeF &size)
{
    // A view 60 wide gives 52 / 2 - 1 = 25; one 61 wide gives 25.5, floored to 25 as well.
    const int x = int(std::floor((size.width() - CircleSize) / 2 - 1));
    return QRect(x, 1, CircleSize, CircleSize);
}

QPointF GRVIndicatorView::dotCentre(const QSizeF &size, double lapFraction)
{
    // Constant speed along the path: the percent of the path is its share of the length.
    return circlePath(size).pointAtPercent(std::clamp(lapCurve().valueForProgress(lapFraction), 0.0, 1.0));
}

GRVIndicatorView::GRVIndicatorView(QWidget *parent)
    : QWidget(parent)
    , m_color(Theme::blue())
{
    comInit();
}

GRVIndicatorView::GRVIndicatorView(const QRect &frame, QWidget *parent)
    : GRVIndicatorView(parent)
{
    setGeometry(frame);
}

GRVIndicatorView::GRVIndicatorView(const QRect &frame, const QColor &colour, QWidget *parent)
    : GRVIndicatorView(frame, parent)
{
    // No dot exists yet, so the colour can be set directly without the restart that setColor()
    // does.
    m_color = colour;
}

void GRVIndicatorView::comInit()
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer.setInterval(StartIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &GRVIndicatorView::nextCircle, Qt::UniqueConnection);
    m_isAnimating = false;
    m_circleNumber = 0;
}

void GRVIndicatorView::startAnimating()
{
    if (m_isAnimating)
        return;
    m_circleNumber = 0;
    // This must be set before nextCircle() runs, which otherwise stops the timer and creates
    // nothing.
    m_isAnimating = true;
    m_timer.start();
    nextCircle();   // the timer fires now, then every 0.2 s
}

void GRVIndicatorView::stopAnimating()
{
    m_isAnimating = false;
    m_timer.stop();
    // circles() returns a separate list, so deleting the children does not disturb the loop.
    for (GRVIndicatorCircle *circle : circles())
        delete circle;
    m_circleNumber = 0;
}

QList<GRVIndicatorCircle *> GRVIndicatorView::circles() const
{
    return findChildren<GRVIndicatorCircle *>(QString(), Qt::FindDirectChildrenOnly);
}

void GRVIndicatorView::setColor(const QColor &colour)
{
    if (colour == m_color)
        return;
    m_color = colour;
    if (m_isAnimating) {
        stopAnimating();
        startAnimating();
    }
}

void GRVIndicatorView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Each dot's animation keeps the view size it was created with, so running dots would go on
    // circling in the old size without a restart.
    if (m_isAnimating) {
        stopAnimating();
        startAnimating();
    }
}

// Adds one dot per call until there are six. They appear at 0, 200, 400, 600, 800 and 1000 ms; the
// call that makes the sixth also stops the timer.
void GRVIndicatorView::nextCircle()
{
    if (m_circleNumber >= MaxCircleNumber || !m_isAnimating) {
        m_timer.stop();
        return;
    }
    ++m_circleNumber;
    auto *circle = new GRVIndicatorCircle(firstCircleFrame(size()), this);
    circle->setColor(m_color);
    circle->show();
    auto *lap = new QVariantAnimation(circle);
    lap->setObjectName(QLatin1String(CircleAnimation));
    lap->setStartValue(0.0);
    lap->setEndValue(1.0);
    lap->setDuration(LapMs);
    lap->setLoopCount(-1);
    const QSizeF viewSize = size();
    // The dot is the connection's context, so the handler goes away with it. The path gives the
    // dot's centre, and half of CircleSize is taken off to get the corner that move() needs.
    connect(lap, &QVariantAnimation::valueChanged, circle, [circle, viewSize](const QVariant &value) {
        const QPointF centre = dotCentre(viewSize, value.toDouble());
        circle->move(qRound(centre.x() - CircleSize / 2.0), qRound(centre.y() - CircleSize / 2.0));
    });
    lap->start();
    if (m_circleNumber >= MaxCircleNumber)
        m_timer.stop();
}
