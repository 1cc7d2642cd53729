/*
 * Gives a line edit a white background in the active, inactive and disabled palette groups, so
 * losing focus or being disabled does not tint it.
 */
#include "GRVCustomTextField.h"

#include <QPalette>

GRVCustomTextField::GRVCustomTextField(QWidget *parent)
    : QLineEdit(parent)
{
    QPalette colours = palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        colours.setColor(group, QPalette::Base, Qt::white);
        colours.setColor(group, QPalette::Window, Qt::white);
    }
    setPalette(colours);
    setAutoFillBackground(true);
}
