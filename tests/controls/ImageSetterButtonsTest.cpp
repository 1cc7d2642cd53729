/*
 * Tests buttons whose pictures are set one by one, above all at which moment each sends clicked.
 * The toolbar tab and the device selector act on a release inside, the import button acts on the
 * press, and the hover button acts on a release even outside itself. Rules for picture, colour and
 * shortened title are checked through static functions without a window. The other tests send
 * mouse events to a button that is a child of the fixture's window.
 */
#include "ControlTestSupport.h"
#include "GRVHoverButton.h"
#include "GRVImportBtn.h"
#include "GRVSelecedDeviceBtn.h"
#include "GRVToolBarButton.h"
#include "Theme.h"

#include <QSignalSpy>

namespace {

TEST(GRVToolBarButtonFace, ImagePerState)
{
    using Role = GRVToolBarButton::ImageRole;
    struct Case
    {
        bool enabled;
        int type;
        Role role;
    };
    // Types 0 and 3 share the Enabled picture. A disabled button shows that one too, even with
    // type 4, which would otherwise mean Down.
    for (const Case c : {Case{true, 0, Role::Enabled}, Case{true, 1, Role::Entered}, Case{true, 2, Role::Exited},
                         Case{true, 3, Role::Enabled}, Case{true, 4, Role::Down}, Case{false, 4, Role::Enabled}}) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(GRVToolBarButton::imageFor(c.enabled, c.type), c.role);
    }
}

class ImageSetterButtons : public ControlTest
{
};

TEST_F(ImageSetterButtons, ToolBarTabMarksItselfDownOnAClickInside)
{
    auto *tab = new GRVToolBarButton(QRect(10, 10, 90, 30), window.get());
    tab->setColor(Qt::black);
    tab->setPointColor(Theme::blue());
    QSignalSpy spy(tab, &QAbstractButton::clicked);
    show();
    // A press that is dragged out and released there must neither send clicked nor mark the tab.
    pressAndRelease(tab, outside(tab));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(tab->isDown());
    click(tab);
    EXPECT_EQ(spy.count(), 1);
    // The mark outlasts the release: it stands for the chosen tab, not for a mouse button being
    // held. The title then takes the point colour set above.
    EXPECT_TRUE(tab->isDown());
    EXPECT_EQ(tab->currentTitleColour(), Theme::blue());
    EXPECT_EQ(tab->buttonType(), 3);
}

TEST_F(ImageSetterButtons, ToolBarTabTitleSitsOnTheBarsMiddleLikeItsIcons)
{
    auto *tab = new GRVToolBarButton(QRect(0, 0, 110, 40), window.get());
    tab->setColor(Qt::black);
    tab->setTitleStr(QStringLiteral("Albums"));
    show();
    const QImage face = tab->grab().toImage();
    // The scan narrows these to the first and last row with dark ink. Without any ink, bottom
    // stays below top and the ASSERT fails.
    int top = face.height(), bottom = -1;
    for (int y = 0; y < face.height(); ++y)
        for (int x = 0; x < face.width(); ++x)
            if (qGray(face.pixel(x, y)) < 128) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(bottom, top) << "the title is drawn";
    // The bar is 40 high, so its middle is 20. The tolerance of 3 allows for letter shapes that do
    // not fill the line evenly.
    EXPECT_NEAR((top + bottom) / 2.0, 20, 3) << "text from " << top << " to " << bottom;
}

TEST(GRVSelecedDeviceBtnTitle, ShortensByWholeCharacters)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x93\xB1"); // one character, two UTF-16 units
    const QString accented = QString::fromUtf8("e\xCC\x81");      // e + combining acute
    struct Case
    {
        const char *what;
        QString name;
        QString shown;
    };
    // The first character sets the limit: 8 if it is an ideograph, otherwise 16, and dots are
    // added only when something was cut. A Latin a followed by 20 ideographs therefore keeps the a
    // and 15 more. The count goes by visible characters, so 16 emoji stay whole although they take
    // 32 UTF-16 units.
    const Case cases[] = {
        {"20 Latin letters", QString(20, 'a'), QString(16, 'a') + "..."},
        {"16 Latin letters are whole", QString(16, 'b'), QString(16, 'b')},
        {"17 Latin letters", QString(17, 'c'), QString(16, 'c') + "..."},
        {"10 ideographs keep 8 and show the cut", QString(10, QChar(0x4E01)), QString(8, QChar(0x4E01)) + "..."},
        {"8 ideographs are whole", QString(8, QChar(0x9FFE)), QString(8, QChar(0x9FFE))},
        {"U+4E00 counts as an ideograph", QString(9, QChar(0x4E00)), QString(8, QChar(0x4E00)) + "..."},
        {"Latin first keeps 16 of anything", "a" + QString(20, QChar(0x4E01)), "a" + QString(15, QChar(0x4E01)) + "..."},
        {"emoji are never split", emoji.repeated(17), emoji.repeated(16) + "..."},
        {"combined letters stay whole", accented.repeated(17), accented.repeated(16) + "..."},
        {"empty", QString(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(GRVSelecedDeviceBtn::displayTitle(c.name), c.shown);
    }
}

TEST(GRVSelecedDeviceBtnFace, ArrowAndColourPerState)
{
    using Face = GRVSelecedDeviceBtn::Face;
    EXPECT_EQ(GRVSelecedDeviceBtn::faceFor(true, 4), (Face{"arrow-hover", Theme::blue()}));
    EXPECT_EQ(GRVSelecedDeviceBtn::faceFor(true, 1), (Face{"arrow", QColor(Qt::black)}));
    // State 4 gives the blue hover arrow above, but with false as first argument it yields an
    // empty arrow name and black.
    EXPECT_EQ(GRVSelecedDeviceBtn::faceFor(false, 4), (Face{QString(), QColor(Qt::black)}));
}

TEST_F(ImageSetterButtons, DeviceSelectorActsOnlyWhileNotMarkedDisabled)
{
    auto *selector = new GRVSelecedDeviceBtn(QRect(10, 10, 160, 24), "iPhone", window.get());
    selector->setTitleStr("My iPhone");
    QSignalSpy spy(selector, &QAbstractButton::clicked);
    show();
    // A new selector starts out marked disabled, so it sends nothing and shows no arrow until
    // setIsDisable(false) is called.
    EXPECT_TRUE(selector->isDisable());
    click(selector);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(selector->currentFace().arrowName.isEmpty());

    selector->setIsDisable(false);
    pressAndRelease(selector, outside(selector));
    EXPECT_EQ(spy.count(), 0);
    click(selector);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(selector->mouseStatus(), 1836283248); // msup
}

TEST_F(ImageSetterButtons, ImportButtonActsOnThePress)
{
    auto *add = new GRVImportBtn(QRect(10, 10, 84, 60), window.get());
    QSignalSpy spy(add, &QAbstractButton::clicked);
    show();
    QTest::mouseMove(add, QPoint(5, 5));
    EXPECT_EQ(add->buttonType(), 1);
    QTest::mousePress(add, Qt::LeftButton, {}, QPoint(5, 5));
    // The click is sent with the press; the release below must not send a second one.
    EXPECT_EQ(spy.count(), 1);
    QTest::mouseRelease(add, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(add->buttonType(), 2);
}

TEST_F(ImageSetterButtons, AddButtonShowsTheLowerLeftRegion)
{
    // The region is 84 by 60, taken from the lower left corner of the art: its top is 100 - 60 =
    // 40.
    EXPECT_EQ(GRVImportBtn::addButtonSource({200, 100}), QRectF(0, 40, 84, 60));
    QImage art(200, 100, QImage::Format_RGB32);
    art.fill(Qt::red);
    // Only the expected region is green. Scaling the whole picture, or starting at the wrong
    // corner, would bring red into the button.
    for (int y = 40; y < 100; ++y)
        for (int x = 0; x < 84; ++x)
            art.setPixelColor(x, y, Qt::green);
    auto *add = new GRVImportBtn(QRect(0, 0, 84, 60), window.get());
    add->setIsAddBtn(true);
    add->setEnabledImage(QPixmap::fromImage(art));
    const QImage face = add->grab().toImage();
    // Two points near opposite corners show that the region fills the whole button.
    EXPECT_EQ(face.pixelColor(2, 2), QColor(Qt::green));
    EXPECT_EQ(face.pixelColor(82, 58), QColor(Qt::green));
}

TEST_F(ImageSetterButtons, HoverButtonActsOnAnyReleaseAndPausesTheBanner)
{
    QTimer banner;
    // The interval is long enough that the timer does not fire during the test; only whether it is
    // running matters.
    banner.start(100000);
    auto *arrow = new GRVHoverButton(QRect(10, 10, 30, 30), window.get());
    arrow->setTimer(&banner);
    QSignalSpy spy(arrow, &QAbstractButton::clicked);
    show();
    QTest::mouseMove(arrow, QPoint(5, 5));
    // Moving the pointer onto the arrow stops the timer it was given.
    EXPECT_FALSE(banner.isActive());
    pressAndRelease(arrow, outside(arrow));
    // The release outside counts here, unlike with the other buttons in these tests.
    EXPECT_EQ(spy.count(), 1);
    arrow->setEnabled(false);
    click(arrow);
    EXPECT_EQ(spy.count(), 1);
}

} // namespace
