#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

// A button face with three looks (normal, hover, pressed) of three named slices each, an
// optional rounded border and a title raised by textOffsetY. The owning button tells it the
// mouse state; the cell only draws.
class GRVCommonButtonCell
{
public:
    enum class Look { Out, Enter, Down };
    static Look lookFor(int mouseStatus);
    // Slice rectangles (without the vertical position) of a face W wide for slices of natural
    // widths: the prefix first, then the suffix, then the middle pieces (the last squeezed).
    struct Layout
    {
        QRectF prefix;
        std::optional<QRectF> suffix;
        QList<QRectF> middle;
    };
    static Layout layout(qreal width, qreal height, qreal prefixWidth, qreal suffixWidth, qreal middleWidth);

    void setPrefixMouseOutPicName(const QString &name) { m_names[0] = name; }
    void setMiddleMouseOutPicName(const QString &name) { m_names[1] = name; }
    void setSuffixMouseOutPicName(const QString &name) { m_names[2] = name; }
    void setPrefixMouseEnterPicName(const QString &name) { m_names[3] = name; }
    void setMiddleMouseEnterPicName(const QString &name) { m_names[4] = name; }
    void setSuffixMouseEnterPicName(const QString &name) { m_names[5] = name; }
    void setPrefixMouseDownPicName(const QString &name) { m_names[6] = name; }
    void setMiddleMouseDownPicName(const QString &name) { m_names[7] = name; }
    void setSuffixMouseDownPicName(const QString &name) { m_names[8] = name; }
    // Prefix, middle and suffix names of a look.
    QStringList picNames(Look look) const;

    void setMouseStatus(int status) { m_mouseStatus = status; }
    int mouseStatus() const { return m_mouseStatus; }
    void setTextOffsetY(int offset) { m_textOffsetY = offset; }
    int textOffsetY() const { return m_textOffsetY; }
    void setBorderColor(const std::optional<QColor> &colour) { m_borderColor = colour; }
    std::optional<QColor> borderColor() const { return m_borderColor; }
    void setLineWeight(qreal weight) { m_lineWeight = weight; }
    qreal lineWeight() const { return m_lineWeight; }
    void setRadius(qreal radius) { m_radius = radius; }
    qreal radius() const { return m_radius; }

    void drawWithFrame(QPainter &painter, const QRectF &frame, const QString &title, const QFont &font,
                       const QColor &titleColour) const;

private:
    QString m_names[9];
    int m_mouseStatus = 0;
    int m_textOffsetY = 0;
    std::optional<QColor> m_borderColor;
    qreal m_lineWeight = 0;
    qreal m_radius = 0;
};
