#pragma once

#include <QPushButton>

class QMenu;

// The photo-junk page's selection menu: a pull-down button on a white ground. The page adds
// its entries to menu() (or sets its own with setMenu()); pressing opens it under the button.
class GRVPopUpButton : public QPushButton
{
    Q_OBJECT

public:
    explicit GRVPopUpButton(const QString &title = {}, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
