// The main window's widgets, offscreen: window buttons, chooser, ring, no-device view, About
// and update windows.
#include "ShellFakes.h"
#include "ShellTestSupport.h"

#include "GRVAlertOperationViewController.h"
#include "GRVAppDelegate.h"
#include "GRVAppWindowSide.h"
#include "GRVBaseInfo.h"
#include "GRVCheckUpdateBtn.h"
#include "GRVDeviceView.h"
#include "GRVGRVShowAboutWindowController.h"
#include "GRVGeneralButton.h"
#include "GRVIndicatorView.h"
#include "GRVLinkButton.h"
#include "GRVMainWindowDialogs.h"
#include "GRVMainWindow.h"
#include "GRVNoTitleBarWindow.h"
#include "GRVPopoverViewController.h"
#include "GRVSelecedDeviceBtn.h"
#include "GRVSignOutButton.h"
#include "GRVSoftWareInfo.h"
#include "GRVUpdateInfo.h"
#include "GRVUpgradeWindowController.h"
#include "MyHelper.h"
#include "StringTable.h"
#include "TextBreaks.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Drives the main window, its chooser, ring, notices, update and About windows with synthetic
// events and checks what they show and which requests they send. MainWindowWidgetTest puts the
// window over a private notification centre and fakes, so a device arrives by two posts:
// Device_Connected, then ipod_load_complete. OwnDialogsWindowTest rebuilds that window without the
// fake questions so that its real notices appear, and QuitTest reaches the window through the
// application delegate. The window borrows the fakes by pointer, so they have to outlive it.
QString tr(const char *key)
{
    return StringTable::localizedString(QString::fromLatin1(key));
}

// Sets isLoadingCompleted, which decides between the capacity and "Loading..." in a row. The
// separate isLoaded mark is left alone, because the chooser sets that one itself in
// iPodLoadComplete().
std::shared_ptr<GRVBaseInfo> entry(const QString &key, const QString &name, bool selected, bool loaded,
                                   qint64 capacity = 16LL << 30)
{
    auto info = std::make_shared<GRVBaseInfo>();
    info->uniqueKey = key;
    info->deviceName = name;
    info->isSelected = selected;
    info->isLoadingCompleted = loaded;
    info->allDiskCapacity = capacity;
    return info;
}

class WidgetsTest : public ::testing::Test
{
protected:
    // Expected texts come from the same string table as the widgets' own, so the language has to
    // be loaded before a widget is made.
    void SetUp() override { StringTable::loadLanguage(QStringLiteral("en")); }
};

TEST_F(WidgetsTest, WindowButtonsShowNormalHoverAndPressedLooks)
{
    GRVNoTitleBarWindow window;
    window.resize(200, 100);
    window.show();
    // The cast is unchecked: it relies on the window making its buttons as GRVWindowButton.
    auto *close = static_cast<GRVWindowButton *>(window.closeButton());
    const QImage normal = close->grab().toImage();
    EXPECT_EQ(close->look(), GRVWindowButton::Look::Normal);
    // The event is handed straight to the button, so the look can be read at once and does not
    // depend on where the real pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(close, &enter);
    EXPECT_EQ(close->look(), GRVWindowButton::Look::Hover);
    const QImage hover = close->grab().toImage();
    // The pointer still counts as inside, so this also shows that pressed wins over hover.
    close->setDown(true);
    EXPECT_EQ(close->look(), GRVWindowButton::Look::Pressed);
    const QImage pressed = close->grab().toImage();
    // The look value alone would not show that anything is drawn differently, so the three
    // pictures are compared pair by pair.
    EXPECT_NE(normal, hover);
    EXPECT_NE(hover, pressed);
    EXPECT_NE(normal, pressed);
    close->setDown(false);

    int closeRequests = 0;
    QObject::connect(&window, &GRVNoTitleBarWindow::closeRequested, [&] { ++closeRequests; });
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(closeRequests, 1) << "the close button asks; the owner decides";
    // Nothing connected to closeRequested closes the window here, so a hidden window would mean
    // the button had closed it by itself.
    EXPECT_TRUE(window.isVisible());
}

TEST_F(WidgetsTest, ChooserPutsTheShownDeviceOnTopAndDrawsEachRow)
{
    // The fourth device has an empty key and must get no row: three rows and the height for three
    // are expected below.
    const QList<std::shared_ptr<GRVBaseInfo>> devices{entry("1", "first", false, true),
                                                      entry("2", "second", true, true),
                                                      entry("3", "third", false, false), entry("", "no key", false, true)};
    auto classes = [](const QString &key) {
        return key == QLatin1String("1") ? QStringLiteral("iPad") : QStringLiteral("iPhone");
    };
    GRVPopoverViewController chooser(QStringLiteral("2"), devices, classes);
    EXPECT_EQ(chooser.height(), GRVPopoverViewController::heightFor(3));
    // rows() keeps the order of the device list but moves the shown device to the end, giving "1",
    // "3", "2". On screen the order is reversed, so "2" is on top, then "3", then "1".
    const QList<GRVDeviceItem *> rows = chooser.rows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0]->baseInfo()->uniqueKey, QStringLiteral("1"));
    EXPECT_EQ(rows[2]->baseInfo()->uniqueKey, QStringLiteral("2"));
    // From the top: the shown device, then the others from the last.
    EXPECT_LT(rows[2]->y(), rows[1]->y());
    EXPECT_LT(rows[1]->y(), rows[0]->y());
    EXPECT_TRUE(rows[2]->isSelected());
    // Three rows need two separators. Each belongs to the lower row of a pair and sits on its top
    // edge, which is why the top row has none.
    int separators = 0;
    for (GRVDeviceItem *row : rows) {
        for (QWidget *child : row->findChildren<QWidget *>(QStringLiteral("separator"))) {
            ++separators;
            EXPECT_EQ(child->y(), 0) << "on the row's top edge";
        }
    }
    EXPECT_EQ(separators, 2);
    EXPECT_TRUE(rows[2]->findChildren<QWidget *>(QStringLiteral("separator")).isEmpty()) << "the top row has none";

    QStringList clicked;
    QObject::connect(&chooser, &GRVPopoverViewController::itemClicked, [&](const QString &key) { clicked << key; });
    QTest::mouseClick(rows[0], Qt::LeftButton, {}, QPoint(30, 20));
    // Press and release are sent separately because mouseClick() would release at the point it
    // pressed. The release at x = -5 lies left of the row, so the press must not become a click.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(30, 20), QPointF(30, 20), Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(rows[1], &press);
    QMouseEvent outside(QEvent::MouseButtonRelease, QPointF(-5, 80), QPointF(-5, 80), Qt::LeftButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(rows[1], &outside);
    EXPECT_EQ(clicked, QStringList{"1"}) << "a release outside the row sends nothing";

    QStringList ejected;
    QObject::connect(&chooser, &GRVPopoverViewController::backdrive, [&](const QString &key) { ejected << key; });
    // The row in the middle is device "3", and the eject request has to carry that row's key, not
    // the key of the shown device.
    QTest::mouseClick(rows[1]->exitButton(), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(ejected, QStringList{"3"});

    const GRVPopoverViewController empty(QString(), {}, classes);
    // With no rows the chooser still keeps a height of 7 pixels.
    EXPECT_EQ(empty.height(), 7);
    EXPECT_TRUE(empty.rows().isEmpty());
}

TEST_F(WidgetsTest, TheChooserOpensInsideItsWindow)
{
    QWidget window;
    window.setGeometry(200, 150, 900, 600);
    // This anchor's middle is 100 pixels from the window's left edge, so a chooser wider than 200
    // pixels, simply centred under it, would stick out on the left.
    auto *anchor = new QWidget(&window);
    anchor->setGeometry(7, 44, 186, 28);   // the device button, in the window's left column
    window.show();
    // The global positions compared below are only meaningful once the window is on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QList<std::shared_ptr<GRVBaseInfo>> devices{entry("1", "first", true, true), entry("2", "second", false, true)};
    // Made on the heap with the window as its parent, which deletes it. The close() at the end
    // only hides it before the window goes.
    auto *chooser = new GRVPopoverViewController(
        QStringLiteral("1"), devices, [](const QString &) { return QStringLiteral("iPhone"); }, &window);
    ASSERT_GT(chooser->width(), anchor->width()) << "wider than its button";
    chooser->popUnder(anchor);
    const int windowLeft = window.mapToGlobal(QPoint(0, 0)).x();
    EXPECT_GE(chooser->geometry().left(), windowLeft) << "not past the window's left edge";
    // QRect::right() is the last pixel inside the rectangle, so the window's own last pixel is its
    // left edge plus its width minus 1.
    EXPECT_LE(chooser->geometry().right(), windowLeft + window.width() - 1);
    // The chooser overlaps the anchor's lower edge by kAnchorInset, so its top is that much above
    // the anchor's bottom.
    EXPECT_EQ(chooser->geometry().top(),
              anchor->mapToGlobal(QPoint(0, anchor->height())).y() - GRVPopoverViewController::kAnchorInset);
    chooser->close();
}

TEST_F(WidgetsTest, ChooserPictureNameAndCapacityRules)
{
    struct PictureCase
    {
        QString deviceClass;
        QString picture;
    };
    // The last pair shows the fallback: a device whose class is empty gets the iPhone picture.
    for (const PictureCase &c : {PictureCase{"iPad", "device_ipad_img1"}, PictureCase{"iPod", "device_ipod_img1"},
                                 PictureCase{"iPhone", "device_iphone_img1"}, PictureCase{"", "device_iphone_img1"}}) {
        SCOPED_TRACE(c.deviceClass.toStdString());
        EXPECT_EQ(GRVDeviceItem::pictureFor(c.deviceClass), c.picture);
    }
    const QString seventeen(17, QLatin1Char('a'));
    const QString eighteen(18, QLatin1Char('b'));
    const QString twenty(20, QLatin1Char('c'));
    EXPECT_EQ(GRVDeviceItem::displayName(seventeen), seventeen);
    EXPECT_EQ(GRVDeviceItem::displayName(eighteen), eighteen) << "cut only above 18";
    // Twenty characters become the first 18 plus three dots, 21 in all, so a cut name can be
    // longer than the name it replaces.
    EXPECT_EQ(GRVDeviceItem::displayName(twenty), QString(18, QLatin1Char('c')) + QStringLiteral("..."));

    struct CapacityCase
    {
        qint64 bytes;
        bool loaded;
        QString text;
    };
    const qint64 gib = 1LL << 30;
    // Sizes are raised to a step: 14.9 GiB shows as 16GB and 300 GiB as 512GB, while 0 bytes still
    // shows as 8GB. A device that is not loaded shows "Loading..." whatever its size.
    for (const CapacityCase &c : {CapacityCase{qint64(14.9 * gib), true, "Capacity:  16GB"},
                                  CapacityCase{0, true, "Capacity:  8GB"}, CapacityCase{300 * gib, true, "Capacity:  512GB"},
                                  CapacityCase{64 * gib, false, "Loading..."}}) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(GRVDeviceItem::capacityText(*entry("k", "n", false, c.loaded, c.bytes)), c.text);
    }
}

TEST_F(WidgetsTest, ChooserRelaysOutOnANewSelectionAndMarksLoadedRows)
{
    const QList<std::shared_ptr<GRVBaseInfo>> devices{entry("1", "first", false, false), entry("2", "second", true, true)};
    // The class callback is left empty here, so building and rebuilding the rows has to work
    // without one.
    GRVPopoverViewController chooser(QStringLiteral("2"), devices, {});
    // The mark is set on the shared device entry, so it can be read from the list passed in. A key
    // that matches no row changes nothing.
    chooser.iPodLoadComplete(QStringLiteral("1"));
    chooser.iPodLoadComplete(QStringLiteral("unknown"));
    EXPECT_TRUE(devices[0]->isLoaded);
    EXPECT_FALSE(devices[1]->isLoaded);
    chooser.setSelectValue(QStringLiteral("1"));
    EXPECT_EQ(chooser.selectValue(), QStringLiteral("1"));
    // The count is one above the two devices and the height follows the count, not the number of
    // rows.
    EXPECT_EQ(chooser.itemCount(), 3) << "room for one more row";
    EXPECT_EQ(chooser.height(), GRVPopoverViewController::heightFor(3));
    EXPECT_EQ(chooser.rows().size(), 2);
    // No events run between the new selection and this check, so old rows that were only scheduled
    // for deletion and still had their parent would make the count four.
    EXPECT_EQ(chooser.findChildren<GRVDeviceItem *>().size(), 2) << "the old rows are gone";
}

TEST_F(WidgetsTest, CheckUpdateButtonStylesItsTitle)
{
    // The look depends on the title: the translated "check update" text turns blue, any other
    // title keeps the palette's text colour. Both are underlined.
    GRVCheckUpdateBtn check(QRect(0, 0, 120, 20), tr("MainWindow_CheckUpdate"));
    EXPECT_EQ(check.titleColor(), QColor(Qt::blue));
    EXPECT_EQ(check.titleFont().pixelSize(), 11);
    EXPECT_TRUE(check.titleFont().underline());
    GRVCheckUpdateBtn other(QRect(0, 0, 120, 20), QStringLiteral("Something else"));
    EXPECT_EQ(other.titleColor(), other.palette().color(QPalette::WindowText));
    EXPECT_TRUE(other.titleFont().underline());
}

TEST_F(WidgetsTest, RingReplacesItsArcAndDrawsNoneForNoSpace)
{
    GRVDeviceView ring;
    ring.show();
    ring.setArcLayer(GRVDeviceArc::forSpace(1LL << 30, 16LL << 30, 15LL << 30));
    EXPECT_TRUE(ring.isAnimating());
    // The picture of a ring that never got an arc serves as the reference for "only the track".
    const QImage track = [] {
        GRVDeviceView empty;
        return empty.grab().toImage();
    }();
    ring.setArcColor(GRVDeviceArc::lowSpaceColor());
    // The first arc is still drawing in when this one replaces it, so the progress must start
    // again at 0 rather than carry on from where it was.
    ring.setArcLayer(GRVDeviceArc::forSpace(0, 16LL << 30, 16LL << 30));
    EXPECT_EQ(ring.arcProgress(), 0.0) << "the new arc draws in from its start";
    // The long limit is only an upper bound; the wait ends as soon as the animation does.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ring.isAnimating(); }, 60000));
    EXPECT_EQ(ring.arcProgress(), 1.0);
    const QImage full = ring.grab().toImage();
    EXPECT_EQ(full.pixelColor(68, 35), GRVDeviceArc::lowSpaceColor()) << "a full device: almost closed ring";
    // A total of 0 gives no share to draw. Matching the untouched track also shows that the arc of
    // the full device was removed, not left underneath.
    ring.setArcLayer(GRVDeviceArc::forSpace(0, 0, 0));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ring.isAnimating(); }, 60000));
    EXPECT_EQ(ring.grab().toImage(), track) << "total 0: only the track";
}

// A window over recording fakes. Tests steer it by posting to the private centre and read the
// outcome from the controller, the fakes or the widgets themselves.
class MainWindowWidgetTest : public WidgetsTest
{
protected:
    void SetUp() override
    {
        // Every service pointer and the page maker are in place before the window is made, because
        // the services are handed over in its constructor.
        WidgetsTest::SetUp();
        services.center = &center;
        services.devices = &devices;
        services.pages = &factory;
        services.questions = &questions;
        services.desktop = &desktop;
        factory.setPhotoPageMaker([this](const std::shared_ptr<GRVIPod> &, const GRVPhotoLoadResult &,
                                         GRVMainWindowDelegate *) {
            // Only the window's side keeps the page alive; the fixture keeps a weak pointer. A
            // strong one here would hold the page, and with it the page's view, past the end of
            // the window.
            auto page = std::make_shared<FakePage>(QStringLiteral("photo"), &pageLog);
            photoPage = page;
            return page;
        });
        window = std::make_unique<GRVMainWindow>(services);
        window->setAnimated(false);
    }

    // A device plugged in, built and loaded: the window shows its photo page.
    bool arrive(const QString &key)
    {
        auto entry = std::make_shared<GRVBaseInfo>();
        entry->uniqueKey = key;
        entry->deviceName = QStringLiteral("iPhone");
        entry->allDiskCapacity = 16LL << 30;
        // The key is listed as connected before either post goes out, so the fake already agrees
        // with the news when the window handles it. The unplug in the spinner test keeps the same
        // order: key out first, then the post.
        devices.connected.insert(key);
        center.postNotification(QStringLiteral("Device_Connected"), {},
                                {{QStringLiteral("DeviceInfo"), QVariant::fromValue(entry)}});
        center.postNotification(QStringLiteral("ipod_load_complete"), {}, {{QStringLiteral("IPodUniqueKey"), key}});
        // Device mode alone is not enough, as tests go on to use the page. False after ten
        // seconds, so callers assert on the result.
        return QTest::qWaitFor(
            [&] {
                return window->controller().windowMode() == GRVMainWindowController::WindowMode::Device
                    && window->controller().shownPage();
            },
            10000);
    }

    // Pages hold a pointer to this list, so it is declared before the window and is still there
    // when the window takes its pages down.
    QStringList pageLog;
    // Held weakly: the page's view sits in the window, which must not outlive it.
    std::weak_ptr<FakePage> photoPage;
    // Declared before the devices fake, whose initialiser needs the path of this folder.
    QTemporaryDir config;
    NotificationCenter center;
    FakeDevices devices{config.path()};
    FakeQuestions questions;
    FakeDesktop desktop;
    GRVPageFactory factory;
    GRVMainWindow::Services services;
    // Declared last and therefore destroyed first, while the centre, the fakes and the factory it
    // points to still exist.
    std::unique_ptr<GRVMainWindow> window;
};

TEST_F(MainWindowWidgetTest, GuideButtonGrowsLeftFromItsRightEdge)
{
    GRVGeneralButton *guide = window->toGuideBtn();
    // The width is the text's width at size 16 plus 40, rounded up. The right edge stays at 453,
    // so a text 130 pixels wide gives a button 170 wide that starts at 283.
    const int expected = int(std::ceil(MyHelper::calcuTextBounds(tr("Connect_Guide_Btn"), 16).width() + 40));
    EXPECT_EQ(guide->width(), expected);
    EXPECT_EQ(guide->x() + guide->width(), 453);
    EXPECT_EQ(guide->height(), 36);
    QTest::mouseClick(guide, Qt::LeftButton);
    // Stops the test before the index below if the click opened nothing.
    ASSERT_EQ(desktop.opened.size(), 1);
    EXPECT_EQ(desktop.opened[0], QUrl(tr("url_corvo_guide")));
}

TEST_F(MainWindowWidgetTest, WindowAndBarIconButtonsSayWhatTheyDo)
{
    // A null text means the wording itself is not compared; such a button must still have a
    // tooltip that is not a bare "Tip_" key.
    const std::pair<QAbstractButton *, const char *> buttons[] = {
        {window->closeButton(), "Close"},
        {window->minButton(), "Minimize"},
        {window->menuButton(), nullptr},
        {window->findChild<QAbstractButton *>(QStringLiteral("qiuckListBtn")), nullptr},
    };
    for (const auto &[button, text] : buttons) {
        ASSERT_TRUE(button);
        SCOPED_TRACE(button->objectName().toStdString());
        EXPECT_FALSE(button->toolTip().isEmpty());
        EXPECT_FALSE(button->toolTip().startsWith(QStringLiteral("Tip_")));
        if (text) {
            EXPECT_EQ(button->toolTip(), QLatin1String(text));
        }
    }
}

// The Save to pop-up grows with the folder it names (up to its widest); the Quick List box
// beside it moves along and is never covered.
TEST_F(MainWindowWidgetTest, TheQuickListBoxKeepsClearOfAWidePopUp)
{
    // The object names in these lookups must match the window's own spelling letter for letter;
    // otherwise the lookup gives null and the check below fails.
    auto *popUp = window->findChild<QComboBox *>(QStringLiteral("_popUpButton"));
    auto *box = window->findChild<QAbstractButton *>(QStringLiteral("qiuckListBtn"));
    auto *label = window->findChild<QLabel *>(QStringLiteral("quickListLable"));
    auto *action = window->findChild<QWidget *>(QStringLiteral("signBtn"));
    ASSERT_TRUE(popUp && box && label && action);
    for (int width : {50, 100, 180}) {
        SCOPED_TRACE(width);
        window->controller().getPopUpButton()->setWidth(width);
        // Lets queued layout work run before the positions are read.
        QCoreApplication::processEvents();
        // right() is the last pixel inside the pop-up. If that is 199, the box may start at 211 at
        // the earliest, which leaves 11 free pixels between them.
        EXPECT_LE(popUp->geometry().right() + 12, box->geometry().left());
        EXPECT_LT(box->geometry().right(), label->geometry().left());
        EXPECT_GE(box->geometry().left(), 214) << "never closer than the bar's own layout";
        // Measures the words, not the label, since a label's rectangle can be wider or narrower
        // than the text in it.
        EXPECT_LT(label->x() + label->fontMetrics().horizontalAdvance(label->text()), action->x())
            << "the words run under the action button";
    }
}

TEST_F(MainWindowWidgetTest, TheBusySpinnerTurnsWhileTheLibraryIsRead)
{
    // A child of a hidden window never counts as visible, so without this line the later check for
    // a visible spinner could not pass.
    window->show();
    auto *spinner = window->findChild<GRVIndicatorView *>(QStringLiteral("loadingIndicator"));
    ASSERT_TRUE(spinner);
    EXPECT_FALSE(spinner->isVisible());
    auto entry = std::make_shared<GRVBaseInfo>();
    entry->uniqueKey = QStringLiteral("A");
    entry->deviceName = QStringLiteral("iPhone");
    devices.connected.insert(entry->uniqueKey);
    // Only the connection is posted. Without ipod_load_complete the window stays in Loading, which
    // is the state to look at.
    center.postNotification(QStringLiteral("Device_Connected"), {}, {{QStringLiteral("DeviceInfo"), QVariant::fromValue(entry)}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->controller().windowMode() == GRVMainWindowController::WindowMode::Loading; }, 60000));
    EXPECT_TRUE(spinner->isVisible());
    EXPECT_TRUE(spinner->isAnimating());
    devices.connected.remove(entry->uniqueKey);
    // The unplug carries the key as the object of the post, unlike the connection, which carries a
    // device entry under "DeviceInfo".
    center.postNotification(QStringLiteral("Device_DisConnected"), entry->uniqueKey);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->controller().windowMode() == GRVMainWindowController::WindowMode::NoDevice; }, 60000));
    EXPECT_FALSE(spinner->isVisible());
    // Checked apart from visibility, because a hidden spinner could go on turning.
    EXPECT_FALSE(spinner->isAnimating());
}

TEST_F(MainWindowWidgetTest, MenuHoldsTheSevenItemsAndQuit)
{
    // The name given here becomes the title of the menu's first item.
    window->loadToolBarTitle(QStringLiteral("CorvoPhoto"));
    QStringList titles;
    for (QAction *action : window->menu()->actions()) {
        if (!action->isSeparator())
            titles << action->text();
    }
    EXPECT_EQ(titles, (QStringList{"CorvoPhoto", tr("Menu_About"), tr("Menu_Updates"), tr("SendLogWindow_sendLog_Title"),
                                   tr("Menu_HomePage"), tr("Menu_ContactUs"), tr("Menu_Facebook"), tr("Menu_Quit")}));
    QList<GRVMainWindow::MenuCommand> commands;
    QObject::connect(window.get(), &GRVMainWindow::menuCommand, [&](GRVMainWindow::MenuCommand c) { commands << c; });
    // This index counts separators, unlike the titles gathered above: the program's name is 0, a
    // separator 1 and About 2. A change in the menu's order has to be followed here.
    window->menu()->actions().at(2)->trigger();
    EXPECT_EQ(commands, QList<GRVMainWindow::MenuCommand>{GRVMainWindow::MenuCommand::About});
}

// Quick clicks (press and release at once, as a touchpad's tap sends them) on texts and links,
// sent through the window: none of them starts a window move.
TEST_F(MainWindowWidgetTest, QuickClicksLeaveTheWindowWhereItWas)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Clicks go to the native window, so Qt finds the widget under the point and the window's own
    // press handling takes part, as with a real click.
    QWindow *handle = window->windowHandle();
    QSignalSpy moves(window.get(), &GRVNoTitleBarWindow::systemMoveStarted);
    // Taps along a widget's middle line, from its left edge to its right.
    const auto tapAcross = [&](QWidget *target) {
        // The taps are 6 pixels apart, so some land on a link wherever it sits in the line. A
        // target 200 wide gets 33 taps, from x = 2 to x = 194.
        for (int x = 2; x < target->width(); x += 6)
            QTest::mouseClick(handle, Qt::LeftButton, {}, target->mapTo(window.get(), QPoint(x, target->height() / 2)));
    };

    // "click here" of the no-device view.
    auto *noDevice = window->findChild<QLabel *>(QStringLiteral("disConnectTextView"));
    ASSERT_TRUE(noDevice && noDevice->isVisible());
    tapAcross(noDevice);
    // Shows that the link was really hit; without that, the absence of moves would prove nothing.
    EXPECT_FALSE(desktop.opened.isEmpty()) << "a tap on the link opened the support page";
    EXPECT_EQ(moves.count(), 0) << "the no-device link";

    // A link on a page.
    ASSERT_TRUE(arrive(QStringLiteral("A")));
    // The weak pointer can be used here only because arrive() has just succeeded and the window
    // holds the page. The label is a child of the page's view and goes with it.
    auto *link = new QLabel(QStringLiteral("<a href=\"add\">Add</a> pictures"), photoPage.lock()->view());
    link->setGeometry(40, 40, 200, 24);
    link->show();
    int activated = 0;
    QObject::connect(link, &QLabel::linkActivated, [&] { ++activated; });
    tapAcross(link);
    EXPECT_GT(activated, 0);
    EXPECT_EQ(moves.count(), 0) << "a page's link";

    // A sheet's text.
    GRVAlertOperationViewController &sheet = window->dialogs().alertOperation();
    // The wording is unlike any other text in the window, because the loop below finds the sheet's
    // label by its text.
    const QString question = QStringLiteral("A question on a sheet over the window");
    sheet.loadViewController(window.get(), GRVPanelCode::ConfirmationIn);
    sheet.showCleanBeforeStatus(question, QStringLiteral("NO"), QStringLiteral("YES"));
    QLabel *text = nullptr;
    for (QLabel *label : window->findChildren<QLabel *>()) {
        // Hidden labels are passed over, since taps sent through the window would not reach them.
        if (label->isVisible() && label->text() == question)
            text = label;
    }
    ASSERT_TRUE(text);
    tapAcross(text);
    EXPECT_EQ(moves.count(), 0) << "the sheet's text";
}

TEST_F(MainWindowWidgetTest, OnlyADragOnTheBackgroundMovesTheWindow)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_TRUE(arrive(QStringLiteral("A")));
    QWindow *handle = window->windowHandle();
    QSignalSpy moves(window.get(), &GRVNoTitleBarWindow::systemMoveStarted);
    // Four pixels beyond Qt's threshold, so the drag counts whatever distance the platform sets.
    const int far = QApplication::startDragDistance() + 4;
    // Both moves happen with the button held. With a distance of 1 the pointer ends at (1, 2), 3
    // pixels away when both axes are added, well under Qt's usual threshold of 10.
    const auto drag = [&](QPoint from, int distance) {
        QTest::mousePress(handle, Qt::LeftButton, {}, from);
        QTest::mouseMove(handle, from + QPoint(distance, 0));
        QTest::mouseMove(handle, from + QPoint(distance, 2));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, from + QPoint(distance, 2));
    };
    struct Case
    {
        const char *where;
        QPoint from;
        int distance;
        int moves;
    };
    const QPoint leftColumn(30, 560);   // below the navigation buttons
    const QPoint emptyPage(window->rightRootView()->mapTo(window.get(), QPoint(600, 300)));
    // Makes sure the point really lies on the bare left column. If a later layout put a button
    // there, the cases below would test something else.
    ASSERT_EQ(window->childAt(leftColumn)->objectName(), QStringLiteral("leftView"));
    const Case cases[] = {
        {"left column, within the drag distance", leftColumn, 1, 0},
        {"left column, past the drag distance", leftColumn, far, 1},
        {"empty part of the page", emptyPage, far, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.where);
        // The spy adds up over the whole test, so each case starts from zero.
        moves.clear();
        drag(c.from, c.distance);
        EXPECT_EQ(moves.count(), c.moves);
    }
    // A move with no button held after a tap starts nothing.
    moves.clear();
    // The click ends with a release, so the move after it has no button held. A start point
    // remembered from the press would show up here as a move.
    QTest::mouseClick(handle, Qt::LeftButton, {}, leftColumn);
    QTest::mouseMove(handle, leftColumn + QPoint(far, far));
    EXPECT_EQ(moves.count(), 0);
}

TEST_F(MainWindowWidgetTest, TheWindowButtonsShareOneHoverLook)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QWindow *handle = window->windowHandle();
    // Reads all three buttons in the order close, minimise, menu, so one comparison shows whether
    // they change together.
    const auto looks = [&] {
        QList<GRVWindowButton::Look> out;
        for (QAbstractButton *b : {window->closeButton(), window->minButton(), window->menuButton()})
            out << static_cast<GRVWindowButton *>(b)->look();
        return out;
    };
    using Look = GRVWindowButton::Look;
    // Puts the pointer in a known place away from the buttons first, so the starting looks do not
    // depend on where it was before.
    QTest::mouseMove(handle, QPoint(400, 300));
    EXPECT_EQ(looks(), (QList<Look>{Look::Normal, Look::Normal, Look::Normal}));
    QTest::mouseMove(handle, window->closeButton()->mapTo(window.get(), QPoint(7, 7)));
    EXPECT_EQ(looks(), (QList<Look>{Look::Hover, Look::Hover, Look::Hover})) << "over the close button";
    QTest::mouseMove(handle, window->minButton()->mapTo(window.get(), QPoint(7, 7)));
    EXPECT_EQ(looks(), (QList<Look>{Look::Hover, Look::Hover, Look::Hover})) << "over the minimise button";
    // Leaving the group has to reset all three, not just the button the pointer was on last.
    QTest::mouseMove(handle, QPoint(400, 300));
    EXPECT_EQ(looks(), (QList<Look>{Look::Normal, Look::Normal, Look::Normal}));
}

TEST_F(MainWindowWidgetTest, QuitAsksAsClosingDoesWhileWorkRuns)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Qt matches a window's shortcuts only while that window is active, so Ctrl+Q would be lost
    // without this step and the wait after it.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QAction *quit = window->findChild<QAction *>(QStringLiteral("quitMenuItem"));
    ASSERT_TRUE(quit);
    EXPECT_TRUE(window->menu()->actions().contains(quit));
    EXPECT_EQ(quit->text(), tr("Menu_Quit"));
    EXPECT_EQ(quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));

    // Running work is what makes closing ask. The fake then answers with closeAnswer and notes the
    // text in asked.
    window->controller().setToMacPageState(GRVPageState::Running);
    questions.closeAnswer = false;
    QTest::keyClick(window->windowHandle(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(questions.asked, QStringList{tr("Confirm_Window_CancelSoft")});
    EXPECT_TRUE(window->isVisible()) << "answered NO";

    // The menu's titles are set again at start: still one Quit item, still on the keys.
    window->loadToolBarTitle(QStringLiteral("CorvoPhoto"));
    // A second item with the same keys would make the shortcut ambiguous, and Qt would then
    // trigger neither of them.
    ASSERT_EQ(window->findChildren<QAction *>(QStringLiteral("quitMenuItem")).size(), 1);
    questions.closeAnswer = true;
    QTest::keyClick(window->windowHandle(), Qt::Key_Q, Qt::ControlModifier);
    // One question for each press of the keys: the first answered NO, the second YES.
    EXPECT_EQ(questions.asked.size(), 2);
    EXPECT_FALSE(window->isVisible());
}

// The window with its own dialogs, not the recording ones.
class OwnDialogsWindowTest : public MainWindowWidgetTest
{
protected:
    void SetUp() override
    {
        MainWindowWidgetTest::SetUp();
        // The first window goes before its replacement is made, so that two windows never listen
        // to the same centre.
        window.reset();
        // Without a questions service the window falls back on its own dialogs, which are what
        // these tests look at.
        services.questions = nullptr;
        window = std::make_unique<GRVMainWindow>(services);
        window->setAnimated(false);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // Posts as the pool does; a modal window that held the post is closed after a while, and
    // said.
    void post(const QString &name, const QString &key)
    {
        bool modal = false;
        QTimer guard;
        guard.setSingleShot(true);
        // A modal dialog opened by the post would run its own event loop and keep
        // postNotification() from returning. The timer fires inside that loop and closes the
        // dialog, so the test fails with a message instead of hanging.
        QObject::connect(&guard, &QTimer::timeout, [&] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                modal = true;
                w->close();
            }
        });
        // If the post returns at once, the timer is destroyed at the end of this method, long
        // before its 3 seconds are over.
        guard.start(3000);
        center.postNotification(name, key);
        QCoreApplication::processEvents();
        EXPECT_FALSE(modal) << "a modal window held the window's reports and keys";
    }
    // Whether a shown label of the window says the text.
    bool says(const QString &text) const
    {
        for (const QLabel *label : window->findChildren<QLabel *>()) {
            // The text shown may contain added break marks and has its markup characters escaped.
            // So the marks are taken out of the label's text and the wanted text is escaped before
            // the two are compared.
            if (label->isVisible() && TextBreaks::withoutBreaks(label->text()).contains(text.toHtmlEscaped()))
                return true;
        }
        return false;
    }
};

// The "stopped answering" notice is one of the window's own notices: it waits for nobody, goes
// when the device answers again, and Quit works over it.
TEST_F(OwnDialogsWindowTest, TheStoppedAnsweringNoticeGoesWhenTheDeviceAnswersAndQuitWorksOverIt)
{
    ASSERT_TRUE(arrive(QStringLiteral("A")));
    // The notice names the device, and "iPhone" is the name arrive() gives it.
    const QString told = tr("Device_Stopped_Answering_Text").arg(QStringLiteral("iPhone"));
    post(QStringLiteral("Device_Stopped_Answering"), QStringLiteral("A"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return says(told); }, 10000)) << "the notice is in the window";

    post(QStringLiteral("Device_Answers_Again"), QStringLiteral("A"));
    // The text is looked for only in visible labels, so a notice that is hidden counts as gone
    // even if its label still exists.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !says(told); }, 10000)) << "the notice goes with its reason";

    // Brings the notice back, because Quit has to be tried while it is up. No page is marked as
    // running, so nothing needs confirming.
    post(QStringLiteral("Device_Stopped_Answering"), QStringLiteral("A"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return says(told); }, 10000));
    QTest::keyClick(window->windowHandle(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 10000)) << "Ctrl+Q quits over the notice";
}

// The "stopped answering" notice only informs: the page's buttons beside it and the device button
// still take clicks, a field of the page keeps the focus it is clicked into, and the notice stays
// until its reason goes or OK.
TEST_F(OwnDialogsWindowTest, TheStoppedAnsweringNoticeLeavesTheRestOfTheWindowUsable)
{
    ASSERT_TRUE(arrive(QStringLiteral("A")));
    QWidget *pageView = photoPage.lock()->view();
    // Stands in for a page's own button. It belongs to the page's view, so a notice laid over the
    // whole window would cover it.
    auto *back = new QPushButton(QStringLiteral("Back"), pageView);
    back->setGeometry(10, pageView->height() - 40, 80, 30);
    back->show();
    auto *field = new QLineEdit(pageView);
    field->setGeometry(100, pageView->height() - 40, 120, 30);
    field->show();
    QSignalSpy backClicked(back, &QPushButton::clicked);

    const QString told = tr("Device_Stopped_Answering_Text").arg(QStringLiteral("iPhone"));
    post(QStringLiteral("Device_Stopped_Answering"), QStringLiteral("A"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return says(told); }, 10000));
    // The notice slides into place. Looking for what lies under a point during the slide would
    // give answers that depend on timing, so the test waits for its full length and a little more.
    QTest::qWait(GRVAlertOperationViewController::SlideMs + 100);

    QWindow *handle = window->windowHandle();
    const auto at = [&](QWidget *w) { return w->mapTo(window.get(), w->rect().center()); };
    // childAt() gives the innermost widget, so a label or icon inside the wanted widget counts as
    // a hit too. A point with no child gives null, which counts as a miss.
    const auto hits = [&](QWidget *w) {
        QWidget *hit = window->childAt(at(w));
        return hit == w || w->isAncestorOf(hit);
    };
    EXPECT_TRUE(hits(back)) << "the page's button lies under the notice's view";
    EXPECT_TRUE(hits(window->deviceBtn())) << "the device button lies under the notice's view";
    QTest::mouseClick(handle, Qt::LeftButton, {}, at(back));
    EXPECT_EQ(backClicked.count(), 1);
    QTest::mouseClick(handle, Qt::LeftButton, {}, at(field));
    // Anything that would pull the focus back to the notice gets its chance to run before the
    // focus is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(field->hasFocus()) << "the focus was taken back to the notice";
    QTest::keyClicks(field, QStringLiteral("ok"));
    EXPECT_EQ(field->text(), QStringLiteral("ok"));
    EXPECT_TRUE(says(told)) << "the notice stays until its reason goes";

    // Another page shown meanwhile (the side bar is usable too): the notice stays above it.
    QWidget *ok = window->dialogs().warning().view()->findChild<QWidget *>(QStringLiteral("okBtn"));
    ASSERT_TRUE(ok);
    // Shows one page and then another. Each newly shown page could be stacked above the notice, so
    // OK is tested for being on top after each of them.
    for (const auto show : {&GRVMainWindowController::signFourBtn, &GRVMainWindowController::signOneBtn}) {
        ASSERT_TRUE((window->controller().*show)());
        QCoreApplication::processEvents();
        EXPECT_TRUE(hits(ok)) << "a page shown later lies over the notice";
    }

    // OK still takes it away.
    QTest::mouseClick(handle, Qt::LeftButton, {}, at(ok));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !says(told); }, 10000));
}

// The quit question while work runs: Return answers NO; the question goes by itself, answered
// NO, when the work it warned about ends while it is up.
TEST_F(OwnDialogsWindowTest, TheQuitQuestionKeepsTheWindowOnReturnAndGoesWhenTheWorkEnds)
{
    ASSERT_TRUE(arrive(QStringLiteral("A")));
    GRVMainWindowController &c = window->controller();
    QWindow *handle = window->windowHandle();
    // The clean page's running state makes closeWindow() ask before it lets the window go.
    c.setCleanPageState(GRVPageState::Running);
    // closeWindow() does not return until the question is answered, so the key press has to be
    // scheduled before the call. It arrives through the question's own event loop.
    QTimer::singleShot(500, window.get(), [handle] { QTest::keyClick(handle, Qt::Key_Return); });
    EXPECT_FALSE(c.closeWindow()) << "Return quit while work ran";
    EXPECT_TRUE(window->isVisible());

    // Nobody answers this time: half a second into the question the work it warned about ends, and
    // that alone has to close it.
    QTimer::singleShot(500, window.get(), [&c] { c.setCleanPageState(GRVPageState::Finished); });
    // A guard: a question that stays is answered by Esc, and said.
    bool stayed = false;
    QTimer guard;
    guard.setSingleShot(true);
    // Both ways out give false, the question going by itself and the answer by Esc. The flag is
    // what tells them apart.
    QObject::connect(&guard, &QTimer::timeout, [&] {
        stayed = true;
        QTest::keyClick(handle, Qt::Key_Escape);
    });
    guard.start(10000);
    EXPECT_FALSE(c.closeWindow());
    guard.stop();
    EXPECT_FALSE(stayed) << "the question stayed after the clean it warned about ended";
    EXPECT_TRUE(window->isVisible());
}

TEST_F(MainWindowWidgetTest, TheChooserGrowsOutOfTheDeviceButtonsLowerEdge)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_TRUE(arrive(QStringLiteral("A")));
    // Clicks through the native window at the button's middle, as a user would, rather than
    // calling the chooser directly.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      window->deviceBtn()->mapTo(window.get(), window->deviceBtn()->rect().center()));
    // The chooser pointer can still be null before the click is handled, so it is tested before
    // its visibility.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->chooser() && window->chooser()->isVisible(); }, 60000));
    const QWidget *button = window->deviceBtn();
    const QPoint lowerEdge = button->mapToGlobal(QPoint(0, button->height()));
    EXPECT_EQ(window->chooser()->y(), lowerEdge.y() - 6) << "over the button's last 6 pixels";
    // Centred under the button as far as the window's left edge allows: the button sits in the
    // window's narrow left column, the chooser is wider.
    const int centred = button->mapToGlobal(QPoint(button->width() / 2, 0)).x() - window->chooser()->width() / 2;
    const int windowLeft = window->mapToGlobal(QPoint(0, 0)).x();
    // With the button's middle 100 pixels into the window and a chooser 240 wide, the centred
    // place would be 20 pixels left of the window, and the window's edge is used instead.
    EXPECT_EQ(window->chooser()->x(), std::max(centred, windowLeft));
}

// Quitting without the window's close (the application is told to quit) stops the window's
// running work before the temporary folder goes, once.
class QuitTest : public shelltest::ShellHome
{
};

TEST_F(QuitTest, TheWindowsRunningWorkIsAStopHookOfQuitting)
{
    // These objects come before the delegate and the window side, which borrow them by pointer, so
    // they are destroyed after them.
    NotificationCenter center;
    FakeDevices devices{dir.path()};
    FakeQuestions questions;
    FakeDesktop desktop;
    GRVPageFactory factory;
    QStringList pageLog;
    std::weak_ptr<FakePage> photoPage;   // weakly: its view sits in the window
    factory.setPhotoPageMaker([&](const std::shared_ptr<GRVIPod> &, const GRVPhotoLoadResult &, GRVMainWindowDelegate *) {
        auto page = std::make_shared<FakePage>(QStringLiteral("photo"), &pageLog);
        photoPage = page;
        return page;
    });
    GRVAppDelegate::Environment environment;
    environment.desktop = &desktop;
    environment.services.log = log.get();
    environment.services.software = software.get();
    environment.services.defaults = defaults.get();
    environment.services.tempFolder = temp;
    GRVAppDelegate delegate(environment);
    GRVMainWindow::Services windowServices;
    windowServices.center = &center;
    windowServices.devices = &devices;
    windowServices.pages = &factory;
    windowServices.questions = &questions;
    windowServices.desktop = &desktop;
    GRVAppWindowSide windows(delegate, windowServices);
    // The window side is attached before the launch call, and the main window is expected to exist
    // once that call has succeeded.
    windows.attach();
    ASSERT_TRUE(delegate.applicationDidFinishLaunching());
    ASSERT_TRUE(windows.mainWindow());
    windows.mainWindow()->setAnimated(false);

    auto entry = std::make_shared<GRVBaseInfo>();
    entry->uniqueKey = QStringLiteral("A");
    entry->deviceName = QStringLiteral("iPhone");
    devices.connected.insert(entry->uniqueKey);
    center.postNotification(QStringLiteral("Device_Connected"), {}, {{QStringLiteral("DeviceInfo"), QVariant::fromValue(entry)}});
    center.postNotification(QStringLiteral("ipod_load_complete"), {}, {{QStringLiteral("IPodUniqueKey"), entry->uniqueKey}});
    // The weak pointer becomes usable when the factory has made the page and the window has taken
    // it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !photoPage.expired(); }, 60000));
    windows.mainWindow()->controller().setToMacPageState(GRVPageState::Running);
    // Drops whatever the page noted while it was being shown, so that only the calls made on
    // quitting are compared.
    pageLog.clear();

    // What the application sends on its way out.
    ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
    // The order matters: the page is told to stop first and waited for after that. Each call
    // appears once, so the work is not stopped twice.
    EXPECT_EQ(pageLog, (QStringList{"photo.teardown", "photo.waitUntilSafe"}));
    EXPECT_FALSE(QFileInfo::exists(temp));

    // A window that has gone leaves no hook behind.
    delete windows.mainWindow();
    // Cleared after the deletion, since taking the window down may itself call the page.
    pageLog.clear();
    delegate.applicationWillTerminate();
    EXPECT_TRUE(pageLog.isEmpty());
}

TEST_F(MainWindowWidgetTest, TheNoDeviceViewNumbersEachStepOnceAndCentresItsLink)
{
    // The step badges carry the numbers; no other text of the view starts with one.
    QStringList numbered;
    auto *view = window->findChild<QWidget *>(QStringLiteral("disConntectView"));
    ASSERT_TRUE(view);
    for (QLabel *label : view->findChildren<QLabel *>()) {
        // The word boundary keeps larger numbers out: "2" and "2. Tap" match, while "16GB" does
        // not because another digit follows the 1.
        if (label->text().contains(QRegularExpression(QStringLiteral("^\\s*[1-3]\\b"))))
            numbered << label->text();
    }
    EXPECT_EQ(numbered, (QStringList{"1", "2", "3"}));
    auto *link = window->findChild<QLabel *>(QStringLiteral("disConnectTextView"));
    ASSERT_TRUE(link);
    // Tests the one bit, because the alignment also carries a vertical part.
    EXPECT_TRUE(link->alignment() & Qt::AlignHCenter);
    EXPECT_TRUE(link->text().contains(QStringLiteral("line-height:5px"))) << link->text().toStdString();
    // Wrapped onto two lines, the text still shows whole ("click here" was cut in half).
    EXPECT_LE(link->heightForWidth(link->width()), link->height());
}

TEST_F(MainWindowWidgetTest, CloseGoesThroughTheController)
{
    window->show();
    window->controller().setToMacPageState(GRVPageState::Running);
    questions.closeAnswer = false;
    // Closes the window the way the system does, without its button. The question must come on
    // this path too, and NO must keep the window open.
    window->close();
    EXPECT_TRUE(window->isVisible()) << "answered NO";
    EXPECT_EQ(questions.asked.size(), 1);
    questions.closeAnswer = true;
    // The second path, the window's own button, this time with YES; the work is still marked as
    // running.
    window->closeButton()->click();
    EXPECT_FALSE(window->isVisible());
}

// --- update and About windows ---------------------------------------------------------------

std::shared_ptr<GRVUpdateInfo> releaseWithNotes(const QList<std::pair<QString, QString>> &languagesAndUrls)
{
    auto info = std::make_shared<GRVUpdateInfo>();
    info->setVersion(QStringLiteral("2.0"));
    info->setBuildDate(QStringLiteral("20270101"));
    QList<GRVUpdateLogDetail> notes;
    // Keeps the given order of languages, which the tests rely on when no language matches and the
    // first notes are taken.
    for (const auto &[language, url] : languagesAndUrls) {
        GRVUpdateLogDetail detail;
        detail.setLanguage(language);
        detail.setUpdateUrl(url);
        // The second line holds markup characters, so a test can see whether notes are shown
        // literally.
        detail.setUpdateLogs({QStringLiteral("notes in ") + language, QStringLiteral("<b>not markup</b>")});
        notes << detail;
    }
    info->setUpdateLogArray(notes);
    return info;
}

TEST_F(WidgetsTest, UpdateWindowShowsEachOutcome)
{
    FakeDesktop desktop;
    struct Case
    {
        int status;
        QString text;
        bool buttons;
    };
    // Status 0 means up to date, and -3 has a text of its own. The values -1, -2 and 2 share one
    // failure text, and none of these shows the buttons.
    for (const Case &c : {Case{0, tr("update_alreadyToDate"), false}, Case{-1, tr("cantuploadVersion"), false},
                          Case{-2, tr("cantuploadVersion"), false}, Case{2, tr("cantuploadVersion"), false},
                          Case{-3, QStringLiteral("No update address is configured."), false}}) {
        SCOPED_TRACE(c.status);
        GRVUpgradeWindowController window(desktop);
        // Until a status is reported the window shows the waiting text and no buttons.
        EXPECT_EQ(window.shownText(), tr("update_waiting"));
        EXPECT_FALSE(window.buttonsShown());
        window.updaterStatus(c.status, nullptr);
        EXPECT_EQ(window.shownText(), c.text);
        EXPECT_EQ(window.buttonsShown(), c.buttons);
    }
    GRVUpgradeWindowController window(desktop);
    // French comes first in the list, so taking the first notes instead of those for the loaded
    // English would fail the checks below.
    window.updaterStatus(1, releaseWithNotes({{"fr", "https://example.com/fr"}, {"en", "https://example.com/en"}}));
    EXPECT_TRUE(window.buttonsShown());
    const QString text = window.shownText();
    // Version and build date are joined by a dot: "2.0" and "20270101" give "2.0.20270101".
    EXPECT_TRUE(text.startsWith(tr("AboutWindow_id_1") + QStringLiteral(" 2.0.20270101"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("notes in en")));
    EXPECT_FALSE(text.contains(QStringLiteral("notes in fr")));
    EXPECT_TRUE(text.contains(QStringLiteral("<b>not markup</b>"))) << "notes are plain text";
    EXPECT_EQ(window.upGradeTitle(), GRVUpgradeWindowController::versionLine());
    EXPECT_TRUE(window.upGradeTitle().startsWith(QStringLiteral("Version ")));
}

TEST_F(WidgetsTest, UpdateWindowButtonsFollowEachOther)
{
    FakeDesktop desktop;
    GRVUpgradeWindowController window(desktop);
    // A button's width is its title's width at size 12 plus 30, rounded up.
    auto width = [](const char *key) { return int(std::ceil(MyHelper::calcuTextBounds(tr(key), 12).width() + 30)); };
    EXPECT_EQ(window.settingBtn()->x(), 106);
    EXPECT_EQ(window.settingBtn()->width(), width("update_skip_id"));
    // Each button is placed from the end of the one before it. With widths of 80 and 120 for the
    // first two, the second starts at 106 + 80 + 12 = 198 and the third at 198 + 120 + 15 = 333.
    EXPECT_EQ(window.settingBtn1()->x(), int(std::ceil(106 + width("update_skip_id") + 12)));
    EXPECT_EQ(window.installBtn()->x(), int(std::ceil(window.settingBtn1()->x() + width("update_remind_id") + 15)));
    EXPECT_EQ(window.installBtn()->height(), 22);
}

TEST_F(WidgetsTest, UpdateInstallOpensTheNotesAddressOrOurOwn)
{
    struct Case
    {
        const char *name;
        QList<std::pair<QString, QString>> notes;
        QUrl expected;
    };
    // The address of the notes in the loaded language comes first, then that of the first notes.
    // The program's own download page is used when there are no notes or when the address is not
    // https.
    const Case cases[] = {
        {"preferred", {{"de", "https://example.com/de"}, {"en", "https://example.com/en"}}, QUrl("https://example.com/en")},
        {"firstWhenNoneMatches", {{"fr", "https://example.com/fr"}, {"de", "https://example.com/de"}}, QUrl("https://example.com/fr")},
        {"noNotes", {}, QUrl(tr("url_pc_download"))},
        {"notHttps", {{"en", "javascript:alert(1)"}}, QUrl(tr("url_pc_download"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeDesktop desktop;
        // Given the release at construction, the window shows its buttons without a call to
        // updaterStatus().
        GRVUpgradeWindowController window(desktop, releaseWithNotes(c.notes));
        EXPECT_TRUE(window.buttonsShown()) << "made from a description";
        window.updateNow();
        // Exactly one address may be opened; this also guards the index on the next line.
        ASSERT_EQ(desktop.opened.size(), 1);
        EXPECT_EQ(desktop.opened[0], c.expected);
    }
}

TEST_F(WidgetsTest, AboutWindowTextsAndLinks)
{
    FakeDesktop desktop;
    GRVGRVShowAboutWindowController about(desktop);
    EXPECT_EQ(about.versionTitle(), GRVUpgradeWindowController::versionLine());
    EXPECT_EQ(about.whatIsCorvoPhotoStr()->text(), tr("AboutWindow_Description"));
    EXPECT_EQ(about.faceBookTitle()->text(), tr("AboutWindow_LikeUs"));
    EXPECT_EQ(about.askForHelpStr()->text(), tr("AboutWindow_Help"));
    about.whatIsCorvoPhotoStr()->click();
    about.faceBookTitle()->click();
    about.askForHelpStr()->click();
    // The fake records addresses in the order of the clicks, so this also checks that each link
    // leads to its own page.
    EXPECT_EQ(desktop.opened, (QList<QUrl>{QUrl(tr("url_corvo_home")), QUrl(tr("url_facebook")), QUrl(tr("ContactUs_url"))}));
}

TEST_F(WidgetsTest, AboutAndUpdateWindowsAreTitledWithTheProductAndKeepTheirSize)
{
    FakeDesktop desktop;
    GRVGRVShowAboutWindowController about(desktop);
    GRVUpgradeWindowController update(desktop);
    for (QDialog *window : std::initializer_list<QDialog *>{&about, &update}) {
        SCOPED_TRACE(window->objectName().toStdString());
        window->show();
        // The native window behind windowHandle() is made when the dialog is shown, so the checks
        // on it have to come after this.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        EXPECT_EQ(window->windowTitle(), QStringLiteral("CorvoPhoto"));
        EXPECT_EQ(window->windowHandle()->title(), QStringLiteral("CorvoPhoto"));
        // Equal smallest and largest sizes on the native window are what keep the user from
        // resizing it.
        EXPECT_EQ(window->windowHandle()->minimumSize(), window->windowHandle()->maximumSize());
        EXPECT_FALSE(window->isSizeGripEnabled());
        window->close();
    }
}

} // namespace
