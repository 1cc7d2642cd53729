#pragma once

#include <QLabel>
#include <QPointer>

class GRVOneKeyButton;

// The icon and the text inside a one-key card: a press on either counts as a press on the
// card, and a single click sends the card's action with the part itself as sender, wherever
// the mouse is released.
class GRVOneKeyPart : public QLabel
{
    Q_OBJECT

public:
    void setButton(GRVOneKeyButton *button);
    GRVOneKeyButton *button() const;

protected:
    explicit GRVOneKeyPart(QWidget *parent);

    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPointer<GRVOneKeyButton> m_button;
    int m_clickCount = 0;
};
