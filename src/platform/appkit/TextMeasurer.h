#pragma once

#include <QFont>
#include <QSizeF>
#include <QString>

#include <memory>

// Measures text the way the controls lay it out. Layout rules keyed on text widths (centred
// titles, widths that follow a title) go through the current measurer, so tests can install
// one with fixed widths and the rules stay exact whatever fonts the machine has.
class TextMeasurer
{
public:
    virtual ~TextMeasurer() = default;

    // Width and height of one line of text in the font.
    virtual QSizeF measure(const QString &text, const QFont &font) const;
    // Width and height of the text laid out in lines no wider than `width`, broken at words
    // (a word longer than a line stays whole).
    virtual QSizeF measureWrapped(const QString &text, const QFont &font, qreal width) const;

    static const TextMeasurer &current();
    // Installs a measurer; null goes back to the font-metrics one.
    static void setCurrent(std::shared_ptr<const TextMeasurer> measurer);
};
