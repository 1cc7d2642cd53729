/*
 * Supplies the fixed colours and the fonts of the drawn controls. The named colours are built by
 * rgb(), and both font methods round the size to whole pixels.
 */
#include "Theme.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

void Theme::setTextColour(QWidget *widget, const QColor &colour)
{
    // Starts from the widget's own palette, so its other colour roles stay as they are. The widget
    // must not be null.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

QColor Theme::rgb(int red, int green, int blue, qreal alpha)
{
    QColor colour(red, green, blue);
    colour.setAlphaF(float(alpha));
    return colour;
}

QColor Theme::blue()
{
    return rgb(49, 105, 187);
}

QColor Theme::panelLine()
{
    return rgb(213, 213, 213);
}

QColor Theme::headerLine()
{
    return rgb(223, 223, 223);
}

QColor Theme::scrollBorder()
{
    return rgb(227, 226, 226);
}

QColor Theme::titleGrey()
{
    return rgb(51, 51, 51);
}

QColor Theme::disabledTitle()
{
    return rgb(141, 141, 141);
}

QFont Theme::helveticaNeue(qreal pixelSize, Weight weight)
{
    QFont font;
    font.setFamilies({QStringLiteral("Helvetica Neue"), QStringLiteral("Helvetica"),
                      QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    // QFont takes only whole pixel sizes above zero: 12.6 becomes 13, and 0.3 would round to 0 but
    // is raised to 1.
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    // The light cut reads well only in the family it was chosen for; the fallbacks' light
    // faces are too thin to read at these sizes, so they stay regular.
    const bool light = weight == Weight::Light && QFontDatabase::hasFamily(QStringLiteral("Helvetica Neue"));
    font.setWeight(light ? QFont::Light : QFont::Normal);
    return font;
}

QFont Theme::systemFont(qreal pixelSize)
{
    // Without an application object a default QFont is used.
    QFont font = qGuiApp ? QGuiApplication::font() : QFont();
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    return font;
}
