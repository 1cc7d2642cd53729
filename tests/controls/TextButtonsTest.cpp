/*
 * Drives two kinds of text button with simulated mouse events and checks when each one emits
 * clicked and how its look follows the pointer. The link fires on the press, while the add button
 * waits for a release inside its bounds. Both are created as children of the fixture's window and
 * set up before it is shown. Title placement is checked separately as plain arithmetic, without a
 * window.
 */
#include "ControlTestSupport.h"
#include "GRVAddlineBtn.h"
#include "GRVLinkButton.h"

#include <QSignalSpy>

namespace {

class TextButtons : public ControlTest
{
};

TEST_F(TextButtons, LinkActsOnThePressAndLosesItsUnderlineOnTheNextTurn)
{
    auto *link = new GRVLinkButton(QStringLiteral("www.example.org"), window.get());
    link->move(20, 20);
    link->sizeToFit();
    EXPECT_EQ(link->textColor(), QColor(0, 160, 233));
    QSignalSpy clicked(link, &QAbstractButton::clicked);
    show();

    // Moves go to the window in window coordinates, whereas presses go to the link in its own
    // coordinates.
    QTest::mouseMove(window.get(), link->geometry().center());
    EXPECT_TRUE(link->isUnderlined());
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    QTest::mousePress(link, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_TRUE(link->isUnderlined()) << "still underlined in the same turn";
    // The underline is removed only when the event loop runs, so the check before this call still
    // sees it.
    QCoreApplication::processEvents();
    EXPECT_FALSE(link->isUnderlined());
    QTest::mouseRelease(link, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(clicked.count(), 1) << "nothing on the release";

    QTest::mouseMove(window.get(), QPoint(300, 250));
    EXPECT_NE(link->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(window.get(), link->geometry().center());
    EXPECT_TRUE(link->isUnderlined());
}

} // namespace

namespace {

TEST(AddlineGeometry, TitleKeepsItsPlaceOnTallerButtons)
{
    // Centred horizontally; vertically as on a 42-pixel button, (42 - 15) / 2 - 3, on a
    // button of any height (the rectangle does not depend on it).
    EXPECT_EQ(GRVAddlineBtn::titleRect(200, QSizeF(70, 15)), QRectF(65, 10.5, 70, 15));
    // Here x is (120 - 40) / 2 = 40 and y is (42 - 21) / 2 - 3 = 7.5.
    EXPECT_EQ(GRVAddlineBtn::titleRect(120, QSizeF(40, 21)), QRectF(40, 7.5, 40, 21));
}

TEST_F(TextButtons, AddlineFollowsThePointerAndActsOnlyOnAReleaseInside)
{
    auto *add = new GRVAddlineBtn(window.get());
    add->setGeometry(20, 20, 200, 60);
    add->setBtnName(QStringLiteral("  Add  "));
    add->setMouseUpColor(Qt::blue);
    add->setMouseEnterColor(Qt::green);
    add->setMouseDownColor(Qt::red);
    QSignalSpy clicked(add, &QAbstractButton::clicked);
    EXPECT_EQ(add->lineColor(), QColor(Qt::blue));
    show();

    QTest::mouseMove(window.get(), add->geometry().center() + QPoint(1, 1));
    QTest::mouseMove(window.get(), add->geometry().center());
    EXPECT_EQ(add->lineColor(), QColor(Qt::green));
    EXPECT_EQ(add->buttonType(), GRVAddlineBtn::Entered);
    QTest::mousePress(add, Qt::LeftButton, {}, QPoint(100, 30));
    EXPECT_EQ(add->lineColor(), QColor(Qt::red));
    // Releasing outside cancels the click and goes straight back to the mouse-up colour, not the
    // entered one.
    QTest::mouseRelease(add, Qt::LeftButton, {}, outside(add));
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(add->lineColor(), QColor(Qt::blue));
    EXPECT_EQ(add->buttonType(), GRVAddlineBtn::Released);

    QTest::mouseClick(add, Qt::LeftButton, {}, QPoint(100, 30));
    EXPECT_EQ(clicked.count(), 1);
    // The pill is filled with the current colour (sampled at the middle, clear of the title).
    EXPECT_EQ(add->grab().toImage().pixelColor(10, 30), QColor(Qt::blue));
}

} // namespace
