#pragma once

#include <QPushButton>

// A plain push button with an icon and a title, kept under its own name for the layouts that
// place it; it adds no behaviour.
class GRVImageAndTextButtonView : public QPushButton
{
    Q_OBJECT

public:
    using QPushButton::QPushButton;
};
