/*
 * Draws a line of text as a link and switches its underline as the pointer comes, goes or presses.
 * The underline changes all go through restyle(), which also picks up the current text colour and
 * repaints.
 */
#include "GRVLinkButton.h"

#include "TextMeasurer.h"
#include "Theme.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <cmath>

GRVLinkButton::GRVLinkButton(QWidget *parent)
    : GRVLinkButton(QString(), parent)
{
}

GRVLinkButton::GRVLinkButton(const QString &title, QWidget *parent)
    : DrawnButton(FirePolicy::OnPress, parent)
    , m_textColor(Theme::rgb(0, 160, 233))
    , m_shownColor(m_textColor)
{
    setText(title);
    setFont(Theme::helveticaNeue(13));
}

void GRVLinkButton::restyle(bool underlined)
{
    m_underlined = underlined;
    // Painting uses m_shownColor, so a colour given to setTextColor() takes effect here.
    m_shownColor = m_textColor;
    update();
}

void GRVLinkButton::setUnderlineLink()
{
    restyle(true);
}

void GRVLinkButton::setNoUnderlineLink()
{
    restyle(false);
}

QSize GRVLinkButton::sizeHint() const
{
    const QSizeF title = TextMeasurer::current().measure(text(), font());
    // Sizes are rounded up before the margin is added: a title measuring 40.3 x 15 gives 43 x 17.
    return {int(std::ceil(title.width())) + 2, int(std::ceil(title.height())) + 2};
}

void GRVLinkButton::sizeToFit()
{
    resize(sizeHint());
}

void GRVLinkButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QFont face = font();
    face.setUnderline(m_underlined);
    painter.setFont(face);
    painter.setPen(m_shownColor);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

void GRVLinkButton::mouseEntered()
{
    setCursor(Qt::PointingHandCursor);
    setUnderlineLink();
}

void GRVLinkButton::mouseExited()
{
    unsetCursor();
    setNoUnderlineLink();
}

void GRVLinkButton::mousePressed(QMouseEvent *, int)
{
    // When sendAction() returns false, nothing of the button is touched afterwards.
    if (!isEnabled() || !sendAction())
        return;
    // The button is the timer's context, so the call is dropped if the button is destroyed first.
    QTimer::singleShot(0, this, &GRVLinkButton::setNoUnderlineLink);
}
