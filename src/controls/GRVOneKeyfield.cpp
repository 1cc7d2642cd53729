/*
 * Sets up the card text's font and colours, skipping repeated title colours.
 */
#include "GRVOneKeyfield.h"

#include "Theme.h"

GRVOneKeyfield::GRVOneKeyfield(QWidget *parent)
    : GRVOneKeyPart(parent)
    , m_subtitleColor(Theme::rgb(114, 114, 114))
{
    QFont font(QStringLiteral("Lucida Grande"));
    font.setPixelSize(14);
    setFont(font);
    setTitleColor(Qt::black);
}

void GRVOneKeyfield::setTitleColor(const QColor &colour)
{
    // m_titleColor starts invalid, which differs from black, so the constructor's call still
    // applies.
    if (colour == m_titleColor)
        return;
    m_titleColor = colour;
    Theme::setTextColour(this, colour);
}
