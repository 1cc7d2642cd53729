#include "GRVAnimation.h"

#include "ControlsLog.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPauseAnimation>
#include <QPointer>
#include <QSequentialAnimationGroup>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

const QString KeyPrefix = QStringLiteral("GRVAnimation:");
const char *const BasePosProperty = "_grvAnimationBasePos";
const char *const TransitionFilterName = "GRVAnimationTransition";

std::function<double()> &clockOverride()
{
    static std::function<double()> clock;
    return clock;
}

} // namespace

QEasingCurve GRVAnimation::timingCurve(AnimationSpec::Timing timing)
{
    auto bezier = [](QPointF c1, QPointF c2) {
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(c1, c2, QPointF(1, 1));
        return curve;
    };
    switch (timing) {
    case AnimationSpec::Timing::Linear:
        return QEasingCurve(QEasingCurve::Linear);
    case AnimationSpec::Timing::EaseIn:
        return bezier({0.42, 0}, {1, 1});
    case AnimationSpec::Timing::EaseOut:
        return bezier({0, 0}, {0.58, 1});
    case AnimationSpec::Timing::EaseInEaseOut:
        return bezier({0.42, 0}, {0.58, 1});
    case AnimationSpec::Timing::Default:
        break;
    }
    return bezier({0.25, 0.1}, {0.25, 1});
}

QVariant GRVAnimation::valueAt(const AnimationSpec &spec, double fraction)
{
    return interpolate(spec.fromValue, spec.toValue, timingCurve(spec.timing).valueForProgress(std::clamp(fraction, 0.0, 1.0)));
}

namespace {

AnimationSpec basic(const QString &keyPath, const QVariant &from, const QVariant &to, double duration)
{
    AnimationSpec spec;
    spec.keyPath = keyPath;
    spec.fromValue = from;
    spec.toValue = to;
    spec.duration = duration;
    return spec;
}

void keepAtEnd(AnimationSpec &spec)
{
    spec.fill = AnimationSpec::Fill::Forwards;
    spec.removedOnCompletion = false;
}

// A transition as a widget can play it: "fade" fades the widget in; the other types slide it in
// from the side the subtype names ("fromLeft" when none is given).
AnimationSpec transitionMove(const QString &type, const QString &subType, const QSize &size)
{
    if (type == QLatin1String("fade"))
        return basic(QStringLiteral("opacity"), 0.0, 1.0, 0.25);
    const bool horizontal = subType != QLatin1String("fromTop") && subType != QLatin1String("fromBottom");
    double from = subType == QLatin1String("fromRight") ? size.width() : -size.width();
    if (!horizontal)
        from = subType == QLatin1String("fromTop") ? size.height() : -size.height();
    return basic(horizontal ? QStringLiteral("transform.translation.x") : QStringLiteral("transform.translation.y"),
                 from, 0.0, 0.25);
}

// Draws a snapshot of a widget scaled or turned about its centre, standing in for the widget
// while a transform animation runs (a widget has no transform of its own).
class SnapshotOverlay : public QWidget
{
public:
    SnapshotOverlay(QWidget *target)
        : QWidget(target->parentWidget())
        , m_target(target)
        , m_pixmap(target->grab())
    {
        setObjectName(QStringLiteral("GRVAnimationSnapshot"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(target->geometry());
        show();
        raise();
        target->hide();
    }
    ~SnapshotOverlay() override
    {
        if (m_target)
            m_target->show();
    }
    void setTransform(const QMatrix4x4 &matrix)
    {
        m_matrix = matrix;
        update();
    }
    bool isIdentity() const { return m_matrix.isIdentity(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (m_target)
            if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_target->graphicsEffect()))
                painter.setOpacity(effect->opacity());
        const QPointF centre = QRectF(rect()).center();
        painter.translate(centre);
        painter.setTransform(m_matrix.toTransform(), true);
        painter.translate(-centre);
        painter.drawPixmap(0, 0, m_pixmap);
    }

private:
    QPointer<QWidget> m_target;
    QPixmap m_pixmap;
    QMatrix4x4 m_matrix;
};

QMatrix4x4 asMatrix(const QVariant &value)
{
    if (value.canConvert<QMatrix4x4>() && value.metaType() == QMetaType::fromType<QMatrix4x4>())
        return value.value<QMatrix4x4>();
    QMatrix4x4 m;
    const double s = value.isValid() ? value.toDouble() : 1.0;
    m.scale(float(s), float(s), 1);
    return m;
}

// One played spec: what it changes on the widget and how to give the widget its values back.
class KeyedAnimation : public QSequentialAnimationGroup
{
public:
    KeyedAnimation(QWidget *target, const AnimationSpec &spec)
        : QSequentialAnimationGroup(target)
        , m_target(target)
        , m_keepEnd(!spec.removedOnCompletion && spec.fill == AnimationSpec::Fill::Forwards)
    {
        const double delay = spec.beginTime > 0 ? std::max(0.0, spec.beginTime - GRVAnimation::mediaTime()) : 0.0;
        if (delay > 0) {
            addAnimation(new QPauseAnimation(int(std::lround(delay * 1000)), this));
            if (spec.fill == AnimationSpec::Fill::Backwards)
                applyStart(spec);
        }
        addAnimation(build(spec, false));
        connect(this, &QAbstractAnimation::finished, this, [this] {
            if (!m_keepEnd)
                restore();
            else if (m_overlay && m_overlay->isIdentity())
                delete m_overlay;   // back to the widget itself at its own size
        });
    }
    ~KeyedAnimation() override { delete m_overlay; }

    void restore()
    {
        delete m_overlay;
        if (!m_target)
            return;
        if (m_touchedOpacity && m_createdEffect)
            m_target->setGraphicsEffect(nullptr);
        if (m_touchedPosition) {
            m_target->move(m_basePos);
            m_target->setProperty(BasePosProperty, QVariant());
        }
    }

private:
    void applyStart(const AnimationSpec &spec)
    {
        if (spec.kind == AnimationSpec::Kind::Group) {
            for (const AnimationSpec &member : spec.animations)
                applyStart(member);
            return;
        }
        if (spec.fromValue.isValid())
            apply(spec.keyPath, spec.fromValue);
    }

    QAbstractAnimation *build(const AnimationSpec &given, bool inGroup)
    {
        const AnimationSpec spec = given.kind == AnimationSpec::Kind::Transition ? asMove(given) : given;
        if (spec.kind == AnimationSpec::Kind::Group) {
            auto *group = new QParallelAnimationGroup;
            for (AnimationSpec member : spec.animations) {
                // A group ends its members when it ends.
                if (member.repeatsForever() && member.duration > 0)
                    member.repeatCount = std::ceil(spec.duration / member.duration);
                group->addAnimation(build(member, true));
            }
            group->setLoopCount(spec.loopCount());
            return group;
        }
        const QString keyPath = spec.kind == AnimationSpec::Kind::Keyframe ? QStringLiteral("position") : spec.keyPath;
        const QVariant from = spec.fromValue.isValid() ? spec.fromValue : present(keyPath);
        const QVariant to = spec.toValue;
        const QPainterPath path = spec.path;
        const bool keyframe = spec.kind == AnimationSpec::Kind::Keyframe;
        // A cumulative animation starts each repetition where the one before ended.
        const QVariant step = spec.cumulative && !keyframe ? cycleStep(from, spec.autoreverses ? from : to) : QVariant();
        // One clock per repetition: forwards, then (autoreversing) the same pass backwards in time.
        // Values are worked out from the clock's time and loop rather than left to Qt's own
        // directions, so a repetition shows the right value however the time is set.
        const int passMs = int(std::lround(spec.duration / std::max(0.01, spec.speed) * 1000));
        auto *clock = new QVariantAnimation;
        clock->setStartValue(0.0);
        clock->setEndValue(1.0);
        clock->setDuration(std::max(1, passMs * (spec.autoreverses ? 2 : 1)));
        clock->setLoopCount(spec.loopCount());
        const QEasingCurve curve = GRVAnimation::timingCurve(spec.timing);
        const auto show = [this, clock, passMs, curve, keyPath, from, to, path, keyframe, step] {
            const double t = passMs > 0 ? clock->currentLoopTime() / double(passMs) : 1.0;
            const double progress = curve.valueForProgress(std::clamp(t <= 1 ? t : 2 - t, 0.0, 1.0));
            if (keyframe)
                apply(keyPath, path.pointAtPercent(progress));
            else
                apply(keyPath, accumulated(GRVAnimation::interpolate(from, to, progress), step, clock->currentLoop()));
        };
        connect(clock, &QVariantAnimation::valueChanged, this, show);
        connect(clock, &QAbstractAnimation::currentLoopChanged, this, show);
        QAbstractAnimation *core = clock;
        Q_UNUSED(inGroup)
        return core;
    }

    // A transition on one widget: its move or fade, played between its start and end progress.
    AnimationSpec asMove(const AnimationSpec &transition) const
    {
        AnimationSpec move = transitionMove(transition.transitionType, transition.transitionSubtype,
                                            m_target ? m_target->size() : QSize());
        const QVariant from = move.fromValue;
        const QVariant to = move.toValue;
        move.fromValue = GRVAnimation::interpolate(from, to, transition.startProgress);
        move.toValue = GRVAnimation::interpolate(from, to, transition.endProgress);
        move.duration = transition.duration;
        move.repeatCount = transition.repeatCount;
        move.autoreverses = transition.autoreverses;
        move.timing = transition.timing;
        move.fill = transition.fill;
        move.removedOnCompletion = transition.removedOnCompletion;
        move.beginTime = transition.beginTime;
        move.speed = transition.speed;
        return move;
    }

    // How far one repetition carries the value: a difference for numbers, a product for transforms.
    static QVariant cycleStep(const QVariant &start, const QVariant &end)
    {
        const QMetaType matrixType = QMetaType::fromType<QMatrix4x4>();
        if (start.metaType() == matrixType || end.metaType() == matrixType)
            return QVariant::fromValue(asMatrix(end) * asMatrix(start).inverted());
        if (start.metaType() == QMetaType::fromType<QPointF>())
            return end.toPointF() - start.toPointF();
        return end.toDouble() - start.toDouble();
    }

    static QVariant accumulated(const QVariant &value, const QVariant &step, int repetitions)
    {
        if (!step.isValid() || repetitions <= 0)
            return value;
        if (step.metaType() == QMetaType::fromType<QMatrix4x4>()) {
            QMatrix4x4 total;
            for (int i = 0; i < repetitions; ++i)
                total = step.value<QMatrix4x4>() * total;
            return QVariant::fromValue(total * asMatrix(value));
        }
        if (step.metaType() == QMetaType::fromType<QPointF>())
            return value.toPointF() + step.toPointF() * repetitions;
        return value.toDouble() + step.toDouble() * repetitions;
    }

    QVariant present(const QString &keyPath) const
    {
        if (keyPath == QLatin1String("opacity")) {
            auto *effect = m_target ? qobject_cast<QGraphicsOpacityEffect *>(m_target->graphicsEffect()) : nullptr;
            return effect ? effect->opacity() : 1.0;
        }
        if (keyPath.startsWith(QLatin1String("transform.translation")))
            return 0.0;
        if (keyPath == QLatin1String("transform.scale"))
            return 1.0;
        if (keyPath == QLatin1String("transform.rotation.z"))
            return 0.0;
        if (keyPath == QLatin1String("transform"))
            return QVariant::fromValue(QMatrix4x4());
        if (keyPath == QLatin1String("position") && m_target)
            return QPointF(m_target->geometry().center()) + QPointF(0.5, 0.5);
        return {};
    }

    // The widget's own place, shared by every animation that moves it, so they add up and the
    // last one to end puts it back.
    void touchPosition()
    {
        if (m_touchedPosition)
            return;
        m_touchedPosition = true;
        if (m_target->property(BasePosProperty).isValid())
            m_basePos = m_target->property(BasePosProperty).toPoint();
        else
            m_target->setProperty(BasePosProperty, m_basePos = m_target->pos());
    }

    void apply(const QString &keyPath, const QVariant &value)
    {
        if (!m_target)
            return;
        if (keyPath == QLatin1String("opacity")) {
            auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_target->graphicsEffect());
            if (!effect) {
                effect = new QGraphicsOpacityEffect(m_target);
                m_target->setGraphicsEffect(effect);
                m_createdEffect = true;
            }
            m_touchedOpacity = true;
            effect->setOpacity(std::clamp(value.toDouble(), 0.0, 1.0));
            if (m_overlay)
                m_overlay->update();
        } else if (keyPath == QLatin1String("transform.translation.x")) {
            touchPosition();
            m_target->move(m_basePos + QPoint(int(std::lround(value.toDouble())), 0));
        } else if (keyPath == QLatin1String("transform.translation.y")) {
            // Upwards, as the bottom-up coordinates the values are given in.
            touchPosition();
            m_target->move(m_basePos - QPoint(0, int(std::lround(value.toDouble()))));
        } else if (keyPath == QLatin1String("transform.scale") || keyPath == QLatin1String("transform")
                   || keyPath == QLatin1String("transform.rotation.z")) {
            if (!m_overlay && m_target->parentWidget())
                m_overlay = new SnapshotOverlay(m_target);
            if (!m_overlay)
                return;
            QMatrix4x4 matrix;
            if (keyPath == QLatin1String("transform.rotation.z"))
                matrix.rotate(float(value.toDouble() * 180 / M_PI), 0, 0, 1);
            else
                matrix = asMatrix(value);
            m_overlay->setTransform(matrix);
        } else if (keyPath == QLatin1String("position")) {
            touchPosition();
            const QPointF centre = value.toPointF();
            m_target->move(QPoint(int(std::lround(centre.x() - m_target->width() / 2.0)),
                                  int(std::lround(centre.y() - m_target->height() / 2.0))));
        }
    }

    QPointer<QWidget> m_target;
    QPointer<SnapshotOverlay> m_overlay;
    QPoint m_basePos;
    bool m_keepEnd;
    bool m_touchedOpacity = false;
    bool m_touchedPosition = false;
    bool m_createdEffect = false;
};

QList<KeyedAnimation *> keyedAnimations(QWidget *target)
{
    QList<KeyedAnimation *> found;
    for (QObject *child : target->children())
        if (child->objectName().startsWith(KeyPrefix))
            if (auto *keyed = dynamic_cast<KeyedAnimation *>(child))
                found.append(keyed);
    return found;
}

// Plays the installed transition on each sub-widget added to the view.
class TransitionFilter : public QObject
{
public:
    TransitionFilter(QWidget *view, AnimationSpec spec)
        : QObject(view)
        , m_spec(std::move(spec))
    {
        setObjectName(QLatin1String(TransitionFilterName));
        view->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded && watched == parent()) {
            auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child());
            if (child) {
                QPointer<QWidget> added(child);
                const AnimationSpec spec = m_spec;
                QTimer::singleShot(0, this, [added, spec] {
                    if (added)
                        GRVAnimation::addAnimation(added, spec, QStringLiteral("subviews"));
                });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    AnimationSpec m_spec;
};

} // namespace

// ---- clock ----------------------------------------------------------------------------------

double GRVAnimation::mediaTime()
{
    if (clockOverride())
        return clockOverride()();
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    // Never 0, which means "now" as a begin time.
    return 1.0 + timer.nsecsElapsed() / 1e9;
}

void GRVAnimation::setMediaClock(std::function<double()> clock)
{
    clockOverride() = std::move(clock);
}

// ---- builders -------------------------------------------------------------------------------

AnimationSpec GRVAnimation::opacityForever_duration(float duration, float fromValue, float toValue)
{
    AnimationSpec spec = basic(QStringLiteral("opacity"), double(fromValue), double(toValue), duration);
    spec.repeatCount = 2147483648.0;
    spec.autoreverses = true;
    return spec;
}

AnimationSpec GRVAnimation::opacityForever_Animation(float duration, float fromValue, float toValue)
{
    AnimationSpec spec = basic(QStringLiteral("opacity"), double(fromValue), double(toValue), duration);
    spec.repeatCount = AnimationSpec::Forever;
    spec.autoreverses = true;
    keepAtEnd(spec);
    return spec;
}

AnimationSpec GRVAnimation::opacityTimes_Animation(float repeatTimes, float duration)
{
    AnimationSpec spec = basic(QStringLiteral("opacity"), 1.0, 0.0, duration);
    spec.repeatCount = repeatTimes;
    spec.autoreverses = true;
    spec.timing = AnimationSpec::Timing::EaseIn;
    keepAtEnd(spec);
    return spec;
}

AnimationSpec GRVAnimation::opacityChange_Animation(float repeatTimes, const QVariant &fromValue,
                                                    const QVariant &toValue, float duration)
{
    AnimationSpec spec = basic(QStringLiteral("opacity"), fromValue, toValue, duration);
    spec.repeatCount = repeatTimes;
    spec.timing = AnimationSpec::Timing::EaseInEaseOut;
    keepAtEnd(spec);
    return spec;
}

AnimationSpec GRVAnimation::moveX(float duration, const QVariant &toValue, const QVariant &fromValue)
{
    return moveX(duration, toValue, fromValue, float(AnimationSpec::Forever));
}

AnimationSpec GRVAnimation::moveX(float duration, const QVariant &toValue, const QVariant &fromValue,
                                  float repeatCount)
{
    AnimationSpec spec = basic(QStringLiteral("transform.translation.x"), fromValue, toValue, duration);
    spec.repeatCount = repeatCount;
    spec.timing = AnimationSpec::Timing::EaseInEaseOut;
    keepAtEnd(spec);
    return spec;
}

AnimationSpec GRVAnimation::moveY(float duration, const QVariant &fromValue, const QVariant &toValue, float beginTime)
{
    AnimationSpec spec = basic(QStringLiteral("transform.translation.y"), fromValue, toValue, duration);
    spec.fill = AnimationSpec::Fill::Backwards;
    spec.removedOnCompletion = false;
    spec.beginTime = mediaTime() + beginTime;
    return spec;
}

AnimationSpec GRVAnimation::moveY(float duration, const QVariant &fromValue, const QVariant &toValue, float beginTime,
                                  float repeatCount)
{
    AnimationSpec spec = basic(QStringLiteral("transform.translation.y"), fromValue, toValue, duration);
    spec.repeatCount = repeatCount;
    spec.autoreverses = true;
    spec.timing = AnimationSpec::Timing::EaseIn;
    keepAtEnd(spec);
    spec.beginTime = mediaTime() + beginTime;
    return spec;
}

AnimationSpec GRVAnimation::scale(const QVariant &toValue, const QVariant &fromValue, float duration, float repeat,
                                  float beginTime)
{
    AnimationSpec spec = basic(QStringLiteral("transform.scale"), fromValue, toValue, duration);
    spec.repeatCount = repeat;
    keepAtEnd(spec);
    spec.beginTime = mediaTime() + beginTime;
    return spec;
}

AnimationSpec GRVAnimation::scale3D(const QMatrix4x4 &toValue, const QMatrix4x4 &fromValue, float duration,
                                    float repeat, float beginTime)
{
    AnimationSpec spec = basic(QStringLiteral("transform"), QVariant::fromValue(fromValue), QVariant::fromValue(toValue),
                               duration);
    spec.repeatCount = repeat;
    keepAtEnd(spec);
    spec.beginTime = mediaTime() + beginTime;
    return spec;
}

AnimationSpec GRVAnimation::scale(const QVariant &toValue, const QVariant &fromValue, float duration, float repeat)
{
    AnimationSpec spec = basic(QStringLiteral("transform.scale"), fromValue, toValue, duration);
    spec.repeatCount = repeat;
    spec.autoreverses = true;
    spec.timing = AnimationSpec::Timing::EaseOut;
    keepAtEnd(spec);
    return spec;
}

AnimationSpec GRVAnimation::groupAnimation(const QList<AnimationSpec> &animations, float duration, float repeat,
                                           float beginTime)
{
    AnimationSpec spec;
    spec.kind = AnimationSpec::Kind::Group;
    spec.animations = animations;
    spec.duration = duration;
    spec.repeatCount = repeat;
    keepAtEnd(spec);
    spec.beginTime = mediaTime() + beginTime;
    return spec;
}

AnimationSpec GRVAnimation::rotation(float repeat, const QVariant &toValue, float duration)
{
    AnimationSpec spec = basic(QStringLiteral("transform.rotation.z"), {}, toValue, duration);
    spec.repeatCount = repeat;
    keepAtEnd(spec);
    return spec;
}

QMatrix4x4 GRVAnimation::rotationValue(float degree, int direction)
{
    const float radians = float(double(degree) * 3.141592653589793 / 180.0);
    QMatrix4x4 matrix;
    if (direction != 0)
        matrix.rotate(qRadiansToDegrees(radians), 0, 0, float(direction));
    return matrix;
}

AnimationSpec GRVAnimation::rotation(float duration, float degree, int direction, int repeatCount, float beginTime)
{
    AnimationSpec spec = basic(QStringLiteral("transform"), {}, QVariant::fromValue(rotationValue(degree, direction)),
                               duration);
    spec.repeatCount = repeatCount;
    spec.autoreverses = true;
    spec.cumulative = true;
    keepAtEnd(spec);
    spec.beginTime = mediaTime() + beginTime;
    return spec;
}

AnimationSpec GRVAnimation::rotation(float duration, float degree, int direction, int repeatCount)
{
    AnimationSpec spec = basic(QStringLiteral("transform"), {}, QVariant::fromValue(rotationValue(degree, direction)),
                               duration);
    spec.repeatCount = repeatCount;
    spec.timing = AnimationSpec::Timing::Linear;
    keepAtEnd(spec);
    return spec;
}

AnimationSpec GRVAnimation::keyframeAniamtion(float cp1x, float cp1y, float cp2x, float cp2y, float endPointX,
                                              float endPointY, const QPointF &presentPosition)
{
    AnimationSpec spec;
    spec.kind = AnimationSpec::Kind::Keyframe;
    spec.keyPath = QStringLiteral("position");
    spec.path.moveTo(presentPosition);
    spec.path.cubicTo(QPointF(cp1x, cp1y), QPointF(cp2x, cp2y), QPointF(endPointX, endPointY));
    spec.timing = AnimationSpec::Timing::EaseIn;
    spec.endPosition = QPointF(endPointX, endPointY);
    return spec;
}

AnimationSpec GRVAnimation::pushAnimation(float duration)
{
    AnimationSpec spec;
    spec.kind = AnimationSpec::Kind::Transition;
    spec.transitionType = QStringLiteral("reveal");
    spec.transitionSubtype = QStringLiteral("fromLeft");
    spec.duration = duration;
    spec.timing = AnimationSpec::Timing::EaseInEaseOut;
    spec.startProgress = 0;
    spec.endProgress = 0.4;
    keepAtEnd(spec);
    return spec;
}

AnimationSpec GRVAnimation::prepareAnimationViews(const QString &type, const QString &subType, float speed,
                                                  QWidget *forView)
{
    // A new sub-widget fades in, or slides in from the side its direction names.
    AnimationSpec spec = transitionMove(type, subType, forView ? forView->size() : QSize());
    spec.speed = speed > 0 ? speed : 1;
    spec.transitionType = type;
    spec.transitionSubtype = subType;
    if (forView) {
        delete forView->findChild<QObject *>(QLatin1String(TransitionFilterName), Qt::FindDirectChildrenOnly);
        new TransitionFilter(forView, spec);
    }
    return spec;
}

// ---- playing --------------------------------------------------------------------------------

QVariant GRVAnimation::interpolate(const QVariant &from, const QVariant &to, double progress)
{
    const QMetaType matrixType = QMetaType::fromType<QMatrix4x4>();
    if (from.metaType() == matrixType || to.metaType() == matrixType) {
        const QMatrix4x4 a = asMatrix(from);
        const QMatrix4x4 b = asMatrix(to);
        QMatrix4x4 m;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                m(r, c) = float(a(r, c) + (b(r, c) - a(r, c)) * progress);
        return QVariant::fromValue(m);
    }
    if (from.metaType() == QMetaType::fromType<QPointF>())
        return from.toPointF() + (to.toPointF() - from.toPointF()) * progress;
    const double a = from.toDouble();
    return a + (to.toDouble() - a) * progress;
}

QAbstractAnimation *GRVAnimation::addAnimation(QWidget *target, const AnimationSpec &spec, const QString &key)
{
    if (!target)
        return nullptr;
    if (QAbstractAnimation *old = animationForKey(target, key)) {
        if (auto *keyed = dynamic_cast<KeyedAnimation *>(old))
            keyed->restore();
        old->stop();
        delete old;
    }
    auto *animation = new KeyedAnimation(target, spec);
    animation->setObjectName(KeyPrefix + key);
    animation->start();
    return animation;
}

QAbstractAnimation *GRVAnimation::animationForKey(QWidget *target, const QString &key)
{
    if (!target)
        return nullptr;
    return target->findChild<QAbstractAnimation *>(KeyPrefix + key, Qt::FindDirectChildrenOnly);
}

void GRVAnimation::endAnimation(QWidget *target)
{
    if (!target)
        return;
    for (KeyedAnimation *animation : keyedAnimations(target)) {
        animation->stop();
        animation->restore();
        delete animation;
    }
}

void GRVAnimation::destoryAnimation(QWidget *target)
{
    if (!target)
        return;
    endAnimation(target);
    target->hide();
}

void GRVAnimation::pauseAnimation(QWidget *target)
{
    if (!target)
        return;
    for (KeyedAnimation *animation : keyedAnimations(target))
        if (animation->state() == QAbstractAnimation::Running)
            animation->pause();
}

void GRVAnimation::resumeAnimation(QWidget *target)
{
    if (!target)
        return;
    for (KeyedAnimation *animation : keyedAnimations(target))
        if (animation->state() == QAbstractAnimation::Paused)
            animation->resume();
}
