#pragma once

#include "RowRange.h"

#include <QColor>
#include <QHash>
#include <QPointer>
#include <QTableView>
#include <QTimer>

class GRVCheckBoxCell;
class GRVCheckHeaderCell;
class GRVCustomCornerView;
class GRVCustomHeaderCell;
class GRVCustomHeaderView;

// The list table of the photo and photo-junk pages.
//
// The page gives the model and the column identifiers (setColumnIdentifiers); every column's
// header is painted by a header cell: GRVCheckHeaderCell for "CheckCol", GRVCustomHeaderCell
// titled with the string-table text of the identifier for the others; only the header of the
// column named by setSortedColumn shows a sort arrow. "CheckCol" rows are
// drawn by a GRVCheckBoxCell from the model's Qt::CheckStateRole; the model makes those cells
// Qt::ItemIsUserCheckable and answers setData(Qt::CheckStateRole) to toggle a row.
//
// Selection rules:
// - a press on a row's check box toggles the box (through the model) and leaves the selection
//   as it was; a press elsewhere on a row selects it;
// - with canSelect() off nothing becomes selected, neither by mouse, keyboard nor code;
// - the header check box selects all rows (when allowed) or clears the selection, and then
//   always tells the listener setAllselectState(int) with its new state (1 checked, 0 cleared).
//
// Rows are uniform in height. The background is striped (even rows white, odd rows light
// grey) down to the bottom of the view, below the last row too; selected rows are filled with
// the selection colour and their text drawn white.
//
// Visible rows: scrolling, resizing and row changes arm one zero-delay timer that runs
// showVisibleRextPhoto(), which tells the listener loadingThumbnilImage(RowRange, RowRange)
// (rows visible before, rows visible now) when the visible rows changed, or once with the
// same range twice after setRefresh(true).
//
// The listener is any QObject (not owned); it answers the operations it declares as slots or
// Q_INVOKABLE with exactly these signatures:
//   void setAllselectState(int state);
//   void loadingThumbnilImage(RowRange oldRows, RowRange newRows);
class GRVCustomHeaderTableView : public QTableView
{
    Q_OBJECT

public:
    static inline const QString kCheckColumn = QStringLiteral("CheckCol");

    // The row check box's rectangle in a check-column cell (the box GRVCheckBoxCell paints).
    static QRect checkBoxRect(const QRect &cell, bool outlineCheck = false);

    explicit GRVCustomHeaderTableView(QWidget *parent = nullptr);
    ~GRVCustomHeaderTableView() override;

    void setModel(QAbstractItemModel *model) override;

    // Names the model's columns in order and builds their header cells. Call after setModel.
    void setColumnIdentifiers(const QStringList &identifiers);
    QStringList columnIdentifiers() const { return m_identifiers; }
    // The column of an identifier, or -1.
    int columnForIdentifier(const QString &identifier) const;

    // The column the rows are sorted by: its header alone shows the sort arrow (-1: none).
    void setSortedColumn(int column);

    // Titles every column again from the string table (after a language change).
    void doChangeLanguage();

    // Header cell of a column (the check cell for "CheckCol"), or null.
    GRVCustomHeaderCell *headerCell(int column) const;
    GRVCustomHeaderCell *headerCell(const QString &identifier) const;
    // The check column's header cell, or null when there is no "CheckCol".
    GRVCheckHeaderCell *checkBoxCell() const { return m_checkBoxCell; }
    GRVCheckHeaderCell *headCheckCell() const { return m_checkBoxCell; }
    // The delegate of the "CheckCol" rows.
    GRVCheckBoxCell *checkBoxDelegate() const { return m_checkBoxDelegate; }
    GRVCustomCornerView *cornerView() const { return m_cornerView; }
    GRVCustomHeaderView *customHeader() const { return m_header; }

    void setListener(QObject *listener) { m_listener = listener; }
    QObject *listener() const { return m_listener; }

    // Sets the header check box: 0 none checked, 1 all, -1 some.
    void changeHeaderCheckState(int state);
    int headerCheckState() const;

    // Selects the rows (replacing the selection unless extending), unless the last press fell
    // on a row's check box or selection is switched off. Always forgets that press.
    void selectRowIndexes(const QList<int> &rows, bool byExtendingSelection);
    void selectAll() override;

    void setCanSelect(bool canSelect);
    bool canSelect() const { return m_canSelect; }
    void setRefresh(bool refresh) { m_refresh = refresh; }
    bool refresh() const { return m_refresh; }
    // The last press fell on a row's check box.
    bool clickCheckBox() const { return m_clickCheckBox; }
    void setClickCheckBox(bool value) { m_clickCheckBox = value; }

    QColor selectionColor() const { return m_selectionColor; }
    void setSelectionColor(const QColor &colour);
    QColor alternatingEvenRowBackgroundColor() const { return m_evenColor; }
    void setAlternatingEvenRowBackgroundColor(const QColor &colour);
    QColor alternatingOddRowBackgroundColor() const { return m_oddColor; }
    void setAlternatingOddRowBackgroundColor(const QColor &colour);
    // Stripes on (the default) or a plain even-coloured background.
    bool usesAlternatingRowBackgroundColors() const { return m_stripes; }
    void setUsesAlternatingRowBackgroundColors(bool stripes);
    // With it set, rows are drawn the style's default way (no own selection fill).
    bool isHighLight() const { return m_isHighLight; }
    void setIsHighLight(bool value);

    // Height of every row.
    void setUniformRowHeight(int height);
    int uniformRowHeight() const;

    // The rows in sight now, and the rows last reported to the listener.
    RowRange rowsInVisibleRect() const;
    RowRange visibleRows() const { return m_visibleRows; }

Q_SIGNALS:
    // Return or Enter on the current row (the row as shown).
    void currentOpened(const QModelIndex &current);

public Q_SLOTS:
    // Reports the visible rows to the listener when they changed (or refresh is set).
    void showVisibleRextPhoto();
    // The header check box's action.
    void doSelectAll();
    // Kept for owners that connect it; does nothing.
    void clickHeadCheckButton() {}

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void armVisibleRowsCheck();
    void selectRuns(const QList<RowRange> &runs, bool byExtendingSelection);
    void applyPalette();
    bool pressHitsCheckBox(const QPoint &viewportPos) const;
    void paintRowBackgrounds(QPainter &painter, const QRect &area) const;

    GRVCustomHeaderView *m_header;
    GRVCustomCornerView *m_cornerView;
    GRVCheckBoxCell *m_checkBoxDelegate;
    GRVCheckHeaderCell *m_checkBoxCell = nullptr;
    QStringList m_identifiers;
    QHash<int, GRVCustomHeaderCell *> m_cells;
    QList<QMetaObject::Connection> m_modelConnections;
    QPointer<QObject> m_listener;
    QTimer m_visibleCheck;
    RowRange m_visibleRows;
    QColor m_selectionColor;
    QColor m_evenColor;
    QColor m_oddColor;
    bool m_stripes = true;
    bool m_isHighLight = false;
    bool m_clickCheckBox = false;
    bool m_canSelect = true;
    bool m_refresh = false;
    bool m_browsedByKeys = false;   // the current row is marked until the next press
};
