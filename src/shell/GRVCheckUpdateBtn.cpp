/*
 * Draws its title itself as centred, underlined text, in small blue type when the title equals the
 * current MainWindow_CheckUpdate string and in the widget's own font and colour otherwise.
 * setTitleName stores the title that painting and both look methods read, and repeats it as the
 * base button's text.
 */
#include "GRVCheckUpdateBtn.h"

#include "StringTable.h"
#include "Theme.h"

#include <QPainter>

GRVCheckUpdateBtn::GRVCheckUpdateBtn(const QRect &frame, const QString &name, QWidget *parent)
    : QPushButton(parent)
{
    setGeometry(frame);
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setTitleName(name);
}

void GRVCheckUpdateBtn::setTitleName(const QString &name)
{
    m_titleName = name;
    setText(name);
    update();
}

QFont GRVCheckUpdateBtn::titleFont() const
{
    QFont font = m_titleName == StringTable::localizedString(QStringLiteral("MainWindow_CheckUpdate"))
                   ? Theme::systemFont(11)
                   : this->font();
    font.setUnderline(true);
    return font;
}

QColor GRVCheckUpdateBtn::titleColor() const
{
    if (m_titleName == StringTable::localizedString(QStringLiteral("MainWindow_CheckUpdate")))
        return Qt::blue;
    return palette().color(QPalette::WindowText);
}

void GRVCheckUpdateBtn::paintEvent(QPaintEvent *)
{
    // QPushButton's own painting is not called, so no frame or pressed state appears.
    QPainter painter(this);
    painter.setFont(titleFont());
    painter.setPen(titleColor());
    painter.drawText(rect(), Qt::AlignCenter, m_titleName);
}
