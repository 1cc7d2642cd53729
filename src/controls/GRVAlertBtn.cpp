/*
 * Draws a button from a left cap, a repeated middle and a right cap, with a title that is
 * shortened if it does not fit. With needAuto on, setTitle() measures the title and sets the width
 * through autoWidth(). The pressed flag, set and cleared by the mouse handlers, picks both the
 * picture set and the title colour for paintEvent.
 */
#include "GRVAlertBtn.h"

#include "ImageStore.h"
#include "TextMeasurer.h"
#include "Theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

int GRVAlertBtn::autoWidth(qreal titleWidth, qreal fontPixelSize)
{
    qreal width = titleWidth + 30;
    const int size = qRound(fontPixelSize);
    // The padding and the least width depend on the rounded font size. At 14 a title 20 wide gives
    // 20 + 30 + 4 = 54, raised to 80, and one 60 wide gives 94. A size not listed keeps just the
    // 30.
    if (size == 14)
        width = qMax<qreal>(width + 4, 80);
    else if (size == 12)
        width += 8;
    else if (size == 16)
        width = qMax<qreal>(width + 16, 100);
    else if (size == 18)
        width = qMax<qreal>(width + 20, 100);
    return int(std::floor(width));
}

QRectF GRVAlertBtn::titleRect(const QSizeF &title, const QSizeF &face, qreal fontPixelSize)
{
    const qreal top = (face.height() - title.height()) / 2;
    // A title that leaves less than 2 pixels on each side gets the whole face less those margins,
    // and paintEvent elides it to that box.
    if (title.width() >= face.width() - 4)
        return {2, top, face.width() - 4, face.height()};
    const qreal lift = qRound(fontPixelSize) == 14 ? 3 : 2;
    return {(face.width() - title.width()) / 2, top - lift, title.width(), face.height()};
}

GRVAlertBtn::GRVAlertBtn(QWidget *parent)
    : DrawnButton(FirePolicy::OnReleaseInside, parent)
{
}

GRVAlertBtn::GRVAlertBtn(const QRect &frame, QWidget *parent)
    : GRVAlertBtn(parent)
{
    setGeometry(frame);
}

void GRVAlertBtn::setTitle(const QString &title)
{
    m_title = title;
    setAccessibleName(title);
    // Only a new title resizes the button; setFontPixelSize() just repaints. Set the font size
    // before the title for the width to match.
    if (m_needAuto) {
        const qreal measured = TextMeasurer::current().measure(title, Theme::helveticaNeue(m_fontPixelSize)).width();
        resize(autoWidth(measured, m_fontPixelSize), height());
    }
    update();
}

void GRVAlertBtn::setFontPixelSize(qreal size)
{
    m_fontPixelSize = size;
    update();
}

void GRVAlertBtn::setFontColor(const QColor &colour)
{
    m_fontColor = colour;
    update();
}

void GRVAlertBtn::setFontDownColor(const QColor &colour)
{
    m_fontDownColor = colour;
    update();
}

QColor GRVAlertBtn::currentTitleColour() const
{
    if (m_isMouseDown && m_fontDownColor)
        return *m_fontDownColor;
    return fontColor();
}

void GRVAlertBtn::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(isEnabled() ? 1.0 : 0.6);
    // Index of the left cap in m_images: 0 to 2 are the normal pictures, 3 to 5 the pressed ones.
    const int base = m_isMouseDown ? 3 : 0;
    const QPixmap &left = m_images[base];
    const QPixmap &middle = m_images[base + 1];
    const QPixmap &right = m_images[base + 2];
    if (!left.isNull() && !middle.isNull() && !right.isNull()) {
        const qreal lw = ImageStore::naturalSize(left).width();
        const qreal mw = ImageStore::naturalSize(middle).width();
        const qreal rw = ImageStore::naturalSize(right).width();
        qreal x = lw;
        if (mw > 0) {
            // With caps 10 wide, a middle 1 wide and a face of 100, 80 copies are drawn and x ends
            // at 90, where the right cap goes.
            const int count = int(std::ceil((width() - lw - rw) / mw));
            for (int i = 0; i < count; ++i, x += mw)
                drawImage(painter, QPointF(x, 0), middle);
        }
        if (lw > 0)
            drawImage(painter, QPointF(0, 0), left);
        drawImage(painter, QPointF(x, 0), right);
    }
    const QString title = m_title;
    if (title.isEmpty())
        return;
    const QFont font = Theme::helveticaNeue(m_fontPixelSize);
    const QSizeF measured = TextMeasurer::current().measure(title, font);
    const QRectF box = titleRect(measured, size(), m_fontPixelSize);
    // A title wider than its box is shortened with an ellipsis rather than cut off.
    const QString shown = measured.width() > box.width()
                              ? QFontMetricsF(font).elidedText(title, Qt::ElideRight, box.width())
                              : title;
    painter.setFont(font);
    painter.setPen(currentTitleColour());
    painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip,
                     shown);
}

void GRVAlertBtn::changeEvent(QEvent *event)
{
    // The opacity in paintEvent depends on the enabled state.
    if (event->type() == QEvent::EnabledChange)
        update();
    DrawnButton::changeEvent(event);
}

void GRVAlertBtn::mousePressed(QMouseEvent *, int)
{
    m_isMouseDown = true;
    update();
}

void GRVAlertBtn::mouseReleased(QMouseEvent *, bool inside)
{
    // Cleared before the action is sent, so the button is no longer in its pressed state while the
    // action runs.
    m_isMouseDown = false;
    update();
    if (firesOn(MouseAction::Release, inside))
        sendAction();
}
