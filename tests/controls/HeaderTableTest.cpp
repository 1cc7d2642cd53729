/*
 * Drives a real table widget in a window with mouse events, scroll values and direct calls, then
 * reads back the selection, the check states, what the listener was told and the painted pixels.
 * The geometry tests at the top need no window, because they call static functions with plain
 * rectangles. The other tests share one fixture: SetUp fills the image store, and each test then
 * calls build(), which creates model and table, hooks up the listener and shows the window. Row
 * height 30 and a viewport of 100 pixels are the base of the expected row ranges and probe
 * positions.
 */
#include "ControlTestSupport.h"
#include "GRVCenterTextFieldCell.h"
#include "GRVCheckBtn.h"
#include "GRVCheckHeaderCell.h"
#include "GRVCustomHeaderCell.h"
#include "GRVCustomHeaderTableView.h"
#include "GRVCustomHeaderView.h"
#include "RowRange.h"

#include <QScrollBar>

#include <functional>
#include <QSignalSpy>
#include <QStandardItemModel>

namespace {

// The page's side of the table: records what the table tells it.
class FakeListener : public QObject
{
    Q_OBJECT

public:
    QList<int> states;
    QList<std::pair<RowRange, RowRange>> reports;

    // Runs inside the table's call to setAllselectState, so a test can change the table while it
    // is still handling the press on the header box.
    std::function<void(int)> onState;

    // The table cannot know this class, which is local to the test. Q_INVOKABLE puts the method in
    // the meta-object, where it can be called by name, so name and argument types have to stay as
    // they are. A Q_OBJECT class in a source file also needs the moc include at the end.
    Q_INVOKABLE void setAllselectState(int state)
    {
        // The state is recorded before the callback runs, so the record is there even if the
        // callback rebuilds the columns.
        states.append(state);
        if (onState)
            onState(state);
    }
    Q_INVOKABLE void loadingThumbnilImage(RowRange oldRows, RowRange newRows)
    {
        reports.append({oldRows, newRows});
        // Emitted after the append, so a test that waited for this signal finds the new entry
        // already in reports.
        Q_EMIT reported();
    }

Q_SIGNALS:
    void reported();
};

TEST(HeaderCellGeometry, TitleInsetsFollowPriorityAndAlignment)
{
    const QRect cell(100, 0, 120, 24);
    struct Case
    {
        const char *name;
        int priority;
        bool hasTitle;
        Qt::Alignment alignment;
        int drop;
        QRect expected;
    };
    // The cell spans x 100 to 220. A left-aligned title moves the left edge in by 10, and priority
    // 0 also takes 8 off the right: 120 - 10 - 8 = 102. With priority 1 an empty or centred title
    // gets no inset. The drop moves the top down and shortens the height by the same amount, so a
    // drop of 12 in 24 pixels leaves 12.
    const Case cases[] = {
        {"priority 1, left title", 1, true, Qt::AlignLeft, 2, QRect(110, 2, 110, 22)},
        {"priority 1, empty title", 1, false, Qt::AlignLeft, 2, QRect(100, 2, 120, 22)},
        {"priority 1, centred title", 1, true, Qt::AlignHCenter, 2, QRect(100, 2, 120, 22)},
        {"priority 0, left", 0, true, Qt::AlignLeft, 2, QRect(110, 2, 102, 22)},
        {"priority 0, right", 0, true, Qt::AlignRight, 2, QRect(100, 2, 112, 22)},
        {"check cell drop", 0, false, Qt::AlignLeft, 12, QRect(110, 12, 102, 12)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GRVCustomHeaderCell::titleRect(cell, c.priority, c.hasTitle, c.alignment, c.drop), c.expected);
    }
}

TEST(HeaderCellGeometry, TriangleSitsFourteenPlusHalfItsWidthInFromTheRight)
{
    // 8 x 5 triangle in a 120 x 24 section at x 100: right edge 220, x = 220 - 14 - 4.
    EXPECT_EQ(GRVCustomHeaderCell::triangleRect(QRect(100, 0, 120, 24), QSize(8, 5)), QRect(202, 10, 8, 5));
    // The indicator is 8 wide and ends 4 pixels before the right edge: x 88 to 96 in a section of
    // 100, with the tip at 92. Both directions have the tip at y 12, half of 24. Since y grows
    // downwards, a base at 19 points up and a base at 5 points down.
    const QPolygon up = GRVCustomHeaderCell::sortIndicator(QRect(0, 0, 100, 24), true);
    EXPECT_EQ(up, QPolygon({QPoint(88, 19), QPoint(92, 12), QPoint(96, 19)}));
    const QPolygon down = GRVCustomHeaderCell::sortIndicator(QRect(0, 0, 100, 24), false);
    EXPECT_EQ(down, QPolygon({QPoint(88, 5), QPoint(92, 12), QPoint(96, 5)}));
}

TEST(HeaderCellGeometry, CheckBoxIsCentredOnePixelRightOfTheMiddle)
{
    // An odd width shows the rounding up: 31 gives (31 - 16) / 2 = 7.5, rounded to 8, plus 1 is 9,
    // while 30 gives 7 + 1 = 8.
    struct Case
    {
        QRect section;
        QPoint expected;
    };
    // x = ceil((w - 2 - 14) / 2) + 1 from the section's left edge, y = (h - 14) / 2.
    for (const Case &c : {Case{QRect(0, 0, 30, 24), QPoint(8, 5)}, Case{QRect(0, 0, 31, 24), QPoint(9, 5)},
                          Case{QRect(150, 0, 30, 24), QPoint(158, 5)}}) {
        // Packs left edge and width into one number for the failure message: the section at 150
        // with width 30 shows as 15030.
        SCOPED_TRACE(c.section.x() * 100 + c.section.width());
        EXPECT_EQ(GRVCheckHeaderCell::checkButtonOrigin(c.section, QSize(14, 14)), c.expected);
    }
}

class HeaderTable : public ControlTest
{
protected:
    static constexpr int kRows = 50;

    void SetUp() override
    {
        ControlTest::SetUp();
        // Each picture gets a colour computed from its name, so tests can tell pictures apart by
        // pixel as well as by cache key. They read the expected colour back from the store instead
        // of writing it down.
        for (const char *name : {"sel-none", "sel-half", "sel-true", "sel-none2", "sel-half2", "sel-true2", "box_sel2",
                                 "box_none2", "triangle", "triangle2"})
            ImageStore::shared().insert(name, solidPixmap({14, 14}, QColor(qHash(QString(name)) | 0xff000000u)));
    }

    // A 50-row list with a check column, 100 pixels of rows in sight, rows 30 high.
    void build(const QStringList &identifiers = {"CheckCol", "Image", "Name", "Time", "Size"})
    {
        // Model and table are children of the window, which deletes them; the fixture's pointers
        // do not own them.
        model = new QStandardItemModel(kRows, int(identifiers.size()), window.get());
        for (int row = 0; row < kRows; ++row) {
            for (int column = 0; column < identifiers.size(); ++column) {
                auto *item = new QStandardItem;
                if (identifiers.at(column) == QLatin1String("CheckCol")) {
                    item->setCheckable(true);
                    item->setCheckState(Qt::Unchecked);
                } else if (identifiers.at(column) == QLatin1String("Name")) {
                    // The row number is padded to four digits, so row 7 becomes IMG_0007.JPG.
                    item->setText(QStringLiteral("IMG_%1.JPG").arg(row, 4, 10, QLatin1Char('0')));
                }
                // Keeps clicks in the tests from opening an editor over a cell.
                item->setEditable(false);
                model->setItem(row, column, item);
            }
        }
        table = new GRVCustomHeaderTableView(window.get());
        // The header gets its sections from the model, so the model has to be set before sections
        // are resized below.
        table->setModel(model);
        table->setColumnIdentifiers(identifiers);
        table->setListener(&listener);
        table->setGeometry(0, 0, 400, GRVCustomHeaderView::kHeight + 100);
        // The check column is left out and keeps the width the table gave it; the other columns
        // get 60 pixels each.
        for (int column = 0; column < identifiers.size(); ++column)
            if (identifiers.at(column) != QLatin1String("CheckCol"))
                table->horizontalHeader()->resizeSection(column, 60);
        show();
        // The row ranges and stripe positions in the tests count on exactly 100 pixels. A failing
        // ASSERT leaves only build(), not the test that called it.
        ASSERT_EQ(table->viewport()->height(), 100);
    }

    QPoint boxCentre(int row) const
    {
        // The column is looked up by identifier, so the helper also works when the check column is
        // not the first one.
        const int column = table->columnForIdentifier(QStringLiteral("CheckCol"));
        // visualRect gives viewport coordinates, which follow the scroll position and suit a click
        // sent to the viewport.
        return GRVCustomHeaderTableView::checkBoxRect(table->visualRect(model->index(row, column))).center();
    }
    QPoint nameCentre(int row) const
    {
        return table->visualRect(model->index(row, table->columnForIdentifier(QStringLiteral("Name")))).center();
    }
    QList<int> selectedRows() const
    {
        QList<int> rows;
        // selectedRows returns a row only if all of its columns are selected, and in no promised
        // order, hence the sort below.
        for (const QModelIndex &index : table->selectionModel()->selectedRows())
            rows.append(index.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    void pressHeaderBox()
    {
        // The box is fetched again for every press, because new column identifiers can replace the
        // header cells and their button.
        GRVCheckBtn *box = table->checkBoxCell()->checkButton();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(7, 7));
    }

    FakeListener listener;
    // Null until build() has run, like the table pointer below.
    QStandardItemModel *model = nullptr;
    GRVCustomHeaderTableView *table = nullptr;
};

TEST_F(HeaderTable, HeaderTitlesComeFromTheStringTableAndTheCheckColumnGetsTheBox)
{
    build();
    EXPECT_NE(table->checkBoxCell(), nullptr);
    EXPECT_EQ(table->headerCell(0), table->checkBoxCell());
    // Without a loaded table the identifier stands in.
    EXPECT_EQ(table->headerCell(QStringLiteral("Name"))->title(), QStringLiteral("Name"));
    EXPECT_EQ(table->horizontalHeader()->height(), 24);
    // A child widget counts as visible only once its window is shown, which build() does at its
    // end.
    EXPECT_TRUE(table->checkBoxCell()->checkButton()->isVisible());
}

TEST_F(HeaderTable, ALanguageChangeLooksTheTitlesUpUnderTheirListHeaderKeys)
{
    build();
    // Before this call the title is the bare identifier. Afterwards it is looked up under a key
    // made of List_Header_id_ and the identifier, and a key that is not found comes back as the
    // title.
    table->doChangeLanguage();
    // Without a loaded table each key stands for itself.
    EXPECT_EQ(table->headerCell(QStringLiteral("Name"))->title(), QStringLiteral("List_Header_id_Name"));
    EXPECT_EQ(table->headerCell(QStringLiteral("Time"))->title(), QStringLiteral("List_Header_id_Time"));
    EXPECT_EQ(table->headerCell(0), table->checkBoxCell());
}

TEST_F(HeaderTable, HeaderCellsShowTheTriangleOfTheirDirectionAtItsPlace)
{
    build();
    GRVCustomHeaderCell *name = table->headerCell(QStringLiteral("Name"));
    const ImageStore &images = ImageStore::shared();
    EXPECT_TRUE(name->currentTriangle().isNull()) << "no arrow before the rows are sorted";
    // Choosing the sorted column is what makes the arrow appear, and the loop below checks that it
    // appears in that one column only.
    table->setSortedColumn(table->columnForIdentifier(QStringLiteral("Name")));
    for (int column = 0; column < table->columnIdentifiers().size(); ++column)
        EXPECT_EQ(table->headerCell(column)->isShowTriangle(), table->headerCell(column) == name) << column;
    // Equal cache keys mean the very same stored picture, which is stricter than equal pixels.
    EXPECT_EQ(name->currentTriangle().cacheKey(), images.named(QStringLiteral("triangle")).cacheKey());
    name->setIsAscending(false);
    EXPECT_EQ(name->currentTriangle().cacheKey(), images.named(QStringLiteral("triangle2")).cacheKey());
    const QImage header = table->horizontalHeader()->grab().toImage();
    const int column = table->columnForIdentifier(QStringLiteral("Name"));
    const QRect section(table->horizontalHeader()->sectionViewportPosition(column), 0,
                        table->horizontalHeader()->sectionSize(column), 24);
    // The size is that of the stored test pictures. In a section of 60 pixels the left edge lies
    // 60 - 14 - 7 = 39 pixels in, and the top at (24 - 14) / 2 = 5.
    const QRect triangle = GRVCustomHeaderCell::triangleRect(section, QSize(14, 14));
    EXPECT_EQ(header.pixelColor(triangle.center()), images.named(QStringLiteral("triangle2")).toImage().pixelColor(7, 7));
    name->setIsShowTriangle(false);
    EXPECT_TRUE(name->currentTriangle().isNull());
    // With the arrow hidden, the same pixel must show the header's white ground again.
    EXPECT_EQ(table->horizontalHeader()->grab().toImage().pixelColor(triangle.center()), QColor(Qt::white));
}

TEST_F(HeaderTable, WithoutSelectionNeitherMouseNorCodeSelectsButTheHeaderStillReports)
{
    build();
    table->setCanSelect(false);
    // Four routes to a selection are tried in turn, one by mouse and three by code, and none may
    // leave a selected row behind.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, nameCentre(2));
    table->selectRowIndexes({1, 2, 3}, false);
    table->selectAll();
    table->selectRow(4);
    EXPECT_TRUE(selectedRows().isEmpty());

    pressHeaderBox();
    EXPECT_TRUE(selectedRows().isEmpty());
    pressHeaderBox();
    // The header box still changes its state and reports 1, then 0, although no row could follow
    // it.
    EXPECT_EQ(listener.states, (QList<int>{1, 0}));
}

TEST_F(HeaderTable, BoxPressKeepsTheSelectionAndRowPressSelects)
{
    build();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, nameCentre(1));
    EXPECT_EQ(selectedRows(), QList<int>{1});

    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, boxCentre(2));
    EXPECT_EQ(selectedRows(), QList<int>{1});
    EXPECT_EQ(model->item(2, 0)->checkState(), Qt::Checked) << "the box still toggles the row";
    // The mark for a box press must be cleared once the click is over; the press on row 2's name
    // below then selects as usual.
    EXPECT_FALSE(table->clickCheckBox());

    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, nameCentre(2));
    EXPECT_EQ(selectedRows(), QList<int>{2});
}

TEST_F(HeaderTable, HeaderBoxSelectsAllOrClearsAndTellsTheListener)
{
    build();
    pressHeaderBox();
    EXPECT_EQ(table->headerCheckState(), 1);
    EXPECT_EQ(selectedRows().size(), kRows);
    pressHeaderBox();
    EXPECT_TRUE(selectedRows().isEmpty());
    // Each press tells the listener exactly once: 1 for checked, then 0 for cleared.
    EXPECT_EQ(listener.states, (QList<int>{1, 0}));
}

TEST_F(HeaderTable, MixedHeaderStateShowsTheHalfPicture)
{
    build();
    // -1 is the mixed state, beside 0 for cleared and 1 for checked.
    table->changeHeaderCheckState(-1);
    EXPECT_EQ(table->checkBoxCell()->checkButton()->currentImage().cacheKey(),
              ImageStore::shared().named(QStringLiteral("sel-half2")).cacheKey());
    // A press from mixed checks everything.
    pressHeaderBox();
    // The list holds the press only, so setting the state by code above told the listener nothing.
    EXPECT_EQ(listener.states, QList<int>{1});
}

TEST_F(HeaderTable, ListenerMayRebuildTheColumnsFromTheHeaderBoxAction)
{
    build();
    // Replaces the header cells while the old box is still handling its own mouse event. The old
    // button therefore has to outlive the callback.
    listener.onState = [this](int) { table->setColumnIdentifiers({"CheckCol", "Name"}); };
    pressHeaderBox();
    QCoreApplication::processEvents();
    // processEvents does not reliably run deferred deletes outside an event loop, so they are
    // forced here. Objects put off with deleteLater are then gone before the table is used again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(listener.states, QList<int>{1});
    ASSERT_NE(table->checkBoxCell(), nullptr);
    EXPECT_EQ(table->headerCell(1)->title(), QStringLiteral("Name"));
    // The new header's box starts cleared and answers presses.
    listener.onState = nullptr;
    pressHeaderBox();
    // The second 1 proves the fresh state: a box that had kept its check would have reported 0.
    EXPECT_EQ(listener.states, (QList<int>{1, 1}));
}

TEST_F(HeaderTable, CheckColumnInSecondPlaceStillHitsItsBoxes)
{
    build({"Image", "CheckCol", "Name", "Time", "Size"});
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, nameCentre(0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, boxCentre(3));
    // The press on row 3's box must leave the selection on row 0, where the first click put it.
    EXPECT_EQ(selectedRows(), QList<int>{0});
    EXPECT_EQ(model->item(3, 1)->checkState(), Qt::Checked);

    const QWidget *box = table->checkBoxCell()->checkButton();
    const int sectionLeft = table->horizontalHeader()->sectionViewportPosition(1);
    const int sectionWidth = table->horizontalHeader()->sectionSize(1);
    // The button has to stand over section 1, whose left edge moves with the width of the Image
    // column before it.
    EXPECT_GT(box->x(), sectionLeft);
    EXPECT_LT(box->x() + box->width(), sectionLeft + sectionWidth);
}

TEST_F(HeaderTable, ScrollingReportsOnceAndAnUnchangedRangeOnlyOnRefresh)
{
    build();
    QSignalSpy spy(&listener, &FakeListener::reported);
    // The first report may arrive while build() is still showing the window. The list is checked
    // first, as the spy would otherwise wait for a signal that has already gone.
    ASSERT_TRUE(!listener.reports.isEmpty() || spy.wait(60000));
    ASSERT_EQ(listener.reports.size(), 1);
    // A range is a first row and a count. 100 pixels over rows of 30 touch rows 0 to 3, hence {0,
    // 4}.
    EXPECT_EQ(listener.reports.last(), std::make_pair(RowRange{0, 0}, RowRange{0, 4}));

    // Three changes in a row must end in one report. At 60 the view covers pixels 60 to 159, which
    // are rows 2 to 5, so the range is {2, 4}; one pixel further gives the same rows.
    table->verticalScrollBar()->setValue(60);
    table->verticalScrollBar()->setValue(61);
    table->verticalScrollBar()->setValue(60);
    ASSERT_TRUE(spy.wait(60000));
    // Gives a surplus report the chance to arrive before the count is checked.
    QCoreApplication::processEvents();
    ASSERT_EQ(listener.reports.size(), 2);
    EXPECT_EQ(listener.reports.last(), std::make_pair(RowRange{0, 4}, RowRange{2, 4}));

    table->showVisibleRextPhoto();
    table->viewport()->repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(listener.reports.size(), 2);

    // The flag lets one report through although the range is unchanged, so old and new are equal.
    // The report comes within the call itself, and the flag is cleared with it.
    table->setRefresh(true);
    table->showVisibleRextPhoto();
    ASSERT_EQ(listener.reports.size(), 3);
    EXPECT_EQ(listener.reports.last(), std::make_pair(RowRange{2, 4}, RowRange{2, 4}));
    EXPECT_FALSE(table->refresh());
}

TEST_F(HeaderTable, StripesScrollWithTheirRowsAndFillBelowTheLastOne)
{
    build();
    const QColor even = table->alternatingEvenRowBackgroundColor();
    const QColor odd = table->alternatingOddRowBackgroundColor();
    const int x = table->viewport()->width() - 3;
    struct Probe
    {
        int y;
        bool odd;
    };
    // Grabs the viewport once per call and compares all probes with that picture. The two traces
    // name the step and the y position that failed.
    const auto check = [&](const char *when, std::initializer_list<Probe> probes) {
        SCOPED_TRACE(when);
        const QImage image = table->viewport()->grab().toImage();
        for (const Probe &p : probes) {
            SCOPED_TRACE(p.y);
            EXPECT_EQ(image.pixelColor(x, p.y), p.odd ? odd : even);
        }
    };
    // 100 pixels of 30-pixel rows: even, odd, even and a 10-pixel odd strip.
    check("at the top", {{1, false}, {28, false}, {31, true}, {59, true}, {61, false}, {89, false}, {91, true}, {99, true}});
    // 30 pixels are one row, so row 1 is now on top and the first stripe is odd. The colour
    // belongs to the row number, not to the place in the viewport.
    table->verticalScrollBar()->setValue(30);
    check("one row down", {{1, true}, {31, false}, {61, true}, {91, false}, {99, false}});

    // Few rows: the stripes go on below the last one.
    table->verticalScrollBar()->setValue(0);
    // Only y 0 to 29 still belong to a row. The stripes below carry on as if rows 1, 2 and 3 were
    // there.
    model->setRowCount(1);
    check("one row", {{1, false}, {31, true}, {61, false}, {91, true}});
}

TEST_F(HeaderTable, SelectedRowsAreFilledWithTheSelectionColour)
{
    build();
    table->selectRowIndexes({1}, false);
    const QImage image = table->viewport()->grab().toImage();
    // Row 1 covers y 30 to 59, so 45 is its middle; 15 is the middle of row 0, which must keep its
    // stripe colour.
    EXPECT_EQ(image.pixelColor(table->viewport()->width() - 3, 45), table->selectionColor());
    EXPECT_EQ(image.pixelColor(table->viewport()->width() - 3, 15), table->alternatingEvenRowBackgroundColor());
}

TEST_F(HeaderTable, DeviceNamesAreDrawnLiterallyNotAsMarkup)
{
    TextMeasurer::setCurrent(nullptr);
    build();
    auto *cell = new GRVCenterTextFieldCell(table);
    const int nameColumn = table->columnForIdentifier(QStringLiteral("Name"));
    // The view does not take ownership of a delegate, so the cell was given the table as its
    // parent.
    table->setItemDelegateForColumn(nameColumn, cell);
    table->horizontalHeader()->resizeSection(nameColumn, 200);
    model->item(0, nameColumn)->setText(QStringLiteral("<b>x</b>"));
    const QRect cellRect = table->visualRect(model->index(0, nameColumn));
    const QImage image = table->viewport()->grab().toImage();
    // Start values that cross: if no dark pixel is found, right stays below left and the ASSERT
    // after the loop stops the test.
    int left = INT_MAX, right = -1;
    for (int y = cellRect.top(); y <= cellRect.bottom(); ++y)
        for (int x = cellRect.left(); x <= cellRect.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(right, left);
    // Read as markup, the text would shrink to a single bold x. Ink at least 0.8 times as wide as
    // all eight characters shows that the tags were drawn; the slack allows for the blank edges of
    // the glyphs.
    const qreal literal = QFontMetricsF(cell->font()).horizontalAdvance(QStringLiteral("<b>x</b>"));
    EXPECT_GT(right - left + 1, literal * 0.8);
    // 9 pixels in, plus the first glyph's bearing.
    EXPECT_GE(left - cellRect.left(), GRVCenterTextFieldCell::kTextIndent);
    EXPECT_LE(left - cellRect.left(), GRVCenterTextFieldCell::kTextIndent + 3);
}

} // namespace

#include "HeaderTableTest.moc"
