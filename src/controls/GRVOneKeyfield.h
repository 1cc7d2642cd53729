#pragma once

#include "GRVOneKeyPart.h"

#include <QColor>

// The text inside a one-key card, in "Lucida Grande" 14 and its title colour (black unless
// set; white while a card that does not widen is under the pointer or pressed). The subtitle
// colour is kept for the owner.
class GRVOneKeyfield : public GRVOneKeyPart
{
public:
    explicit GRVOneKeyfield(QWidget *parent = nullptr);

    QColor titleColor() const { return m_titleColor; }
    void setTitleColor(const QColor &colour);
    QColor subtitleColor() const { return m_subtitleColor; }
    void setSubtitleColor(const QColor &colour) { m_subtitleColor = colour; }

private:
    QColor m_titleColor;
    QColor m_subtitleColor;
};
