#pragma once

#include <QWidget>

// A selection frame: a grey (197, 197, 197) rounded rectangle over the view while selected.
class GRVSelectionView : public QWidget
{
    Q_OBJECT

public:
    explicit GRVSelectionView(QWidget *parent = nullptr);

    void setSelected(bool selected);
    bool selected() const { return m_selected; }
    // Kept for the owner; the frame is always drawn grey.
    void setSelectionColor(const QColor &colour);
    QColor selectionColor() const { return m_selectionColor; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_selected = false;
    QColor m_selectionColor;
};
