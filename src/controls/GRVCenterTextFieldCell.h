#pragma once

#include <QFont>
#include <QStyledItemDelegate>

// A list cell showing one line of the row's text (Qt::DisplayRole), centred vertically, 9
// pixels in from the left. With isMain the text is centred horizontally and sits 40 pixels
// below the cell's top instead (under an icon). Text is drawn plain and elided: names that
// come from a device are never read as markup. Selected rows draw their text white.
//
// The cell paints model data only: it never loads or decodes anything.
class GRVCenterTextFieldCell : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int kTextIndent = 9;
    // Where a title of a measured size goes in a cell's bounds. A title as high as the bounds
    // or higher keeps the bounds.
    static QRectF titleRect(const QRectF &bounds, const QSizeF &title, bool isMain);

    explicit GRVCenterTextFieldCell(QObject *parent = nullptr);

    bool isMain() const { return m_isMain; }
    void setIsMain(bool isMain) { m_isMain = isMain; }
    QFont font() const { return m_font; }
    void setFont(const QFont &font) { m_font = font; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    // Draws the row's text inside a frame of the cell.
    void drawTitle(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                   const QRect &frame) const;

private:
    QFont m_font;
    bool m_isMain = false;
};
