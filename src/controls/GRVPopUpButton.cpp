/*
 * A flat button that fills its own ground white before the normal button drawing.
 */
#include "GRVPopUpButton.h"

#include <QMenu>
#include <QPainter>

GRVPopUpButton::GRVPopUpButton(const QString &title, QWidget *parent)
    : QPushButton(title, parent)
{
    setFlat(true);
    auto *menu = new QMenu(this);
    // The menu keeps the white of the button it drops from.
    QPalette palette = menu->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::Base, Qt::white);
    menu->setPalette(palette);
    setMenu(menu);
}

void GRVPopUpButton::paintEvent(QPaintEvent *event)
{
    {
        // This painter must end before the base class paints, since a widget takes only one active
        // painter at a time.
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
    }
    QPushButton::paintEvent(event);
}
