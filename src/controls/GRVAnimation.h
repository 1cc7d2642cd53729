#pragma once

#include "AnimationSpec.h"

#include <QEasingCurve>
#include <QString>
#include <QVariant>

#include <functional>

class QAbstractAnimation;
class QWidget;

// Animation builders and the operations that play them on widgets. Each builder returns a new
// AnimationSpec, attached to nothing; addAnimation() plays one on a widget under a key:
//
//   "opacity"                  the widget's opacity
//   "transform.translation.x"  a shift of the widget to the right
//   "transform.translation.y"  a shift upwards
//   "transform.scale", "transform"
//                              scale (a number or a QMatrix4x4), drawn by a snapshot of the widget
//                              while the widget itself stays hidden
//   "position"                 a keyframe path, for the widget's centre in its parent
//
// An animation that is removed on completion gives the widget back its own values when it
// ends; one that fills forwards keeps its end value. GUI thread only.
class GRVAnimation
{
public:
    // Seconds on the animation clock; the builders' begin times are measured on it.
    static double mediaTime();
    // Tests install a fixed clock; an empty function goes back to the real one.
    static void setMediaClock(std::function<double()> clock);

    static AnimationSpec opacityForever_duration(float duration, float fromValue, float toValue);
    static AnimationSpec opacityForever_Animation(float duration, float fromValue, float toValue);
    static AnimationSpec opacityTimes_Animation(float repeatTimes, float duration);
    static AnimationSpec opacityChange_Animation(float repeatTimes, const QVariant &fromValue, const QVariant &toValue,
                                                 float duration);
    // Note the order: the end value comes before the start value.
    static AnimationSpec moveX(float duration, const QVariant &toValue, const QVariant &fromValue);
    static AnimationSpec moveX(float duration, const QVariant &toValue, const QVariant &fromValue, float repeatCount);
    // Here the start value comes first.
    static AnimationSpec moveY(float duration, const QVariant &fromValue, const QVariant &toValue, float beginTime);
    static AnimationSpec moveY(float duration, const QVariant &fromValue, const QVariant &toValue, float beginTime,
                               float repeatCount);
    static AnimationSpec scale(const QVariant &toValue, const QVariant &fromValue, float duration, float repeat,
                               float beginTime);
    static AnimationSpec scale3D(const QMatrix4x4 &toValue, const QMatrix4x4 &fromValue, float duration, float repeat,
                                 float beginTime);
    static AnimationSpec scale(const QVariant &toValue, const QVariant &fromValue, float duration, float repeat);
    static AnimationSpec groupAnimation(const QList<AnimationSpec> &animations, float duration, float repeat,
                                        float beginTime);
    static AnimationSpec rotation(float repeat, const QVariant &toValue, float duration);
    static AnimationSpec rotation(float duration, float degree, int direction, int repeatCount, float beginTime);
    static AnimationSpec rotation(float duration, float degree, int direction, int repeatCount);
    // The rotation by degrees about (0, 0, direction); direction 0 has no axis and turns nothing.
    static QMatrix4x4 rotationValue(float degree, int direction);

    // A curve from the widget's present centre to the end point through two control points.
    static AnimationSpec keyframeAniamtion(float cp1x, float cp1y, float cp2x, float cp2y, float endPointX,
                                           float endPointY, const QPointF &presentPosition);
    // A reveal from the left that stops at 40 %.
    static AnimationSpec pushAnimation(float duration);
    // A transition played whenever sub-widgets are added to the view: "fade", or "push",
    // "moveIn", "reveal" with a direction subtype ("fromLeft", ...). Returns the animation installed.
    static AnimationSpec prepareAnimationViews(const QString &type, const QString &subType, float speed,
                                               QWidget *forView);

    // Plays a spec on a widget under a key; a spec already under that key is ended first.
    // Returns the running animation (owned by the widget).
    static QAbstractAnimation *addAnimation(QWidget *target, const AnimationSpec &spec, const QString &key);
    static QAbstractAnimation *animationForKey(QWidget *target, const QString &key);
    // Ends every animation of the widget and gives it back its own values.
    static void endAnimation(QWidget *target);
    // Takes the widget off the screen: its animations end and it is hidden. The widget itself
    // stays with its owner.
    static void destoryAnimation(QWidget *target);
    // Freezes every animation of the widget where it is; resume continues without a jump.
    static void pauseAnimation(QWidget *target);
    static void resumeAnimation(QWidget *target);
    // A value `progress` (0..1) of the way between two values of a spec.
    static QVariant interpolate(const QVariant &from, const QVariant &to, double progress);
    // The curve of a timing: ease-in, ease-out and ease-in-ease-out are the usual cubic curves.
    static QEasingCurve timingCurve(AnimationSpec::Timing timing);
    // A basic spec's value a fraction (0..1) into one forward pass, after its timing curve.
    static QVariant valueAt(const AnimationSpec &spec, double fraction);
};
