#pragma once

#include "DrawnButton.h"

// A text link (the About window's links). Under the pointer it is underlined and the cursor
// becomes a pointing hand; a press sends the action at once, and on the next turn of the
// event loop the underline goes, even while the pointer stays, until the pointer leaves and
// comes back. The title is the button's text() in its font() and textColor().
class GRVLinkButton : public DrawnButton
{
    Q_OBJECT

public:
    explicit GRVLinkButton(QWidget *parent = nullptr);
    explicit GRVLinkButton(const QString &title, QWidget *parent = nullptr);

    // (0, 160, 233) unless set; a new colour shows from the next underline change.
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &colour) { m_textColor = colour; }

    void setUnderlineLink();
    void setNoUnderlineLink();
    bool isUnderlined() const { return m_underlined; }
    // Resizes the link to its title.
    void sizeToFit();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseEntered() override;
    void mouseExited() override;
    void mousePressed(QMouseEvent *event, int clickCount) override;

private:
    void restyle(bool underlined);

    QColor m_textColor;
    QColor m_shownColor;
    bool m_underlined = false;
};
