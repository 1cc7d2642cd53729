/*
 * Passes left-button presses on a card's icon or text to the card. Press and double click record a
 * click count; the release uses it up and reports the position and whether the click was single.
 */
#include "GRVOneKeyPart.h"

#include "GRVOneKeyButton.h"

#include <QMouseEvent>

#include <utility>

GRVOneKeyPart::GRVOneKeyPart(QWidget *parent)
    : QLabel(parent)
{
    // Texts are shown as they are, never read as markup.
    setTextFormat(Qt::PlainText);
}

void GRVOneKeyPart::setButton(GRVOneKeyButton *button)
{
    m_button = button;
}

GRVOneKeyButton *GRVOneKeyPart::button() const
{
    return m_button;
}

void GRVOneKeyPart::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_button)
        return;
    m_clickCount = 1;
    m_button->partPressed();
}

void GRVOneKeyPart::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_button)
        return;
    m_clickCount = 2;
    m_button->partPressed();
}

void GRVOneKeyPart::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_button || m_clickCount == 0)
        return;
    // Resetting to 0 makes a release without its own press count for nothing; a double click's
    // second release carries 2, so reports false.
    const int clicks = std::exchange(m_clickCount, 0);
    m_button->partReleased(this, event->globalPosition().toPoint(), clicks == 1 && isEnabled());
}
