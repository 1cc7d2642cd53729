/*
 * Checks less common controls in two ways. Colour, title and layout rules are static functions
 * called with plain numbers, while the controls themselves are put in a shown window and driven
 * with mouse events. Row buttons are placed by a table delegate and must follow their cell. Cards
 * in a row widen after the pointer has rested on them and push their neighbours aside. Painting,
 * delayed steps and animations finish later than the call that causes them, so those tests wait
 * for a condition or a signal before they compare positions.
 */
#include "ControlTestSupport.h"
#include "GRVBackButton.h"
#include "GRVBackRestoreBtnCell.h"
#include "GRVBrowseBtn.h"
#include "GRVFunctionButton.h"
#include "GRVImageTableHeaderCell.h"
#include "GRVImageTableHeaderView.h"
#include "GRVImageTableView.h"
#include "GRVListButton.h"
#include "GRVMuneButton.h"
#include "GRVMuneButtonCell.h"
#include "GRVOneKeyButton.h"
#include "GRVOneKeyImageView.h"
#include "Theme.h"

#include <QMenu>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>

namespace {

TEST(ListButtonColours, FollowCategoryHoverAndCount)
{
    struct Case
    {
        bool hover;
        const char *category;
        int count;
        QColor expected;
    };
    // Under the pointer the colour comes from the category, and an unknown one gives an invalid
    // colour. Otherwise a count of 0 makes the camera roll and the photo stream paler, 186 instead
    // of 112, while the photo library keeps the darker colour even at 0.
    const Case cases[] = {
        {true, "menu-photo-library", 0, Theme::rgb(201, 133, 56)},
        {true, "menu-photo-stream", 3, Theme::rgb(107, 177, 27)},
        {true, "menu-camera-roll", 0, Theme::rgb(83, 121, 189)},
        {true, "menu-albums", 2, Theme::rgb(211, 140, 19)},
        {true, "menu-other", 2, QColor()},
        {false, "menu-camera-roll", 0, Theme::rgb(186, 186, 186)},
        {false, "menu-photo-stream", 0, Theme::rgb(186, 186, 186)},
        {false, "menu-camera-roll", 3, Theme::rgb(112, 115, 116)},
        {false, "menu-photo-library", 0, Theme::rgb(112, 115, 116)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.category) + (c.hover ? " hover " : " ") + std::to_string(c.count));
        EXPECT_EQ(GRVListButton::titleColour(c.hover, QLatin1String(c.category), c.count), c.expected);
    }
}

TEST(OneKeyGeometry, SixCardsAtRestAndWithTheThirdWide)
{
    using Layout = QList<std::pair<double, double>>;
    // Cards are 130 wide with gaps of 24, so each starts 154 after the one before.
    EXPECT_EQ(GRVOneKeyButton::restLayout(6),
              (Layout{{50, 130}, {204, 130}, {358, 130}, {512, 130}, {666, 130}, {820, 130}}));
    // The wide card takes 220 and the other five shrink to 112, which keeps the sum: 5 * 112 + 220
    // = 6 * 130 = 780. The third card starts at 50 + 2 * (112 + 24) = 322 and the fourth at 322 +
    // 220 + 24 = 566. The row still ends at 838 + 112 = 950, as at rest.
    EXPECT_EQ(GRVOneKeyButton::wideLayout(6, 2),
              (Layout{{50, 112}, {186, 112}, {322, 220}, {566, 112}, {702, 112}, {838, 112}}));
    // The row keeps its width; the first and the last card widen in place.
    EXPECT_EQ(GRVOneKeyButton::wideLayout(6, 0).first(), std::make_pair(50.0, 220.0));
    EXPECT_EQ(GRVOneKeyButton::wideLayout(6, 5).last(), std::make_pair(50.0 + 5 * 136, 220.0));
}

TEST(RowButtonCell, PlacesDeleteAndRestoreAroundTheMiddle)
{
    const QRect cell(100, 40, 300, 40); // middle 250
    const QSize button(60, 20);
    // Both buttons are centred in height: 40 + (40 - 20) / 2 = 50. Across, delete ends 10 before
    // the middle (250 - 10 - 60 = 180), starts 20 after it with the last flag set, or starts 2
    // before it with the first flag set.
    EXPECT_EQ(GRVBackRestoreBtnCell::deletePosition(cell, button, false, false), QPoint(180, 50));
    EXPECT_EQ(GRVBackRestoreBtnCell::deletePosition(cell, button, false, true), QPoint(270, 50));
    EXPECT_EQ(GRVBackRestoreBtnCell::deletePosition(cell, button, true, false), QPoint(248, 50));
    EXPECT_EQ(GRVBackRestoreBtnCell::restorePosition(cell, button), QPoint(168, 50));
    // The line stands halfway between the two buttons: restore ends at 168 + 60 = 228, and delete,
    // in its place with the first flag set, starts at 248.
    EXPECT_EQ(GRVBackRestoreBtnCell::separator(cell), QLine(238, 70, 238, 55));
}

// Tiles are laid from the left and the last one is cut to the width that remains, 250 - 200 = 50.
// A width that is an exact multiple gets no empty extra tile. Centred text keeps half pixels: (24
// - 15) / 2 = 4.5.
TEST(ImageTableHeader, TilesAndTitles)
{
    EXPECT_EQ(GRVImageTableHeaderView::tileRects(250, QSize(100, 24)),
              (QList<QRect>{QRect(0, 0, 100, 24), QRect(100, 0, 100, 24), QRect(200, 0, 50, 24)}));
    EXPECT_EQ(GRVImageTableHeaderView::tileRects(200, QSize(100, 24)).size(), 2);
    EXPECT_EQ(GRVImageTableHeaderCell::titleForIdentifier(QStringLiteral("time"), true), QStringLiteral("Time"));
    EXPECT_EQ(GRVImageTableHeaderCell::titleForIdentifier(QStringLiteral("time"), false), QString());
    EXPECT_EQ(GRVImageTableHeaderCell::titleForIdentifier(QStringLiteral("other"), true), QString());
    // Centred "Name" (28 x 15) in a 100-wide section.
    EXPECT_EQ(GRVImageTableHeaderCell::textRect(QRectF(0, 0, 100, 24), QSizeF(28, 15), Qt::AlignHCenter),
              QRectF(36, 4.5, 28, 15));
    EXPECT_EQ(GRVMuneButtonCell::titleRect(QRectF(0, 0, 80, 20)), QRectF(0, 1, 80, 20));
}

class DormantControls : public ControlTest
{
protected:
    // A table in the window with a row-button cell holding a delete and a restore button; the
    // test sets the cell on a row or a column.
    struct RowButtons
    {
        QStandardItemModel *model;
        QTableView *table;
        GRVBackRestoreBtnCell *cell;
        QPushButton *remove;
        QPushButton *restore;

        // Positions are relative to the parent, so they can be compared with placedFor() once
        // inViewport() holds and not before.
        std::pair<QPoint, QPoint> placed() const { return {remove->pos(), restore->pos()}; }
        // Where the buttons go for the cell at (row, column).
        std::pair<QPoint, QPoint> placedFor(int row, int column) const
        {
            // visualRect() takes the current scroll offset into account, so the result is valid
            // until the table scrolls again.
            const QRect rect = table->visualRect(model->index(row, column));
            return {GRVBackRestoreBtnCell::deletePosition(rect, remove->size(), true, false),
                    GRVBackRestoreBtnCell::restorePosition(rect, restore->size())};
        }
        // The buttons are created without a parent. Finding them under the viewport means that the
        // cell has taken them in, so the tests wait for this before they look at positions.
        bool inViewport() const { return remove->parentWidget() == table->viewport(); }
    };
    RowButtons rowButtons(int columns)
    {
        auto *table = new QTableView(window.get());
        // Forty rows are far more than fit in a table 200 high, so there is room to scroll.
        auto *model = new QStandardItemModel(40, columns, table);
        table->setModel(model);
        table->setGeometry(0, 0, 300, 200);
        RowButtons b{model, table, new GRVBackRestoreBtnCell(table), new QPushButton(QStringLiteral("Delete")),
                     new QPushButton(QStringLiteral("Restore"))};
        // Fixed sizes keep the style's size hints out of the expected positions.
        b.remove->resize(60, 20);
        b.restore->resize(60, 20);
        b.cell->setDeleteBtn(b.remove);
        b.cell->setRestoreBtn(b.restore);
        return b;
    }
};

// Counts one kind of event a widget gets.
class EventCounter : public QObject
{
public:
    // The counter does not own the integer it adds to, so that integer has to outlive it. Tests
    // declare the integer first, which makes it the last of the two to be destroyed.
    EventCounter(QWidget *widget, QEvent::Type type, int *count)
        : m_type(type)
        , m_count(count)
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type)
            ++*m_count;
        // Returning false passes the event on to the widget. Returning true would swallow it, and
        // a watched viewport would stop painting.
        return false;
    }

private:
    QEvent::Type m_type;
    int *m_count;
};

TEST_F(DormantControls, RowButtonsFollowTheirRowWhenTheTableScrolls)
{
    const RowButtons b = rowButtons(1);
    b.cell->setIsEnableButton(false);
    b.table->setItemDelegateForRow(3, b.cell);
    show();

    // The buttons are put in place some time after the window shows. The wait ends as soon as the
    // condition holds; the long limit matters on a slow machine.
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.inViewport(); }, 60000));
    EXPECT_EQ(b.placed(), b.placedFor(3, 0));
    EXPECT_FALSE(b.restore->isEnabled());

    b.table->scrollTo(b.model->index(2, 0), QAbstractItemView::PositionAtTop);   // row 3 moves up to second place
    // The target is worked out once, after the scroll, and the wait then gives the buttons time to
    // reach it.
    const auto expected = b.placedFor(3, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return b.placed() == expected; }, 60000));
}

// Set on a whole column, the cell keeps its buttons in one cell (the first it draws) and follows
// it: an idle table does not repaint itself.
TEST_F(DormantControls, RowButtonsOfAColumnCellLeaveAnIdleTableAlone)
{
    const RowButtons b = rowButtons(2);
    b.table->setItemDelegateForColumn(1, b.cell);
    int paints = 0;
    EventCounter counter(b.table->viewport(), QEvent::Paint, &paints);
    show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.inViewport() && paints > 0; }, 60000));
    // Paints still queued from showing the window have to be delivered before the count is reset,
    // or they would be taken for idle repaints.
    QCoreApplication::sendPostedEvents();   // what the first paint asked for
    paints = 0;
    QTest::qWait(500);   // an idle stretch: nothing to wait for but time
    // One stray paint is tolerated. A cell that asked for a new paint each time it was drawn would
    // run up many in half a second.
    EXPECT_LE(paints, 1) << "the idle table repainted itself";

    EXPECT_EQ(b.placed(), b.placedFor(0, 1));
    // In the per-pixel mode a value of 10 moves the content by ten pixels. Scrolling by item, it
    // would move ten rows and take the first one out of view.
    b.table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    b.table->verticalScrollBar()->setValue(10);   // the first row moves up, still in view
    const auto expected = b.placedFor(0, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return b.placed() == expected; }, 60000));
}

TEST(RowButtonCell, MeasuresAndDrawsTrimmedText)
{
    // The size depends on the fonts of the machine, so the test asks for the origin and a positive
    // size and for no exact numbers.
    const QRectF bounds = GRVBackRestoreBtnCell::calcuTextBounds(QStringLiteral("Restore"), 13);
    EXPECT_EQ(bounds.topLeft(), QPointF(0, 0));
    EXPECT_GT(bounds.width(), 0);
    EXPECT_GT(bounds.height(), 0);

    QImage padded(200, 40, QImage::Format_ARGB32), plain(200, 40, QImage::Format_ARGB32);
    for (auto [image, text] : {std::pair{&padded, QStringLiteral("  Restore\n")}, std::pair{&plain, QStringLiteral("Restore")}}) {
        // A new QImage has undefined content, so both need the same background before they can be
        // compared pixel by pixel.
        image->fill(Qt::white);
        // The painter is destroyed at the end of each pass, which finishes the drawing before the
        // images are compared.
        QPainter painter(image);
        GRVBackRestoreBtnCell::drawText(painter, text, QRectF(10, 0, 180, 40), 13, Qt::black);
    }
    EXPECT_EQ(padded, plain) << "leading and trailing blanks are trimmed before drawing";
}

TEST_F(DormantControls, ImageTableCountsClicksAndShowsThePressedGround)
{
    QStandardItemModel model(5, 3);
    auto *table = new GRVImageTableView(window.get());
    table->setModel(&model);
    // Despite its name, this call hands over the column identifiers. The title read back for
    // column 2 comes from the third of them, "time".
    table->setHeaderHeight({QStringLiteral("chkbox"), QStringLiteral("name"), QStringLiteral("time")});
    table->setGeometry(0, 0, 380, 280);
    show();
    EXPECT_EQ(table->columnTitle(2), QStringLiteral("Time"));
    ASSERT_NE(table->allCheckBox(), nullptr);
    const QPoint cell = table->visualRect(model.index(1, 1)).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell);
    EXPECT_EQ(table->clickNum(), 1);
    // A double click adds one to the count, not two.
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell);
    EXPECT_EQ(table->clickNum(), 2);

    GRVImageTableHeaderView *header = table->tableHeaderView();
    // An item view receives its mouse input through its viewport, so the events are sent there and
    // not to the header itself.
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(200, 10));
    EXPECT_EQ(header->groundPictureName(), QStringLiteral("tvtitle_bg2.png"));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(200, 10));
    EXPECT_EQ(header->groundPictureName(), QStringLiteral("tvtitle_bg.png"));
}

TEST_F(DormantControls, DisabledBrowseButtonStillHoversButBackDoesNot)
{
    ImageStore &images = ImageStore::shared();
    for (const char *name : {"browse", "browse-hover", "browse-click", "back", "back-hover", "back-click"})
        images.insert(QLatin1String(name), solidPixmap({20, 20}, QColor(qHash(QString(name)) | 0xff000000u)));
    auto *browse = new GRVBrowseBtn(window.get());
    browse->setGeometry(10, 10, 20, 20);
    auto *back = new GRVBackButton(QRect(60, 10, 20, 20), QStringLiteral("back"), window.get());
    show();
    browse->setEnabled(false);
    back->setEnabled(false);
    // The pointer is first parked away from both buttons so that the next move really enters one.
    // Moves are given in window coordinates: (20, 20) lies in the browse button and (70, 20) in
    // the back button.
    QTest::mouseMove(window.get(), QPoint(200, 200));
    QTest::mouseMove(window.get(), QPoint(20, 20));
    EXPECT_EQ(browse->currentImage().cacheKey(), images.named(QStringLiteral("browse-hover")).cacheKey());
    QTest::mouseMove(window.get(), QPoint(70, 20));
    EXPECT_EQ(back->currentImage().cacheKey(), images.named(QStringLiteral("back")).cacheKey());
    // The move to the back button has also left the browse button, which drops its hover picture
    // although it is disabled.
    EXPECT_EQ(browse->currentImage().cacheKey(), images.named(QStringLiteral("browse")).cacheKey());
}

class OneKeyRow : public ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        window->resize(1100, 200);
        const auto rest = GRVOneKeyButton::restLayout(3);
        for (int tag = 0; tag < 3; ++tag) {
            auto *card = new GRVOneKeyButton(window.get());
            card->setTag(tag);
            card->setGeometry(int(rest[tag].first), 40, GRVOneKeyButton::kRestWidth, GRVOneKeyButton::kHeight);
            card->setCanzoom(true);
            card->setButtontitle(QStringLiteral("Card %1").arg(tag));
            auto *icon = new GRVOneKeyImageView(card);
            icon->setGeometry(46, 9, 38, 32);
            card->setImageView(icon);
            cards.append(card);
        }
        // A second pass is needed because each card gets the list of the others, and those exist
        // only after the first. A card must not be in its own list, as these are the neighbours
        // that make room for it.
        for (GRVOneKeyButton *card : cards) {
            QList<GRVOneKeyButton *> others = cards;
            others.removeOne(card);
            card->setRelatedButtonsArray(others);
        }
        show();
        // Point (5, 5) is left of the first card, which starts at 50, so a later move onto a card
        // counts as entering it.
        QTest::mouseMove(window.get(), QPoint(5, 5));
    }

    // The window owns the cards; these pointers are valid until TearDown() destroys it.
    QList<GRVOneKeyButton *> cards;
};

TEST_F(OneKeyRow, APassShorterThanTheDelayWidensNothing)
{
    GRVOneKeyButton *middle = cards[1];
    QSignalSpy enterStep(middle, &GRVOneKeyButton::enterStepRan);
    QTest::mouseMove(window.get(), middle->geometry().center());
    EXPECT_TRUE(middle->isEntered());
    QTest::mouseMove(window.get(), QPoint(5, 150));
    // The delayed step still runs after the pointer has gone. It has to notice that and start
    // nothing, so the test waits for the step before it checks that the card is unchanged.
    ASSERT_TRUE(enterStep.wait(60000));
    EXPECT_FALSE(middle->isAnimating());
    EXPECT_EQ(middle->width(), GRVOneKeyButton::kRestWidth);
}

TEST_F(OneKeyRow, RestingOnACardWidensItThenLeavingRestoresTheRow)
{
    GRVOneKeyButton *middle = cards[1];
    QSignalSpy enterStep(middle, &GRVOneKeyButton::enterStepRan);
    QTest::mouseMove(window.get(), middle->geometry().center());
    ASSERT_TRUE(enterStep.wait(60000));
    ASSERT_TRUE(middle->isAnimating());
    // The animation is looked up after the enter step, once isAnimating() has confirmed that it is
    // under way. Its end is the moment when the sizes are final.
    QSignalSpy moved(middle->findChild<QParallelAnimationGroup *>(), &QAbstractAnimation::finished);
    ASSERT_TRUE(moved.wait(60000));
    EXPECT_EQ(middle->width(), GRVOneKeyButton::kWideWidth);
    // With three cards the sum is 3 * 130 = 390, which leaves (390 - 220) / 2 = 85 for each
    // neighbour.
    EXPECT_EQ(cards[0]->width(), 85);
    // That is 403, so the last card ends at 403 + 85 = 488, the same right edge as at rest, 358 +
    // 130.
    EXPECT_EQ(cards[2]->x(), 50 + 2 * (85 + 24) + 220 - 85);

    QSignalSpy exitStep(middle, &GRVOneKeyButton::exitStepRan);
    QTest::mouseMove(window.get(), QPoint(5, 150));
    ASSERT_TRUE(exitStep.wait(60000));
    // The animation is looked up again for the way back, in case it is not the object that ran the
    // widening.
    QSignalSpy back(middle->findChild<QParallelAnimationGroup *>(), &QAbstractAnimation::finished);
    ASSERT_TRUE(back.wait(60000));
    for (int tag = 0; tag < 3; ++tag)
        EXPECT_EQ(cards[tag]->geometry(), QRect(50 + 154 * tag, 40, 130, 50));
}

TEST_F(OneKeyRow, ADisabledCardUnderThePointerStaysAtRest)
{
    GRVOneKeyButton *middle = cards[1];
    middle->setEnabled(false);
    QTest::mouseMove(window.get(), middle->geometry().center());
    EXPECT_FALSE(middle->isEntered()) << "a disabled card takes no pointer state and schedules no widening";
    EXPECT_FALSE(middle->isAnimating());
    for (int tag = 0; tag < 3; ++tag)
        EXPECT_EQ(cards[tag]->geometry(), QRect(50 + 154 * tag, 40, 130, 50));
}

TEST_F(OneKeyRow, DoubleClickActsOnceAndTheIconIsTheSenderOfItsClick)
{
    GRVOneKeyButton *card = cards[0];
    card->setCanzoom(false);
    QList<QObject *> senders;
    QObject::connect(card, &GRVOneKeyButton::actionSent, [&](QObject *sender) { senders.append(sender); });
    // This point is on the card but clear of its icon, which starts at x = 46.
    const QPoint at(10, 10);
    QTest::mouseClick(card, Qt::LeftButton, {}, at);
    QTest::mouseDClick(card, Qt::LeftButton, {}, at);
    QTest::mouseRelease(card, Qt::LeftButton, {}, at);
    // The single click sent the action; the double click and its release added nothing.
    EXPECT_EQ(senders, QList<QObject *>{card});

    QWidget *icon = card->imageView();
    QTest::mousePress(icon, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(card->isMouseDown());
    QTest::mouseRelease(icon, Qt::LeftButton, {}, QPoint(600, 100));
    // A release far outside still counts when the press was on the icon, and the icon is reported
    // as sender. The card does not do this: the same release point sends nothing for it below.
    EXPECT_EQ(senders, (QList<QObject *>{card, icon}));

    // A press on the card released outside it sends nothing.
    QTest::mousePress(card, Qt::LeftButton, {}, at);
    QTest::mouseRelease(card, Qt::LeftButton, {}, QPoint(600, 100));
    EXPECT_EQ(senders.size(), 2);
}

} // namespace

namespace {

TEST_F(DormantControls, FunctionAndMenuButtonsShowTheirTitleInTheStateColour)
{
    auto *function = new GRVFunctionButton(window.get());
    function->setImageAndFunctionName(QStringLiteral("Export"), QRect(10, 10, 120, 24));
    // The fixture sets the store to give nothing for a missing picture, hence the null image.
    EXPECT_TRUE(function->currentImage().isNull()) << "missing pictures draw nothing; the title stays";
    EXPECT_EQ(GRVFunctionButton::titleColour(true), Theme::rgb(3, 122, 199));
    EXPECT_EQ(GRVFunctionButton::titleColour(false), Theme::rgb(112, 115, 116));

    auto *menuButton = new GRVMuneButton(QRect(10, 50, 120, 24), QStringLiteral("Refresh"), QStringLiteral("refresh"),
                                         window.get());
    ASSERT_NE(menuButton->menu(), nullptr);
    EXPECT_EQ(menuButton->menu()->actions().size(), 1);
    EXPECT_EQ(menuButton->item()->text(), QStringLiteral("Refresh"));
    show();
    QTest::mouseMove(window.get(), QPoint(300, 250));
    // This point is inside the function button, and (60, 60) is inside the menu button, so the
    // second move leaves one and enters the other.
    QTest::mouseMove(window.get(), QPoint(60, 20));
    EXPECT_TRUE(function->isEntered());
    QTest::mouseMove(window.get(), QPoint(60, 60));
    EXPECT_FALSE(function->isEntered());
    EXPECT_TRUE(menuButton->isEntered());
}

} // namespace
