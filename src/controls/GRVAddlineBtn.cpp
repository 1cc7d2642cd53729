/*
 * Paints a text pill and recolours it as the pointer comes, goes, presses and releases. The four
 * pointer handlers go through show(), which records the state and sets m_lineColor, the one fill
 * colour that paintEvent reads. A release also asks the base class's firesOn whether the button
 * acts.
 */
#include "GRVAddlineBtn.h"

#include "TextMeasurer.h"
#include "Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace {

QFont titleFont()
{
    return Theme::helveticaNeue(18);
}

} // namespace

QRectF GRVAddlineBtn::titleRect(int buttonWidth, const QSizeF &title)
{
    // Centred across, but 3 pixels above the middle of the design height: a title 22 high starts
    // at (42 - 22) / 2 - 3 = 7.
    return {(buttonWidth - title.width()) / 2, (kDesignHeight - title.height()) / 2 - 3, title.width(), title.height()};
}

GRVAddlineBtn::GRVAddlineBtn(QWidget *parent)
    : DrawnButton(FirePolicy::OnReleaseInside, parent)
    , m_lineColor(Theme::rgb(0, 160, 233))
    , m_mouseDownColor(Theme::rgb(0, 136, 204))
    , m_mouseUpColor(Theme::rgb(0, 160, 233))
    , m_mouseEnterColor(Theme::rgb(38, 178, 243))
{
}

void GRVAddlineBtn::setBtnName(const QString &name)
{
    m_btnName = name;
    update();
}

void GRVAddlineBtn::setLineColor(const QColor &colour)
{
    m_lineColor = colour;
    update();
}

void GRVAddlineBtn::setMouseUpColor(const QColor &colour)
{
    m_mouseUpColor = colour;
    // At rest the new colour shows at once; under a hovering or pressing pointer it waits for the
    // next exit or release.
    if (m_buttonType == Exited || m_buttonType == Released)
        setLineColor(colour);
}

void GRVAddlineBtn::show(State state, const QColor &colour)
{
    m_buttonType = state;
    setLineColor(colour);
}

void GRVAddlineBtn::mouseEntered()
{
    show(Entered, m_mouseEnterColor);
}

void GRVAddlineBtn::mouseExited()
{
    show(Exited, m_mouseUpColor);
}

void GRVAddlineBtn::mousePressed(QMouseEvent *, int)
{
    show(Pressed, m_mouseDownColor);
}

void GRVAddlineBtn::mouseReleased(QMouseEvent *, bool inside)
{
    show(Released, m_mouseUpColor);
    if (firesOn(MouseAction::Release, inside))
        sendAction();
}

void GRVAddlineBtn::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.5);
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // On a low button the ends stay half circles: a height of 30 gives bounds of 29 and a radius
    // of 14.5.
    const qreal radius = qMin<qreal>(kRadius, bounds.height() / 2);
    QPainterPath pill;
    pill.addRoundedRect(bounds, radius, radius);
    painter.fillPath(pill, m_lineColor);

    const QString title = m_btnName.trimmed();
    if (title.isEmpty())
        return;
    const QFont font = titleFont();
    drawTitle(painter, title, titleRect(width(), TextMeasurer::current().measure(title, font)), font, Qt::white);
}
