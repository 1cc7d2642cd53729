#pragma once

#include "GRVCustomHeaderCell.h"

#include <QPointer>

class GRVCheckBtn;
class QWidget;

// The header cell of the check column: a grey outline round the section and, in its middle,
// the tri-state check box that checks or clears every row ("sel-true2" checked, "sel-none2"
// cleared, "sel-half2" mixed; 14 x 14). The box is a real button, a child of the header view,
// moved whenever the section moves; the table answers its presses.
class GRVCheckHeaderCell : public GRVCustomHeaderCell
{
    Q_OBJECT

public:
    static constexpr int kButtonSide = 14;
    // Top-left corner of the check box in a section: centred, one pixel right of the middle.
    static QPoint checkButtonOrigin(const QRect &section, const QSize &button);

    // The check box is created as a child of buttonHost (the header view).
    GRVCheckHeaderCell(const QString &title, QWidget *buttonHost, QObject *parent = nullptr);
    ~GRVCheckHeaderCell() override;

    GRVCheckBtn *checkButton() const;
    // Puts the check box over a section (in the host's coordinates); an empty section hides it.
    void placeCheckButton(const QRect &section) const;

    bool hasTitleBorderLine() const { return hasTitleBorderline(); }
    void setHasTitleBorderLine(bool has) { setHasTitleBorderline(has); }

    void drawWithFrame(QPainter &painter, const QRect &frame) const override;

protected:
    void drawBackgroundInRect(QPainter &painter, const QRect &rect) const override;
    void drawInRect(QPainter &painter, const QRect &rect) const override;
    int titleDrop() const override { return 12; }

private:
    QPointer<GRVCheckBtn> m_checkButton;
};
