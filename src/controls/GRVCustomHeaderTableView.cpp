/*
 * Runs a row-selecting table that paints its own stripes and selection fill and keeps row
 * selection apart from the row check boxes. A mouse press first records whether it hit a box; that
 * flag, together with the can-select switch, then gates mouse selection and selectRowIndexes.
 * Scrolling, resizing and row changes all restart one timer, and its timeout compares the rows in
 * sight with the range last reported before telling the listener. Header cells are rebuilt as a
 * set from the column identifiers, and lookups by identifier go through the position in that list.
 */
#include "GRVCustomHeaderTableView.h"

#include "GRVCheckBoxCell.h"
#include "GRVCheckBtn.h"
#include "GRVCheckHeaderCell.h"
#include "GRVCustomCornerView.h"
#include "GRVCustomHeaderCell.h"
#include "GRVCustomHeaderView.h"
#include "KeyBrowsing.h"
#include "ListenerCall.h"
#include "StringTable.h"
#include "Theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace {

constexpr int kDefaultRowHeight = 30;
constexpr int kCheckColumnWidth = 30;

} // namespace

QRect GRVCustomHeaderTableView::checkBoxRect(const QRect &cell, bool outlineCheck)
{
    return GRVCheckBoxCell::boxRect(cell, outlineCheck);
}

GRVCustomHeaderTableView::GRVCustomHeaderTableView(QWidget *parent)
    : QTableView(parent)
    , m_header(new GRVCustomHeaderView(this))
    , m_cornerView(new GRVCustomCornerView)
    , m_checkBoxDelegate(new GRVCheckBoxCell(this))
    , m_selectionColor(Theme::blue())
    , m_evenColor(Qt::white)
    , m_oddColor(Theme::rgb(245, 245, 245))
{
    setHorizontalHeader(m_header);
    setCornerWidget(m_cornerView);
    verticalHeader()->hide();
    // Lowers the header's limit to the smallest height that setUniformRowHeight passes on.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kDefaultRowHeight);
    setShowGrid(false);
    setWordWrap(false);
    setFrameShape(QFrame::NoFrame);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The rows paint the whole background themselves.
    viewport()->setAutoFillBackground(false);
    applyPalette();

    m_visibleCheck.setSingleShot(true);
    m_visibleCheck.setInterval(0);
    connect(&m_visibleCheck, &QTimer::timeout, this, &GRVCustomHeaderTableView::showVisibleRextPhoto);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &GRVCustomHeaderTableView::armVisibleRowsCheck);
}

GRVCustomHeaderTableView::~GRVCustomHeaderTableView() = default;

void GRVCustomHeaderTableView::setModel(QAbstractItemModel *model)
{
    // The handlers are lambdas, so they can be cut only through the stored connection handles.
    // Without this, a replaced model that lives on would keep arming the timer.
    for (const QMetaObject::Connection &connection : std::as_const(m_modelConnections))
        disconnect(connection);
    m_modelConnections.clear();
    QTableView::setModel(model);
    if (model) {
        const auto arm = [this] { armVisibleRowsCheck(); };
        m_modelConnections = {
            connect(model, &QAbstractItemModel::rowsInserted, this, arm),
            connect(model, &QAbstractItemModel::rowsRemoved, this, arm),
            connect(model, &QAbstractItemModel::modelReset, this, arm),
            connect(model, &QAbstractItemModel::layoutChanged, this, arm),
        };
    }
    // Armed for a null model too, so that the listener hears of rows that went out of sight with
    // the old model.
    armVisibleRowsCheck();
}

void GRVCustomHeaderTableView::setColumnIdentifiers(const QStringList &identifiers)
{
    for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it) {
        // Column positions may mean something else in the new list; a delegate left behind would
        // go on painting check boxes in the old check column.
        setItemDelegateForColumn(it.key(), nullptr);
        // The old header box may be the one whose press led here: it goes once that is over.
        disconnect(it.value(), nullptr, m_header->viewport(), nullptr);
        it.value()->deleteLater();
    }
    // Cell deletion is deferred, so the old button is cut off and hidden at once; otherwise it
    // could still show on the header or run doSelectAll next to its successor.
    if (m_checkBoxCell && m_checkBoxCell->checkButton()) {
        m_checkBoxCell->checkButton()->disconnect(this);
        m_checkBoxCell->checkButton()->hide();
    }
    m_cells.clear();
    m_checkBoxCell = nullptr;
    m_identifiers = identifiers;

    for (int column = 0; column < identifiers.size(); ++column) {
        const QString &identifier = identifiers.at(column);
        GRVCustomHeaderCell *cell = nullptr;
        if (identifier == kCheckColumn) {
            m_checkBoxCell = new GRVCheckHeaderCell(QString(), m_header, this);
            m_checkBoxCell->checkButton()->setToolTip(StringTable::localizedString(QStringLiteral("Tip_SelectAll")));
            connect(m_checkBoxCell->checkButton(), &QAbstractButton::clicked, this,
                    &GRVCustomHeaderTableView::doSelectAll);
            setItemDelegateForColumn(column, m_checkBoxDelegate);
            // resizeSection does nothing for a section that does not exist, which is why the model
            // has to be set before the identifiers.
            m_header->resizeSection(column, kCheckColumnWidth);
            cell = m_checkBoxCell;
        } else {
            cell = new GRVCustomHeaderCell(StringTable::localizedString(identifier), this);
        }
        cell->setObjectName(identifier);
        // An arrow says which column the rows are sorted by: none until a sort (setSortedColumn).
        cell->setIsShowTriangle(false);
        // Any later setter call on a cell repaints the whole header viewport. The viewport is the
        // receiver, which is what lets the disconnect above find this connection.
        connect(cell, &GRVCustomHeaderCell::changed, m_header->viewport(), qOverload<>(&QWidget::update));
        m_cells.insert(column, cell);
    }
    // Done after the loop, when the check column has its final width and its cell is registered.
    m_header->placeCheckButton();
    m_header->viewport()->update();
}

void GRVCustomHeaderTableView::setSortedColumn(int column)
{
    // Keys start at 0, so -1 matches no column and hides every arrow. The direction stored in each
    // cell is left alone.
    for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it)
        it.value()->setIsShowTriangle(it.key() == column);
}

void GRVCustomHeaderTableView::doChangeLanguage()
{
    // After a language change the titles come from the "List_Header_id_<identifier>" keys; the
    // text found is looked up once more, so an entry may name another key.
    const QString format = StringTable::localizedString(QStringLiteral("List_Header_id_%@"));
    for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it) {
        if (it.value() == m_checkBoxCell)
            continue;
        QString key = format;
        // With the format "List_Header_id_%@", the identifier "Size" gives the key
        // "List_Header_id_Size".
        key.replace(QLatin1String("%@"), m_identifiers.value(it.key()));
        it.value()->setTitle(StringTable::localizedString(StringTable::localizedString(key)));
    }
}

int GRVCustomHeaderTableView::columnForIdentifier(const QString &identifier) const
{
    // A repeated identifier answers with its first column.
    return int(m_identifiers.indexOf(identifier));
}

GRVCustomHeaderCell *GRVCustomHeaderTableView::headerCell(int column) const
{
    return m_cells.value(column);
}

GRVCustomHeaderCell *GRVCustomHeaderTableView::headerCell(const QString &identifier) const
{
    // An unknown identifier becomes column -1, which is never a key in the hash, so the result is
    // null.
    return headerCell(columnForIdentifier(identifier));
}

void GRVCustomHeaderTableView::changeHeaderCheckState(int state)
{
    if (m_checkBoxCell && m_checkBoxCell->checkButton())
        m_checkBoxCell->checkButton()->setState(state);
}

int GRVCustomHeaderTableView::headerCheckState() const
{
    return m_checkBoxCell && m_checkBoxCell->checkButton() ? m_checkBoxCell->checkButton()->state() : 0;
}

void GRVCustomHeaderTableView::selectRowIndexes(const QList<int> &rows, bool byExtendingSelection)
{
    QList<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    QList<RowRange> runs;
    // Joins neighbouring rows into runs, so that a long block becomes one selection range. Rows 5,
    // 3, 4, 9, 4 sort to 3, 4, 4, 5, 9 and give the runs {3, 3} and {9, 1}; the <= comparison is
    // what absorbs the duplicate 4.
    for (int i = 0; i < sorted.size();) {
        int j = i;
        while (j + 1 < sorted.size() && sorted.at(j + 1) <= sorted.at(j) + 1)
            ++j;
        runs.append({sorted.at(i), sorted.at(j) - sorted.at(i) + 1});
        i = j + 1;
    }
    selectRuns(runs, byExtendingSelection);
}

void GRVCustomHeaderTableView::selectRuns(const QList<RowRange> &runs, bool byExtendingSelection)
{
    // The flag is read before it is cleared: this call uses up the recorded press whether or not
    // it goes on to select anything.
    const bool allowed = !m_clickCheckBox && m_canSelect;
    m_clickCheckBox = false;
    if (!allowed || !model() || !selectionModel())
        return;
    const int rowCount = model()->rowCount(rootIndex());
    const int lastColumn = model()->columnCount(rootIndex()) - 1;
    QItemSelection selection;
    for (const RowRange &run : runs) {
        // Runs are clipped to the model, so in a table of ten rows {8, 5} selects rows 8 and 9,
        // and a run wholly outside adds nothing.
        const int first = std::max(run.location, 0);
        const int last = std::min(run.end() - 1, rowCount - 1);
        if (first <= last && lastColumn >= 0)
            selection.select(model()->index(first, 0, rootIndex()), model()->index(last, lastColumn, rootIndex()));
    }
    // With ClearAndSelect an empty selection still clears the old one, so passing no rows without
    // extending deselects everything.
    const auto mode = byExtendingSelection ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect;
    selectionModel()->select(selection, mode | QItemSelectionModel::Rows);
    viewport()->update();
}

void GRVCustomHeaderTableView::selectAll()
{
    if (m_canSelect)
        QTableView::selectAll();
}

void GRVCustomHeaderTableView::setCanSelect(bool canSelect)
{
    m_canSelect = canSelect;
    // Only the selection goes; the current index stays where it was, so the keyboard position
    // survives.
    if (!canSelect && selectionModel())
        selectionModel()->clearSelection();
}

void GRVCustomHeaderTableView::setSelectionColor(const QColor &colour)
{
    m_selectionColor = colour;
    applyPalette();
}

void GRVCustomHeaderTableView::setAlternatingEvenRowBackgroundColor(const QColor &colour)
{
    m_evenColor = colour;
    applyPalette();
}

void GRVCustomHeaderTableView::setAlternatingOddRowBackgroundColor(const QColor &colour)
{
    m_oddColor = colour;
    applyPalette();
}

void GRVCustomHeaderTableView::setUsesAlternatingRowBackgroundColors(bool stripes)
{
    m_stripes = stripes;
    viewport()->update();
}

void GRVCustomHeaderTableView::setIsHighLight(bool value)
{
    m_isHighLight = value;
    applyPalette();
}

void GRVCustomHeaderTableView::setUniformRowHeight(int height)
{
    // The height must stay at least 1 because paintRowBackgrounds divides by it.
    verticalHeader()->setDefaultSectionSize(std::max(height, 1));
    armVisibleRowsCheck();
}

int GRVCustomHeaderTableView::uniformRowHeight() const
{
    return verticalHeader()->defaultSectionSize();
}

void GRVCustomHeaderTableView::applyPalette()
{
    QPalette pal = palette();
    // The colours come from the style and not from the present palette, which an earlier call may
    // have overwritten; this lets setIsHighLight(true) bring the defaults back.
    const QPalette standard = style()->standardPalette();
    // Setting both groups alike keeps selected rows in the same colour when the window loses
    // focus.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Highlight,
                     m_isHighLight ? standard.color(group, QPalette::Highlight) : m_selectionColor);
        pal.setColor(group, QPalette::HighlightedText,
                     m_isHighLight ? standard.color(group, QPalette::HighlightedText) : QColor(Qt::white));
    }
    pal.setColor(QPalette::Base, m_evenColor);
    pal.setColor(QPalette::AlternateBase, m_oddColor);
    setPalette(pal);
    viewport()->update();
}

RowRange GRVCustomHeaderTableView::rowsInVisibleRect() const
{
    const int rowCount = model() ? model()->rowCount(rootIndex()) : 0;
    if (rowCount == 0)
        return {};
    const int first = rowAt(0);
    if (first < 0)
        return {};
    // Rows only partly in sight count. With 30-pixel rows and a viewport 200 high scrolled to the
    // top, pixel 199 is in row 6, giving {0, 7}. If the model has just four rows, rowAt returns -1
    // there and the result is {0, 4}.
    int last = rowAt(viewport()->height() - 1);
    if (last < 0)
        last = rowCount - 1;
    return {first, last - first + 1};
}

void GRVCustomHeaderTableView::showVisibleRextPhoto()
{
    const RowRange now = rowsInVisibleRect();
    RowRange before = m_visibleRows;
    if (now == m_visibleRows) {
        if (!m_refresh)
            return;
        before = now;
    }
    // State is updated before the listener runs, so a nested call compares against the new range
    // and a refresh request is not reported twice.
    m_visibleRows = now;
    m_refresh = false;
    ListenerCall::invokeIfPresent(m_listener.data(), "loadingThumbnilImage", before, now);
}

void GRVCustomHeaderTableView::doSelectAll()
{
    setFocus(Qt::OtherFocusReason);
    const int state = headerCheckState();
    // Only state 1 selects; any other value, -1 included, clears the selection.
    if (state == 1) {
        // A box press still on record would make selectRuns refuse. The can-select switch is still
        // checked there.
        m_clickCheckBox = false;
        const int rowCount = model() ? model()->rowCount(rootIndex()) : 0;
        selectRuns({RowRange{0, rowCount}}, false);
    } else if (selectionModel()) {
        selectionModel()->clearSelection();
    }
    // The listener may delete this table during the call, so the pointer is checked before the
    // viewport is touched.
    QPointer<GRVCustomHeaderTableView> self(this);
    ListenerCall::invokeIfPresent(m_listener.data(), "setAllselectState", state);
    if (self)
        viewport()->update();
}

QItemSelectionModel::SelectionFlags GRVCustomHeaderTableView::selectionCommand(const QModelIndex &index,
                                                                              const QEvent *event) const
{
    // NoUpdate lets the base class move the current index while the selection stays as it is.
    if (!m_canSelect || m_clickCheckBox)
        return QItemSelectionModel::NoUpdate;
    return QTableView::selectionCommand(index, event);
}

void GRVCustomHeaderTableView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    // Dragging hands its rectangle to this method, so the same gate is needed here.
    if (!m_canSelect || m_clickCheckBox)
        return;
    QTableView::setSelection(rect, command);
}

bool GRVCustomHeaderTableView::pressHitsCheckBox(const QPoint &viewportPos) const
{
    const int column = columnForIdentifier(kCheckColumn);
    const int row = rowAt(viewportPos.y());
    if (column < 0 || row < 0 || !model())
        return false;
    // visualRect is in viewport coordinates like the press position, so scrolling needs no
    // correction. The row is found from y alone; the rectangle test then settles whether x is on
    // the box.
    const QRect cell = visualRect(model()->index(row, column, rootIndex()));
    return checkBoxRect(cell, m_checkBoxDelegate->outlineCheck()).contains(viewportPos);
}

void GRVCustomHeaderTableView::mousePressEvent(QMouseEvent *event)
{
    // Must come before the base call, which asks selectionCommand and setSelection while it
    // handles the press.
    m_clickCheckBox = pressHitsCheckBox(event->position().toPoint());
    m_browsedByKeys = false;
    QTableView::mousePressEvent(event);
}

void GRVCustomHeaderTableView::mouseReleaseEvent(QMouseEvent *event)
{
    QTableView::mouseReleaseEvent(event);
    // The release may still select (a press on an already selected row); the press on a box
    // is forgotten only once the click is over.
    m_clickCheckBox = false;
}

void GRVCustomHeaderTableView::keyPressEvent(QKeyEvent *event)
{
    // Home and End go to the first and the last row, as in a list, not along the row.
    const auto move = [this, event](int action) {
        const bool ends = action == MoveHome || action == MoveEnd;
        return moveCursor(CursorAction(action), ends ? Qt::ControlModifier : event->modifiers());
    };
    const auto toggle = [this](const QModelIndex &current) {
        // The same change a click on the row's box makes.
        const int column = columnForIdentifier(kCheckColumn);
        if (column < 0 || !model())
            return;
        const QModelIndex box = model()->index(current.row(), column, rootIndex());
        const QVariant value = box.data(Qt::CheckStateRole);
        // A row without a check state, or one the model does not let the user check, is left
        // unchanged.
        if (value.isValid() && model()->flags(box).testFlag(Qt::ItemIsUserCheckable)) {
            const int next = GRVCheckBtn::stateAfterPress(GRVCheckBtn::fromCheckState(value.value<Qt::CheckState>()));
            model()->setData(box, GRVCheckBtn::toCheckState(next), Qt::CheckStateRole);
        }
    };
    // Without a valid current row an opening key is not taken here and goes on to the handling
    // below.
    if (KeyBrowsing::isOpen(event) && currentIndex().isValid()) {
        // Instead of the view's own activation, which a double click on a row (a choice here)
        // would send too.
        event->accept();
        Q_EMIT currentOpened(currentIndex());
        return;
    }
    // The frame round the current row appears only after a key handled here; keys passed to the
    // base class do not turn it on.
    if (KeyBrowsing::handleKey(this, event, move, toggle))
        m_browsedByKeys = true;
    else
        QTableView::keyPressEvent(event);
}

void GRVCustomHeaderTableView::paintRowBackgrounds(QPainter &painter, const QRect &area) const
{
    const int height = uniformRowHeight();
    // This is a pixel offset because the constructor sets ScrollPerPixel. Together with the
    // uniform row height it lets a row's position be found by multiplication, even past the end of
    // the model.
    const int offset = verticalOffset();
    const int rowCount = model() ? model()->rowCount(rootIndex()) : 0;
    const QItemSelectionModel *selection = selectionModel();
    // Stripe i lies where row i lies, so the stripes scroll with their rows; past the last row
    // they go on to the bottom of the view.
    for (int i = std::max(0, (offset + area.top()) / height);; ++i) {
        // With rows 30 high, an offset of 45 and an area starting at 0, the loop begins at i = 45
        // / 30 = 1 with top = -15, so the partly hidden first row is filled as well.
        const int top = i * height - offset;
        if (top > area.bottom())
            break;
        QColor colour = m_stripes && (i % 2) ? m_oddColor : m_evenColor;
        // Stripes past the last row have no model row to ask about, hence the rowCount test. With
        // m_isHighLight set, the fill is left to the base class's painting.
        if (!m_isHighLight && i < rowCount && selection && selection->isRowSelected(i, rootIndex()))
            colour = m_selectionColor;
        painter.fillRect(QRect(area.left(), top, area.width(), height), colour);
    }
}

void GRVCustomHeaderTableView::paintEvent(QPaintEvent *event)
{
    {
        // The backgrounds go down first so that the cells are drawn over them. The block ends this
        // painter before the base class opens its own, since a widget can have only one active
        // painter at a time.
        QPainter painter(viewport());
        painter.setClipRect(event->rect());
        paintRowBackgrounds(painter, event->rect());
    }
    QTableView::paintEvent(event);
    const QModelIndex current = currentIndex();
    if (m_browsedByKeys && hasFocus() && current.isValid()) {
        // The keyboard's place: a thin frame round the whole current row.
        QPainter painter(viewport());
        painter.setPen(QPen(m_selectionColor.darker(130), 1, Qt::DashLine));
        const int y = rowViewportPosition(current.row());
        // With a one-pixel pen drawRect covers one pixel more than the given width and height, so
        // 1 is taken off to keep the right and bottom edges inside the row.
        painter.drawRect(QRect(0, y, viewport()->width() - 1, rowHeight(current.row()) - 1));
    }
}

void GRVCustomHeaderTableView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    armVisibleRowsCheck();
}

void GRVCustomHeaderTableView::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // Sideways scrolling moves the check column, and its button has to be placed over it again;
    // vertical scrolling leaves the header still.
    if (dx != 0)
        m_header->placeCheckButton();
    armVisibleRowsCheck();
}

void GRVCustomHeaderTableView::armVisibleRowsCheck()
{
    // Starting a running timer restarts it, so a burst of scrolls and row changes ends in one
    // report, made once control is back in the event loop.
    m_visibleCheck.start();
}
