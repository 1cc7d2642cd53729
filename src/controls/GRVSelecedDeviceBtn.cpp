/*
 * Draws a shortened device name with an arrow and turns mouse presses into an action. A press and
 * a release set the button type, from which faceFor() picks the arrow and the title colour at the
 * next paint. The disabled mark overrides the type: it removes the arrow and holds the action
 * back.
 */
#include "GRVSelecedDeviceBtn.h"

#include "GRVMouseStatus.h"
#include "ImageStore.h"
#include "TextMeasurer.h"
#include "Theme.h"

#include <QPainter>
#include <QTextBoundaryFinder>

GRVSelecedDeviceBtn::Face GRVSelecedDeviceBtn::faceFor(bool active, int buttonType)
{
    if (!active)
        return {QString(), Qt::black};
    if (buttonType == 4)
        return {QStringLiteral("arrow-hover"), Theme::blue()};
    return {QStringLiteral("arrow"), Qt::black};
}

QString GRVSelecedDeviceBtn::displayTitle(const QString &name)
{
    // Device names come from the device: walk whole characters (grapheme clusters), so an
    // emoji or a combined letter is never split.
    QList<qsizetype> ends;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    while (finder.toNextBoundary() != -1)
        ends.append(finder.position());
    // An empty name has no boundaries; leaving here keeps name.at(0) below within range.
    if (ends.isEmpty())
        return name;
    // A character outside the basic plane takes two UTF-16 units; joined, they give its real code
    // point, which lies above the ideograph range tested next.
    const char32_t first = name.at(0).isHighSurrogate() && name.size() > 1
                               ? QChar::surrogateToUcs4(name.at(0), name.at(1))
                               : char32_t(name.at(0).unicode());
    const bool wide = first >= 0x4E00 && first <= 0x9FFF;
    const qsizetype keep = wide ? 8 : 16;
    if (ends.size() <= keep)
        return name;
    // Each entry of ends is the end of one whole character. Example: a 20-letter name is cut at
    // ends.at(15), 16 letters, and a name of 9 ideographs at ends.at(7), 8 of them.
    return name.left(ends.at(keep - 1)) + QLatin1String("...");
}

GRVSelecedDeviceBtn::GRVSelecedDeviceBtn(QWidget *parent)
    : DrawnButton(FirePolicy::OnReleaseInside, parent)
    , m_mouseStatus(MouseOutside)
{
}

GRVSelecedDeviceBtn::GRVSelecedDeviceBtn(const QRect &frame, QWidget *parent)
    : GRVSelecedDeviceBtn(parent)
{
    setGeometry(frame);
}

GRVSelecedDeviceBtn::GRVSelecedDeviceBtn(const QRect &frame, const QString &buttonTitle, QWidget *parent)
    : GRVSelecedDeviceBtn(frame, parent)
{
    m_buttonName = buttonTitle;
    m_isDisable = true;
}

void GRVSelecedDeviceBtn::setTitleStr(const QString &name)
{
    m_titleStr = name;
    setAccessibleName(name);
    update();
}

void GRVSelecedDeviceBtn::setIsDisable(bool disable)
{
    if (m_isDisable == disable)
        return;
    m_isDisable = disable;
    update();
}

void GRVSelecedDeviceBtn::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const Face face = currentFace();
    const QString title = displayTitle(m_titleStr.trimmed());
    const QFont font = Theme::helveticaNeue(titlePixelSize);
    const QSizeF text = TextMeasurer::current().measure(title, font);
    // The title is centred by itself and the arrow hangs on its right. Example: at width 200 an
    // 80-wide title starts at 60 and the arrow at 142.
    const qreal x = (width() - text.width()) / 2;
    drawTitle(painter, title, QRectF(x, 0, text.width(), text.height()), font, face.titleColour);
    if (!face.arrowName.isEmpty())
        drawImage(painter, QPointF(x + text.width() + 2, 6), ImageStore::shared().named(face.arrowName));
}

void GRVSelecedDeviceBtn::mousePressed(QMouseEvent *, int)
{
    m_buttonType = 4;
    update();
}

void GRVSelecedDeviceBtn::mouseReleased(QMouseEvent *, bool inside)
{
    m_buttonType = 3;
    // Set before the action goes out, so its receiver already reads MouseUp.
    if (!m_isDisable)
        m_mouseStatus = MouseUp;
    update();
    if (firesOn(MouseAction::Release, inside) && !m_isDisable)
        sendAction();
}
