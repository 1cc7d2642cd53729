/*
 * Checks a picture button that serves both as an action button and as a left-column button. Static
 * functions choose its picture, overlay, title place and colour from a few flags and the last
 * mouse state; the window tests then send real mouse events and read back the state, picture and
 * pixels. The down mark is separate from the mouse state: a release sets the state to Released
 * wherever it happens, but the mark is set just before the signal goes out.
 */
#include "ControlTestSupport.h"
#include "GRVSignOutButton.h"
#include "Theme.h"

#include <QSignalSpy>

namespace {

using Face = GRVSignOutButton::Face;
using Role = GRVSignOutButton::ImageRole;

TEST(GRVSignOutButtonFace, ImageAndOverlayPerState)
{
    struct Case
    {
        const char *what;
        bool enabled, left, photo, down;
        int type;
        Face face;
    };
    // Order of precedence: a disabled button, a left-column button or one in view mode ignores the
    // mouse state and looks at the down mark alone, so type 4 without the mark still gives the
    // enabled picture. For the others the type decides, and an unknown one such as 9 falls back to
    // the enabled picture.
    const Case cases[] = {
        {"initial", true, false, false, false, 0, {Role::Enabled, false}},
        {"entered", true, false, false, false, 1, {Role::Entered, false}},
        {"exited", true, false, false, false, 2, {Role::Exited, false}},
        {"released shows the overlay", true, false, false, false, 3, {Role::Enabled, true}},
        {"pressed", true, false, false, false, 4, {Role::Down, false}},
        {"unknown state", true, false, false, false, 9, {Role::Enabled, false}},
        {"disabled under the mouse", false, false, false, false, 1, {Role::Enabled, false}},
        {"disabled and down", false, false, false, true, 1, {Role::Down, true}},
        {"left column ignores hover", true, true, false, false, 1, {Role::Enabled, false}},
        {"left column down", true, true, false, true, 4, {Role::Down, true}},
        {"view mode follows down only", true, false, true, false, 4, {Role::Enabled, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(GRVSignOutButton::faceFor(c.enabled, c.left, c.photo, c.down, c.type), c.face);
    }
}

// In the column, the top of the title is 30 above the bottom edge, 90 - 30 = 60, and it is centred
// across, (100 - 40) / 2 = 30. On the action button the height works out as (80 - 16) / 2 - 3 =
// 29.
TEST(GRVSignOutButtonFace, TitlePlacement)
{
    // Left column: centred, 30 above the bottom edge.
    EXPECT_EQ(GRVSignOutButton::titleRect({40, 15}, {100, 90}, true), QRectF(30, 60, 40, 15));
    // Action button: centred on the 80 x 80 square, lifted 3.
    EXPECT_EQ(GRVSignOutButton::titleRect({40, 16}, {80, 80}, false), QRectF(20, 29, 40, 16));
    EXPECT_EQ(GRVSignOutButton::titleColour(true, true), Theme::blue());
    EXPECT_EQ(GRVSignOutButton::titleColour(true, false), QColor(51, 51, 51));
    EXPECT_EQ(GRVSignOutButton::titleColour(false, true), QColor(Qt::white));
}

class GRVSignOutButtonTest : public ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        button = new GRVSignOutButton(QRect(20, 20, 80, 80), window.get());
        button->setEnabledImage(solidPixmap({80, 80}, Qt::gray));
        button->setMouseEnteredImage(solidPixmap({80, 80}, Qt::green));
        button->setMouseExitedImage(solidPixmap({80, 80}, Qt::yellow));
        button->setMouseDownImage(solidPixmap({80, 80}, Qt::blue));
        button->setTitleStr("Export");
        show();
    }

    GRVSignOutButton *button = nullptr;
};

TEST_F(GRVSignOutButtonTest, ReleaseInsideMarksDownThenSends)
{
    bool downWhenSent = false;
    // The mark is read inside the receiver, which shows that it is set before the signal is sent.
    QObject::connect(button, &QAbstractButton::clicked, [&] { downWhenSent = button->isDown(); });
    QSignalSpy spy(button, &QAbstractButton::clicked);
    click(button);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(downWhenSent);
    EXPECT_EQ(button->buttonType(), GRVSignOutButton::Released);
}

TEST_F(GRVSignOutButtonTest, ReleaseOutsideSendsNothingAndKeepsDown)
{
    QSignalSpy spy(button, &QAbstractButton::clicked);
    pressAndRelease(button, outside(button));
    EXPECT_EQ(spy.count(), 0);
    // The mark keeps the value it had before the press, here false.
    EXPECT_FALSE(button->isDown());
    EXPECT_EQ(button->buttonType(), GRVSignOutButton::Released);
}

TEST_F(GRVSignOutButtonTest, WithoutAReceiverNothingIsMarked)
{
    // No slot and no QSignalSpy is connected, and that matters: a spy is itself a receiver, so
    // adding one would change what is tested.
    click(button);
    EXPECT_FALSE(button->isDown());
    EXPECT_EQ(button->buttonType(), GRVSignOutButton::Released);
}

TEST_F(GRVSignOutButtonTest, DisabledKeepsItsNormalImageAndSendsNothing)
{
    QSignalSpy spy(button, &QAbstractButton::clicked);
    button->setEnabled(false);
    QTest::mouseMove(button, button->rect().center());
    EXPECT_EQ(button->currentImage().cacheKey(), button->enabledImage().cacheKey());
    click(button);
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(GRVSignOutButtonTest, ADisabledActionLooksFaded)
{
    const QImage enabled = button->grab().toImage();
    button->setEnabled(false);
    const QImage disabled = button->grab().toImage();
    // The picture's own grey, away from the title, shows through less.
    const QPoint corner(4, 20);
    EXPECT_EQ(enabled.pixelColor(corner), QColor(Qt::gray));
    EXPECT_NE(disabled.pixelColor(corner), QColor(Qt::gray));

    // The button is still disabled, so the full grey comes from the column flag alone.
    button->setIsleftBtn(true);
    EXPECT_EQ(button->grab().toImage().pixelColor(corner), QColor(Qt::gray)) << "a column button is never faded";
}

TEST_F(GRVSignOutButtonTest, HoverFollowsTheMouse)
{
    QTest::mouseMove(button, button->rect().center());
    EXPECT_EQ(button->buttonType(), GRVSignOutButton::Entered);
    EXPECT_EQ(button->currentImage().cacheKey(), button->mouseEnteredImage().cacheKey());
    // This is outside the button, which spans 20 to 100 both ways.
    QTest::mouseMove(window.get(), QPoint(300, 250));
    EXPECT_EQ(button->buttonType(), GRVSignOutButton::Exited);
}

TEST_F(GRVSignOutButtonTest, LeftColumnButtonIgnoresHoverAndFiresAgainWhenDown)
{
    button->setIsleftBtn(true);
    // A button that is already marked down still sends on a click and stays marked.
    button->setIsDown(true);
    QSignalSpy spy(button, &QAbstractButton::clicked);
    QTest::mouseMove(button, button->rect().center());
    EXPECT_EQ(button->buttonType(), GRVSignOutButton::Initial);
    click(button);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(button->isDown());
}

TEST_F(GRVSignOutButtonTest, PaintsTheChosenImageAndFill)
{
    button->setBackGroudCol(QColor(Qt::red));
    button->setEnabledImage(solidPixmap({10, 10}, Qt::black));
    // Without a title no text can cover the sampled points.
    button->setTitleStr(QString());
    const QImage face = button->grab().toImage();
    // The 10 x 10 picture is drawn at its own size in the top left corner, so (5, 5) shows it and
    // (50, 50) shows the fill.
    EXPECT_EQ(face.pixelColor(5, 5), QColor(Qt::black));
    EXPECT_EQ(face.pixelColor(50, 50), QColor(Qt::red));
}

} // namespace
