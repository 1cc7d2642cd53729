#pragma once

#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

class QAbstractButton;

// A text cell that also hosts a row's delete and restore buttons (ordinary buttons handed
// over by the owner) beside its text, with a thin separator before the restore button. The
// buttons belong to one cell: the first the delegate paints (the only one when it is set on a
// row). Every paint of that cell places them again in the view's viewport, so they follow
// their row when the table scrolls or resizes; the paints of other cells (the delegate set on a
// column) leave them where they are, since moving them there would repaint the rows they
// leave and arrive at, whose paints would move them again, without end.
class GRVBackRestoreBtnCell : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // x of the cell's middle, in whole pixels.
    static int middle(const QRect &cell);
    // Delete button: 2 left of the middle with a restore button, else 70 left of it; 20 right
    // of it in the silent view. Centred vertically.
    static QPoint deletePosition(const QRect &cell, const QSize &button, bool hasRestore, bool isSilentView);
    // Restore button: its right edge 22 left of the middle. Centred vertically.
    static QPoint restorePosition(const QRect &cell, const QSize &button);
    // The separator: 12 left of the middle, from 15 below the top to 10 above the bottom.
    static QLine separator(const QRect &cell);

    explicit GRVBackRestoreBtnCell(QObject *parent = nullptr);

    void setDeleteBtn(QAbstractButton *button) { m_deleteBtn = button; }
    QAbstractButton *deleteBtn() const { return m_deleteBtn; }
    void setRestoreBtn(QAbstractButton *button) { m_restoreBtn = button; }
    QAbstractButton *restoreBtn() const { return m_restoreBtn; }
    // Kept for the owner.
    void setExportBtn(QAbstractButton *button) { m_exportBtn = button; }
    QAbstractButton *exportBtn() const { return m_exportBtn; }
    void setTipText(const QString &text) { m_tipText = text; }
    QString tipText() const { return m_tipText; }
    void setIsEnableButton(bool enable) { m_isEnableButton = enable; }
    bool isEnableButton() const { return m_isEnableButton; }
    void setIsHasRestoreButton(bool has) { m_isHasRestoreButton = has; }
    bool isHasRestoreButton() const { return m_isHasRestoreButton; }
    void setIsSilentView(bool silent) { m_isSilentView = silent; }
    bool isSilentView() const { return m_isSilentView; }

    // Moves the buttons into a cell's rectangle (in their parent's coordinates) and enables the
    // restore button by isEnableButton.
    void placeButtons(const QRect &cell) const;

    // A text's size in "Helvetica Neue" of that size, centred: (0, 0, width, height).
    static QRectF calcuTextBounds(const QString &text, float fontSize);
    // The text trimmed at both ends, left-aligned at the frame's x and centred vertically in it.
    static void drawText(QPainter &painter, const QString &text, const QRectF &frame, float fontSize,
                         const QColor &color);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QPointer<QAbstractButton> m_deleteBtn;
    QPointer<QAbstractButton> m_restoreBtn;
    QPointer<QAbstractButton> m_exportBtn;
    // The cell the buttons belong to; none until the first paint, or when its row went.
    mutable QPersistentModelIndex m_buttonsCell;
    QString m_tipText;
    bool m_isEnableButton = true;
    bool m_isHasRestoreButton = false;
    bool m_isSilentView = false;
};
