#pragma once

#include <QList>
#include <QMatrix4x4>
#include <QPainterPath>
#include <QPointF>
#include <QString>
#include <QVariant>

#include <cmath>
#include <optional>
#include <limits>

// One animation as the builders of GRVAnimation describe it: which property moves, between
// which values, for how long, how often, on which curve and what stays when it ends. It is a
// plain value; GRVAnimation::addAnimation plays it on a widget.
//
// Values: numbers as double; "transform" values as QMatrix4x4 (a 3-D transform); a keyframe's
// path as QPainterPath. A missing from value starts at the widget's present value.
struct AnimationSpec
{
    enum class Kind { Basic, Group, Keyframe, Transition };
    enum class Timing { Default, EaseIn, EaseOut, EaseInEaseOut, Linear };
    enum class Fill { Removed, Forwards, Backwards };

    // A repeat count of the largest float or infinity: without end.
    static constexpr double Forever = std::numeric_limits<float>::max();

    Kind kind = Kind::Basic;
    QString keyPath;
    QVariant fromValue;
    QVariant toValue;
    double duration = 0.25;
    double repeatCount = 0;
    bool autoreverses = false;
    Timing timing = Timing::Default;
    Fill fill = Fill::Removed;
    bool removedOnCompletion = true;
    double beginTime = 0;   // absolute media time (GRVAnimation::mediaTime()); 0 starts at once
    bool cumulative = false;

    QList<AnimationSpec> animations;   // a group's members
    QPainterPath path;                 // a keyframe's path
    std::optional<QPointF> endPosition;   // "KCKeyframeAnimationProperty_EndPosition"
    QString transitionType;            // a transition's type and subtype
    QString transitionSubtype;
    double startProgress = 0;
    double endProgress = 1;
    double speed = 1;

    bool repeatsForever() const { return std::isinf(repeatCount) || repeatCount >= Forever || repeatCount >= 2147483647.0; }
    // Passes through the animation (a repeat count of 0 plays once); -1 without end.
    int loopCount() const
    {
        if (repeatsForever())
            return -1;
        return repeatCount <= 0 ? 1 : int(std::ceil(repeatCount));
    }
};
