#pragma once

#include <QColor>
#include <QFont>

class QWidget;

// The recurring colours and the fonts of the drawn interface. Sizes are pixels: the design's
// font sizes become QFont pixel sizes, and "Helvetica Neue" falls back to the system sans.
class Theme
{
public:
    static QColor rgb(int red, int green, int blue, qreal alpha = 1.0);

    static QColor blue();          // (49, 105, 187): selection, marks, active titles
    static QColor panelLine();     // (213, 213, 213): panel edge lines
    static QColor headerLine();    // (223, 223, 223): table header lines
    static QColor scrollBorder();  // (227, 226, 226): scroll view borders
    static QColor titleGrey();     // (51, 51, 51): navigation titles
    static QColor disabledTitle(); // (141, 141, 141)

    // The widget's text in `colour`, through its palette. A style sheet would do the same at the
    // cost of a style made for the widget, each time one is created.
    static void setTextColour(QWidget *widget, const QColor &colour);

    enum class Weight { Light, Regular };
    // "Helvetica Neue" at a pixel size, with the system sans as fallback.
    static QFont helveticaNeue(qreal pixelSize, Weight weight = Weight::Regular);
    // The toolkit's plain interface font at a pixel size.
    static QFont systemFont(qreal pixelSize);
};
