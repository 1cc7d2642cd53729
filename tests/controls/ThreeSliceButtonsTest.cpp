/*
 * Checks buttons whose face is made of a left cap, a tiled middle and a right cap. The static
 * functions for state digits, titles, widths and slice layout are compared with tables of worked
 * numbers and need no window. The fixture tests put plain coloured pictures in the shared image
 * store under slice names, so the colour of one pixel tells which slice was painted there. Mouse
 * events are then sent to real widgets, and the tests read back clicks, slice names, title colours
 * and rendered pixels.
 */
#include "ControlTestSupport.h"
#include "GRVAlertBtn.h"
#include "GRVCommonButtonCell.h"
#include "GRVGeneralButton.h"
#include "GRVMouseStatus.h"
#include "Theme.h"

#include <QPainter>
#include <QSignalSpy>

namespace {

// Red stands for the left cap, green for the middle and blue for the right cap. The "fake" set is
// complete for digits 1 to 4, while "nomid" has caps but no middle.
class ThreeSliceButtons : public ControlTest
{
protected:
    void SetUp() override
    {
        // This override replaces the base set-up, so the base version has to be called here or its
        // work is lost.
        ControlTest::SetUp();
        using Slice = ImageStore::Slice;
        for (int digit = 1; digit <= 4; ++digit) {
            ImageStore::shared().insert(ImageStore::sliceName("fake", Slice::Left, digit), solidPixmap({6, 22}, Qt::red));
            ImageStore::shared().insert(ImageStore::sliceName("fake", Slice::Middle, digit), solidPixmap({4, 22}, Qt::green));
            ImageStore::shared().insert(ImageStore::sliceName("fake", Slice::Right, digit), solidPixmap({6, 22}, Qt::blue));
        }
        // Digit 1 is enough for this set, because its test draws an enabled button that has had no
        // mouse event.
        ImageStore::shared().insert("nomid_left1", solidPixmap({6, 22}, Qt::red));
        ImageStore::shared().insert("nomid_right1", solidPixmap({6, 22}, Qt::blue));
    }
};

// Being disabled outranks the mouse: a disabled button gives 4 whether the status is down or
// entered. An enabled one gives 2 when entered, 3 when down and 1 otherwise, even for a status
// such as 42 that has no name here.
TEST(GRVGeneralButtonFace, DigitPerState)
{
    struct Case
    {
        bool enabled;
        int status;
        int digit;
    };
    for (const Case c : {Case{true, MouseOutside, 1}, Case{true, MouseUp, 1}, Case{true, MouseEntered, 2},
                         Case{true, MouseDown, 3}, Case{true, 42, 1}, Case{false, MouseDown, 4},
                         Case{false, MouseEntered, 4}}) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(GRVGeneralButton::stateDigit(c.enabled, c.status), c.digit);
    }
    // The middle picture's name is spelt with "min", so a set of pictures must follow that
    // spelling to be found.
    EXPECT_EQ(GRVGeneralButton::sliceImageNames("btn_small", 4),
              (QStringList{"btn_small_left4", "btn_small_min4", "btn_small_right4"}));
}

TEST(GRVGeneralButtonFace, TitleColours)
{
    using B = GRVGeneralButton::TitleBuilder;
    struct Case
    {
        B builder;
        bool rightBtn;
        int status;
        bool enabled;
        QColor colour;
    };
    // A plain title is blue when hovered or when it belongs to a right button, and turns grey 141
    // when disabled even if the status is down. Orange has its own shade for each status, and
    // White stays white when disabled.
    const Case cases[] = {
        {B::Plain, false, MouseOutside, true, QColor(102, 102, 102)},
        {B::Plain, true, MouseUp, true, Theme::blue()},
        {B::Plain, false, MouseEntered, true, Theme::blue()},
        {B::Plain, false, MouseDown, false, QColor(141, 141, 141)},
        {B::Orange, false, MouseDown, true, QColor(241, 141, 43)},
        {B::Orange, false, MouseEntered, true, QColor(255, 162, 71)},
        {B::Orange, false, MouseOutside, true, QColor(255, 128, 0)},
        {B::White, false, MouseDown, false, QColor(Qt::white)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.colour.name().toStdString());
        EXPECT_EQ(GRVGeneralButton::titleStyle(c.builder, false, c.rightBtn, c.status, c.enabled).colour, c.colour);
    }
    // The second argument picks the font size: 12 pixels when true, 14 when false.
    EXPECT_EQ(GRVGeneralButton::titleStyle(B::Plain, true, false, MouseOutside, true).font.pixelSize(), 12);
    EXPECT_EQ(GRVGeneralButton::titleStyle(B::Plain, false, false, MouseOutside, true).font.pixelSize(), 14);
    // With both flags set the first one wins and gives White; the second flag counts only without
    // it.
    EXPECT_EQ(GRVGeneralButton::builderFor(true, true), B::White);
    EXPECT_EQ(GRVGeneralButton::builderFor(false, true), B::Orange);
}

TEST(GRVGeneralBtnCellLayout, MiddlePiecesFillTheRest)
{
    // The caps take 6 + 6 of 80, which leaves 68 for 17 pieces of 4, starting at 6 and ending with
    // the one at 70.
    EXPECT_EQ(GRVGeneralBtnCell::middlePieces(80, 6, 4, 6), (QList<qreal>{6, 10, 14, 18, 22, 26, 30, 34, 38, 42, 46,
                                                                         50, 54, 58, 62, 66, 70}));
    // Here 21 - 12 leaves 9, so a third piece is needed although only 1 of its 4 units fits before
    // the right cap.
    EXPECT_EQ(GRVGeneralBtnCell::middlePieces(21, 6, 4, 6).size(), 3); // ceil(9 / 4)
    EXPECT_TRUE(GRVGeneralBtnCell::middlePieces(12, 6, 4, 6).isEmpty());
}

// The three steps share one spy, so each expected count includes the clicks before it.
TEST_F(ThreeSliceButtons, GeneralButtonActsOnlyOnAReleaseInsideWhileEnabled)
{
    auto *button = new GRVGeneralButton(QRect(10, 10, 80, 22), "fake", "OK", window.get());
    QSignalSpy spy(button, &QAbstractButton::clicked);
    show();
    pressAndRelease(button, outside(button));
    EXPECT_EQ(spy.count(), 0);
    // The status is back at MouseUp even though no click was reported, so the pressed face does
    // not stay on after a release elsewhere.
    EXPECT_EQ(button->buttonType(), MouseUp);
    click(button);
    EXPECT_EQ(spy.count(), 1);
    button->setEnabled(false);
    click(button);
    EXPECT_EQ(spy.count(), 1);
}

// Only the slice names are compared, so the fixture adds no pictures for "btn_small".
TEST_F(ThreeSliceButtons, DisabledGeneralButtonDrawsItsFourthSlices)
{
    auto *button = new GRVGeneralButton(QRect(10, 10, 80, 22), "btn_small", "Cancel", window.get());
    show();
    button->setEnabled(false);
    QTest::mouseMove(button, QPoint(5, 5));
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(button->currentSliceNames(), (QStringList{"btn_small_left4", "btn_small_min4", "btn_small_right4"}));
    button->setEnabled(true);
    // The press was sent while the button was disabled. Digit 2 here rather than 3 shows that it
    // left no pressed state behind once the button is enabled again.
    QTest::mouseMove(button, QPoint(5, 5));
    EXPECT_EQ(button->currentSliceNames().first(), "btn_small_left2");
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(5, 5));   // the next test starts with no button held
}

TEST_F(ThreeSliceButtons, GeneralButtonFaceIsTiled)
{
    // The empty title keeps text off the probed pixels. Of the 41 pixels the caps take 6 each, so
    // the left one ends before x = 6 and the right one starts at x = 35; the probes at 2, 20 and
    // 38 fall in one slice each.
    auto *button = new GRVGeneralButton(QRect(0, 0, 41, 22), "fake", QString(), window.get());
    const QImage face = button->grab().toImage();
    EXPECT_EQ(face.pixelColor(2, 10), QColor(Qt::red));
    EXPECT_EQ(face.pixelColor(20, 10), QColor(Qt::green));
    EXPECT_EQ(face.pixelColor(38, 10), QColor(Qt::blue));
}

TEST_F(ThreeSliceButtons, GeneralButtonWithoutAMiddleSliceDrawsNoSlices)
{
    auto *button = new GRVGeneralButton(QRect(0, 0, 40, 22), "nomid", QString(), window.get());
    // White gives the face a known colour. Red at x = 2 or blue at x = 38 would mean that a cap
    // was drawn without its middle.
    button->setIsDrawWhiteColor(true);
    const QImage face = button->grab().toImage();
    EXPECT_EQ(face.pixelColor(2, 10), QColor(Qt::white));
    EXPECT_EQ(face.pixelColor(38, 10), QColor(Qt::white));
}

// A title set by the owner overrides the computed style only for a time: the next mouse move
// recomputes it, and a hovered plain title is blue.
TEST_F(ThreeSliceButtons, OwnerTitleHoldsUntilTheNextMouseEvent)
{
    auto *button = new GRVGeneralButton(QRect(10, 10, 80, 22), "fake", "OK", window.get());
    show();
    button->setAttributedTitle("OK", Theme::helveticaNeue(14), Qt::white);
    EXPECT_EQ(button->currentTitleStyle().colour, QColor(Qt::white));
    QTest::mouseMove(button, QPoint(5, 5));
    EXPECT_EQ(button->currentTitleStyle().colour, Theme::blue());
}

TEST(GRVAlertBtnLayout, WidthFollowsTheTitle)
{
    struct Case
    {
        qreal title;
        qreal font;
        int width;
    };
    // At size 14 the width is the title plus 34, so 200 gives 234, but 20 gives the minimum of 80
    // rather than 54. At size 16 the extra is 46 and the minimum 100. The result is a whole number
    // even for a title of 20.7.
    for (const Case c : {Case{20, 14, 80}, Case{200, 14, 234}, Case{20, 12, 58}, Case{20, 16, 100},
                         Case{100, 16, 146}, Case{20, 18, 100}, Case{20.7, 13, 50}}) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(GRVAlertBtn::autoWidth(c.title, c.font), c.width);
    }
    // A title as wide as the button is held 2 in from both sides, which leaves 96, and starts at
    // (30 - 16) / 2 = 7. A title of 40 is centred at (100 - 40) / 2 = 30 and sits higher, at 4 for
    // size 14 and 5 for size 12.
    EXPECT_EQ(GRVAlertBtn::titleRect({100, 16}, {100, 30}, 14), QRectF(2, 7, 96, 30));
    EXPECT_EQ(GRVAlertBtn::titleRect({40, 16}, {100, 30}, 14), QRectF(30, 4, 40, 30));
    EXPECT_EQ(GRVAlertBtn::titleRect({40, 16}, {100, 30}, 12), QRectF(30, 5, 40, 30));
}

TEST_F(ThreeSliceButtons, AlertButtonSizesItselfAndFadesWhenDisabled)
{
    auto *button = new GRVAlertBtn(QRect(0, 0, 10, 30), window.get());
    button->setTitle(QString(20, 'x')); // 140 wide with the fixed measurer
    // 140 + 34 = 174 replaces the width of 10 given at construction, while the height of 30 is
    // kept.
    EXPECT_EQ(button->width(), 174);
    EXPECT_EQ(button->height(), 30);
    // Without a title only the slices add to the alpha that is measured below.
    button->setTitle(QString());
    button->setLeftImage(solidPixmap({6, 30}, Qt::black));
    button->setMiddleImage(solidPixmap({4, 30}, Qt::black));
    button->setRightImage(solidPixmap({6, 30}, Qt::black));
    button->setEnabled(false);
    QImage face(button->size(), QImage::Format_ARGB32_Premultiplied);
    face.fill(Qt::transparent);
    // Leaving out the window background flag keeps the canvas transparent behind the button, so
    // the alpha read back is that of the black slices alone.
    button->render(&face, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_NEAR(face.pixelColor(40, 15).alphaF(), 0.6, 0.02);
}

TEST(GRVCommonButtonCellLayout, SlicesSqueezeIntoNarrowFaces)
{
    using Look = GRVCommonButtonCell::Look;
    // MouseUp gives the Enter look in this cell, whereas GRVGeneralButton treats the same status
    // as its normal state, digit 1.
    EXPECT_EQ(GRVCommonButtonCell::lookFor(MouseUp), Look::Enter);
    EXPECT_EQ(GRVCommonButtonCell::lookFor(MouseDown), Look::Down);
    EXPECT_EQ(GRVCommonButtonCell::lookFor(MouseOutside), Look::Out);

    // The prefix is served first: a face 8 wide squeezes the 10 wide prefix to 8 and leaves no
    // suffix at all.
    const auto narrow = GRVCommonButtonCell::layout(8, 20, 10, 10, 4);
    EXPECT_EQ(narrow.prefix, QRectF(0, 0, 8, 20));
    EXPECT_FALSE(narrow.suffix);
    EXPECT_TRUE(narrow.middle.isEmpty());

    // Of 14 the prefix takes 10, so the suffix is squeezed into the last 4 and nothing remains for
    // the middle.
    const auto squeezedSuffix = GRVCommonButtonCell::layout(14, 20, 10, 10, 4);
    EXPECT_EQ(*squeezedSuffix.suffix, QRectF(10, 0, 4, 20));
    EXPECT_TRUE(squeezedSuffix.middle.isEmpty());

    // The caps leave 10 for the middle, cut as 4, 4 and 2. The last piece is narrowed to end at
    // the suffix.
    const auto wide = GRVCommonButtonCell::layout(30, 20, 10, 10, 4);
    EXPECT_EQ(*wide.suffix, QRectF(20, 0, 10, 20));
    EXPECT_EQ(wide.middle, (QList<QRectF>{{10, 0, 4, 20}, {14, 0, 4, 20}, {18, 0, 2, 20}}));
}

TEST_F(ThreeSliceButtons, CommonCellBorderNeedsALineWeight)
{
    GRVCommonButtonCell cell;
    cell.setBorderColor(QColor(Qt::red));
    cell.setRadius(4);
    QImage canvas(40, 20, QImage::Format_ARGB32_Premultiplied);
    // Clearing the canvas lets each call be judged alone, and the painter ends with the lambda,
    // before any pixel is read.
    const auto draw = [&] {
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        cell.drawWithFrame(painter, QRectF(0, 0, 40, 20), QString(), QFont(), Qt::black);
    };
    cell.setLineWeight(0);
    draw();
    EXPECT_EQ(canvas.pixelColor(20, 10).alpha(), 0);
    EXPECT_EQ(canvas.pixelColor(20, 0).alpha(), 0);
    // Without its pictures the cell draws the border line but no fill.
    cell.setLineWeight(2);
    // The colour is read back without its alpha, so red can be 255 on a faint line; the alpha is
    // therefore checked separately.
    draw();
    EXPECT_EQ(canvas.pixelColor(20, 0).red(), 255);
    EXPECT_GT(canvas.pixelColor(20, 0).alpha(), 0);
    EXPECT_EQ(canvas.pixelColor(20, 10).alpha(), 0);
    // With them, the rounded fill goes under the slices.
    cell.setPrefixMouseOutPicName("fake_left1");
    cell.setMiddleMouseOutPicName("fake_min1");
    cell.setSuffixMouseOutPicName("fake_right1");
    draw();
    EXPECT_EQ(canvas.pixelColor(2, 10), QColor(Qt::red));
    EXPECT_EQ(canvas.pixelColor(20, 10), QColor(Qt::green));
}

} // namespace
