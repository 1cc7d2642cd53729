/*
 * Draws the main window and turns clicks into calls on GRVMainWindowController, which holds the
 * state. The constructor builds two full-size views, one for a connected device and one for none,
 * then creates the controller and connects its signals to the render methods. From there a click
 * calls the controller, the controller emits a signal, and a render method copies its model
 * (labels, pop-up, toggle, action button, ring, page) into the widgets. Closing takes the same
 * route: the controller has to accept before the window lets itself close.
 */
#include "GRVMainWindow.h"

#include "GRVAlertOperationViewController.h"
#include "GRVBaseInfo.h"
#include "GRVBottomUpFrame.h"
#include "GRVDeviceView.h"
#include "GRVSystemDesktop.h"
#include "GRVGeneralButton.h"
#include "GRVIndicatorView.h"
#include "GRVMainWindowDialogs.h"
#include "GRVPageFactory.h"
#include "GRVPopoverViewController.h"
#include "GRVSelecedDeviceBtn.h"
#include "GRVSelectedAllBtn.h"
#include "GRVSignOutButton.h"
#include "GRVWhiteView.h"
#include "ImageStore.h"
#include "MyHelper.h"
#include "NotificationCenter.h"
#include "StringTable.h"
#include "Theme.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPropertyAnimation>
#include <QScreen>

#include <cmath>

namespace {

constexpr int kLeftWidth = 144;
// The left column, the one-pixel line at x = 144 and this width together fill the window.
constexpr int kRightWidth = GRVMainWindow::kWidth - kLeftWidth - 1;
constexpr int kBarHeight = 84;
// Pages end where the bottom bar begins, so the two do not overlap.
constexpr int kPageHeight = GRVMainWindow::kHeight - kBarHeight;
constexpr int kQuickListX = 214;   // the Quick List box, beside a pop-up of its usual width

QString localized(const char *key)
{
    return StringTable::localizedString(QString::fromLatin1(key));
}

QLabel *makeLabel(QWidget *parent, const char *name, const QFont &font, const QColor &colour,
                  Qt::Alignment alignment = Qt::AlignCenter)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(font);
    label->setAlignment(alignment);
    Theme::setTextColour(label, colour);
    return label;
}

} // namespace

GRVMainWindow::GRVMainWindow(QWidget *parent)
    : GRVMainWindow(Services(), parent)
{
}

// Any service may be null. The fallbacks are the default notification center, the device pool,
// this window's own dialogs, the system desktop and the shared page factory, so a test can replace
// them one at a time.
GRVMainWindow::GRVMainWindow(const Services &services, QWidget *parent)
    : GRVNoTitleBarWindow(parent)
{
    setObjectName(QStringLiteral("GRVMainWindow"));
    setWindowTitle(QStringLiteral("CorvoPhoto"));
    setFixedSize(kWidth, kHeight);

    m_windowRootView = new GRVWhiteView(QRect(0, 0, kWidth, kHeight), this);
    m_windowRootView->setObjectName(QStringLiteral("windowRootView"));
    m_windowRootView->setBackgroundColor(QColor(Qt::transparent));
    buildDeviceView();
    buildNoDeviceView();

    // Comes after buildDeviceView, which sets m_rightRootView, and before the controller, which is
    // given these dialogs when no other object for questions was passed in.
    m_dialogs = std::make_unique<GRVMainWindowDialogs>(this, m_rightRootView);
    if (!services.desktop)
        m_systemDesktop = std::make_unique<GRVSystemDesktop>();
    // The pool's side lives for the process: a photo-library load may still run on a worker
    // when the window goes.
    static GRVShellPoolDevices poolDevices;
    GRVShellDevices *devices = services.devices ? services.devices : &poolDevices;
    m_controller = new GRVMainWindowController(services.center ? *services.center : NotificationCenter::defaultCenter(),
                                               *devices, services.questions ? *services.questions : *m_dialogs,
                                               services.desktop ? *services.desktop : *m_systemDesktop,
                                               services.pages ? *services.pages : GRVPageFactory::shared(), this);
    m_controller->setObjectName(QStringLiteral("GRVMainWindowController"));

    // The window buttons stay above both views.
    windowButtons()->setParent(this);
    windowButtons()->move(12, 12);
    windowButtons()->raise();
    connect(this, &GRVNoTitleBarWindow::closeRequested, m_controller, [this] { m_controller->closeWindow(); });
    // The controller's consent comes back as a signal. m_closing has to be set before close(),
    // because closeEvent runs inside that call and would otherwise refuse and ask the controller
    // again.
    connect(m_controller, &GRVMainWindowController::closeAccepted, this, [this] {
        m_closing = true;
        close();
    });
    connect(m_controller, &GRVMainWindowController::changed, this, &GRVMainWindow::renderAll);
    connect(m_controller, &GRVMainWindowController::windowModeChanged, this, [this] { renderWindowMode(m_animated); });
    connect(m_controller, &GRVMainWindowController::shownPageChanged, this, &GRVMainWindow::renderShownPage);
    connect(m_controller, &GRVMainWindowController::ringChanged, this, &GRVMainWindow::renderRing);
    connect(m_controller, &GRVMainWindowController::chooserShownChanged, this, &GRVMainWindow::renderChooser);
    connect(m_controller->signBtn(), &GRVBarButton::raised, this, [this] { m_signBtn->raise(); m_signBtn->update(); });
    loadToolBarTitle(localized("Window_Title_Pro"));

    // Without a screen the pointer is null and the window stays where it is. Subtracting the
    // window's own centre from the screen's gives the top-left corner that centres it.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Runs after the connections above, so signals it emits reach the widgets. The explicit
    // renders after it cover a start that emits none, and pass false so that the window appears
    // without a fade.
    m_controller->awakeFromNib();
    renderWindowMode(false);
    renderAll();
}

GRVMainWindow::~GRVMainWindow()
{
    // The pop-up's destroyed signal is connected to the controller, so it has to go while the
    // controller still exists. With no pop-up open this deletes null, which does nothing.
    delete m_chooser.data();
    // The controller's pages own their views, which sit in this window's widgets: the
    // controller goes first.
    delete m_controller;
    // renderAll tests this pointer, so a late call finds null instead of a deleted controller.
    m_controller = nullptr;
}

GRVPopoverViewController *GRVMainWindow::chooser() const
{
    return qobject_cast<GRVPopoverViewController *>(m_chooser.data());
}

void GRVMainWindow::loadToolBarTitle(const QString &productTitle)
{
    QMenu *items = menu();
    // The whole menu is rebuilt on each call, so the method can be called again with another
    // title.
    items->clear();
    QAction *title = items->addAction(productTitle);
    title->setObjectName(QStringLiteral("titleName"));
    title->setEnabled(false);
    items->addSeparator();
    const std::pair<const char *, MenuCommand> commands[] = {
        {"Menu_About", MenuCommand::About},       {"Menu_Updates", MenuCommand::CheckUpdates},
        {"SendLogWindow_sendLog_Title", MenuCommand::SendLog}, {"Menu_HomePage", MenuCommand::HomePage},
        {"Menu_ContactUs", MenuCommand::ContactUs}, {"Menu_Facebook", MenuCommand::Facebook}};
    for (const auto &[key, command] : commands) {
        QAction *action = items->addAction(localized(key));
        action->setObjectName(QString::fromLatin1(key));
        // The command is captured through an initialiser because C++17 does not let a lambda
        // capture a structured binding directly.
        connect(action, &QAction::triggered, this, [this, command = command] { Q_EMIT menuCommand(command); });
    }
    // Quit asks as the close button does while work runs. The window holds the action too, so
    // its shortcut works with the menu closed.
    items->addSeparator();
    // QMenu::clear deletes only actions that no other widget holds. This one was also added to the
    // window, so it survives the clear above and is deleted here; otherwise a second call would
    // leave two actions on Ctrl+Q, which Qt treats as ambiguous and triggers neither.
    delete m_quitAction.data();
    m_quitAction = items->addAction(localized("Menu_Quit"));
    m_quitAction->setObjectName(QStringLiteral("quitMenuItem"));
    m_quitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    m_quitAction->setShortcutContext(Qt::WindowShortcut);
    addAction(m_quitAction);
    connect(m_quitAction, &QAction::triggered, this, [this] { m_controller->closeWindow(); });
    menuButton()->setToolTip(localized("Menu_Button_Tip"));
}

// --- building ----------------------------------------------------------------------------------

void GRVMainWindow::buildNoDeviceView()
{
    m_disConntectView = new GRVWhiteView(QRect(0, 0, kWidth, kHeight), m_windowRootView);
    m_disConntectView->setObjectName(QStringLiteral("disConntectView"));
    m_disConntectView->setBackgroundColor(QColor(Qt::transparent));
    const QColor grey = Theme::rgb(102, 102, 102);
    QLabel *title = makeLabel(m_disConntectView, "titleTextField", Theme::helveticaNeue(28, Theme::Weight::Light),
                              Theme::rgb(51, 51, 51));
    title->setText(localized("Connect_View_id1_Pro"));
    title->setGeometry(0, 92, kWidth, 40);
    QLabel *subTitle = makeLabel(m_disConntectView, "subTitle", Theme::helveticaNeue(18, Theme::Weight::Light), grey);
    subTitle->setText(localized("Connect_View_id2"));
    subTitle->setGeometry(0, 140, kWidth, 28);

    const char *stepTitles[] = {"Connect_View_id3", "Connect_View_id4", "Connect_View_id5"};
    const char *stepTexts[] = {"Connect_View_id3_1", "Connect_View_id4_1", "Connect_View_id5_1"};
    const char *titleNames[] = {"oneTitleField", "twoTextField", "threeTextField"};
    const char *textNames[] = {"oneSubTitle", "towSubTitle", "threeSubTitle"};
    for (int i = 0; i < 3; ++i) {
        // The columns start at x = 110, 360 and 610, each 220 wide with 30 between them. The badge
        // is 40 wide and sits 90 in, which centres it: 90 + 40 + 90 = 220.
        const int x = 110 + i * 250;
        auto *badge = makeLabel(m_disConntectView, "stepBadge", Theme::helveticaNeue(26, Theme::Weight::Light),
                                Theme::blue());
        badge->setText(QString::number(i + 1));
        badge->setGeometry(x + 90, 214, 40, 40);
        // A radius of half the badge's 40 pixels turns the square border into a circle.
        badge->setStyleSheet(QStringLiteral("border: 2px solid #3169bb; border-radius: 20px;"));
        QLabel *stepTitle = makeLabel(m_disConntectView, titleNames[i], Theme::helveticaNeue(16), Theme::rgb(51, 51, 51));
        stepTitle->setText(localized(stepTitles[i]));
        stepTitle->setGeometry(x, 268, 220, 24);
        QLabel *stepText = makeLabel(m_disConntectView, textNames[i], Theme::helveticaNeue(12), grey,
                                     Qt::AlignHCenter | Qt::AlignTop);
        stepText->setText(localized(stepTexts[i]));
        stepText->setWordWrap(true);
        stepText->setGeometry(x, 298, 220, 54);
    }

    // The guide button grows to the left: its right edge stays at x = 453 of its row, whose
    // middle is the window's.
    auto *guideRow = new QWidget(m_disConntectView);
    guideRow->setObjectName(QStringLiteral("guideRow"));
    // Tall enough for the text beside the button to wrap onto a second line.
    guideRow->setGeometry(kWidth / 2 - 453, 420, 906, 72);
    const QString guideTitle = localized("Connect_Guide_Btn");
    // Rounded up so that a fraction of a pixel does not cut the title. Text 100.3 wide gives
    // ceil(140.3) = 141, and the button then starts at x = 453 - 141 = 312. The text is measured
    // at size 16 but drawn at 14, which leaves some more room.
    const int guideWidth = int(std::ceil(MyHelper::calcuTextBounds(guideTitle, 16).width() + 40));
    m_toGuideBtn = new GRVGeneralButton(guideRow);
    m_toGuideBtn->setObjectName(QStringLiteral("toGuideBtn"));
    m_toGuideBtn->reSetInit(guideTitle, QStringLiteral("btn"));
    m_toGuideBtn->setGeometry(453 - guideWidth, 0, guideWidth, 36);
    m_toGuideBtn->setAttributedTitle(guideTitle, Theme::helveticaNeue(14, Theme::Weight::Light), grey);
    m_toGuideBtn->setIsDrawWhiteColor(true);
    connect(m_toGuideBtn, &QAbstractButton::clicked, this, [this] { m_controller->toguideBtn(); });

    m_disConnectTextView = makeLabel(guideRow, "disConnectTextView", Theme::helveticaNeue(16, Theme::Weight::Light),
                                     Theme::rgb(115, 115, 115), Qt::AlignHCenter | Qt::AlignTop);
    // Starts 18 pixels right of the button's fixed edge and takes the rest of the row: 906 - 453 -
    // 18 = 435.
    m_disConnectTextView->setGeometry(453 + 18, 0, 906 - 453 - 18, 72);
    // The first line sits level with the button's title; a wrapped second line goes below.
    m_disConnectTextView->setContentsMargins(0, std::max(0, (36 - m_disConnectTextView->fontMetrics().height()) / 2), 0, 0);
    m_disConnectTextView->setWordWrap(true);
    // With this off, QLabel emits linkActivated instead of opening the link itself, so the
    // controller decides what a click does. The href in the text is therefore only a marker.
    m_disConnectTextView->setOpenExternalLinks(false);
    connect(m_disConnectTextView, &QLabel::linkActivated, this, [this] { m_controller->textViewClickedOnLink(); });

    m_loadingIndicator = new GRVIndicatorView(QRect(kWidth / 2 - 20, 368, 40, 40), m_disConntectView);
    m_loadingIndicator->setObjectName(QStringLiteral("loadingIndicator"));
    m_loadingIndicator->hide();
}

void GRVMainWindow::buildDeviceView()
{
    m_connectView = new GRVWhiteView(QRect(0, 0, kWidth, kHeight), m_windowRootView);
    m_connectView->setObjectName(QStringLiteral("connectView"));
    m_connectView->setBackgroundColor(QColor(Qt::transparent));

    m_leftView = new GRVWhiteView(QRect(1, 1, kLeftWidth - 1, kHeight - 2), m_connectView);
    m_leftView->setObjectName(QStringLiteral("leftView"));
    m_leftView->setBackgroundColor(QColor(Qt::white));
    auto *leftLineView = new GRVWhiteView(QRect(kLeftWidth, 0, 1, kHeight), m_connectView);
    leftLineView->setObjectName(QStringLiteral("leftLineView"));
    leftLineView->setBackgroundColor(Theme::panelLine());

    m_deviceBtn = new GRVSelecedDeviceBtn(QRect(7, 44, kLeftWidth - 14, 28), m_leftView);
    m_deviceBtn->setObjectName(QStringLiteral("deviceBtn"));
    connect(m_deviceBtn, &QAbstractButton::clicked, this, [this] { m_controller->changeDevice(); });
    m_deviceView = new GRVDeviceView(m_leftView);
    // (144 - 70) / 2 = 37 centres the 70-pixel ring in the left column.
    m_deviceView->move((kLeftWidth - 70) / 2, 86);
    loadLeftBtn();

    // The right-hand content is the root view: a press on an empty part of a page never moves
    // the window (the left column and the no-device view do).
    auto *rightRootView = new GRVWhiteView(QRect(kLeftWidth + 1, 0, kRightWidth, kHeight), m_connectView);
    rightRootView->setObjectName(QStringLiteral("rightRootView"));
    rightRootView->setBackgroundColor(QColor(Qt::transparent));
    rightRootView->setIsrootView(true);
    // Set before buildBottomBar, which makes the bar and the action button children of this view.
    // The constructor hands it to the dialogs, and renderShownPage puts the pages into it.
    m_rightRootView = rightRootView;
    buildBottomBar();
}

void GRVMainWindow::loadLeftBtn()
{
    const char *images[4][2] = {{"export_menu1", "export_menu2"},
                                {"import_menu1", "import_menu2"},
                                {"backup_menu1", "backup_menu2"},
                                {"clean_menu1", "clean_menu2"}};
    const char *names[] = {"swicthOne", "swicthTwo", "swicthThree", "swicthFour"};
    ImageStore &store = ImageStore::shared();
    // The index doubles as the page code in renderAll, so the image and name tables, the numbered
    // string keys, the switch below and GRVPageCode must keep one order. The buttons sit 58 apart,
    // at y = 190, 248, 306 and 364.
    for (int i = 0; i < 4; ++i) {
        auto *button = new GRVSignOutButton(QRect(0, 190 + 58 * i, kLeftWidth - 1, 56), m_leftView);
        button->setObjectName(QString::fromLatin1(names[i]));
        button->setIsleftBtn(true);
        const QPixmap normal = store.named(QString::fromLatin1(images[i][0]));
        button->setMouseEnteredImage(normal);
        button->setMouseExitedImage(normal);
        button->setEnabledImage(normal);
        button->setMouseDownImage(store.named(QString::fromLatin1(images[i][1])));
        button->setIsDownBackgroundImg(store.named(QStringLiteral("bg_menu")));
        button->setBackGroudCol(QColor(Qt::white));
        // The string keys count from 1, so button 0 takes the key ending in _1. The temporary byte
        // array lives until the end of this statement, which is long enough because localized
        // copies the key into a QString.
        button->setTitleStr(localized(QStringLiteral("Left_OperateType_Navigation_%1").arg(i + 1).toLatin1().constData()));
        connect(button, &QAbstractButton::clicked, this, [this, i] {
            switch (i) {
            case 0: m_controller->signOneBtn(); break;
            case 1: m_controller->signTwoBtn(); break;
            case 2: m_controller->signThreeBtn(); break;
            default: m_controller->signFourBtn(); break;
            }
            renderAll();   // a refused switch loses its mark again
        });
        m_swicth[i] = button;
    }
    // A first mark for the time before the controller exists; renderAll then sets all four from
    // the controller's state.
    m_swicth[0]->setIsDown(true);
}

void GRVMainWindow::buildBottomBar()
{
    m_buttnBottomView = new GRVWhiteView(QRect(0, kPageHeight, kRightWidth, kBarHeight), m_rightRootView);
    m_buttnBottomView->setObjectName(QStringLiteral("buttnBottomView"));
    m_buttnBottomView->setIsUpline(true);
    const int y = 30;
    m_pupoBtnHeadTo = makeLabel(m_buttnBottomView, "pupoBtnHeadTo", Theme::helveticaNeue(12), Theme::rgb(102, 102, 102),
                                Qt::AlignRight | Qt::AlignVCenter);
    m_pupoBtnHeadTo->setGeometry(10, y, 60, 24);
    m_popUpButton = new QComboBox(m_buttnBottomView);
    m_popUpButton->setObjectName(QStringLiteral("_popUpButton"));
    m_popUpButton->setFont(Theme::helveticaNeue(12));
    m_popUpButton->setGeometry(76, y, 120, 24);
    // activated is emitted for the user's choice and not for setCurrentIndex. The flag also keeps
    // anything renderPopUp does to the box from being passed on as a choice.
    connect(m_popUpButton, &QComboBox::activated, this, [this](int index) {
        if (!m_renderingPopUp)
            m_controller->doPopUpBtn(index);
    });
    m_qiuckListBtn = new GRVSelectedAllBtn(QRect(kQuickListX, y + 5, 14, 14), m_buttnBottomView);
    m_qiuckListBtn->setObjectName(QStringLiteral("qiuckListBtn"));
    m_qiuckListBtn->setToolTip(localized("Tip_QuickList"));
    m_qiuckListBtn->setEmptyImgName(QStringLiteral("sel-none"));
    m_qiuckListBtn->setSelectedAllImgName(QStringLiteral("sel-true"));
    connect(m_qiuckListBtn, &QAbstractButton::clicked, this, [this] {
        // The box's state goes into the controller's toggle before isQiuckList is called, so the
        // controller works with what the user sees. renderAll copies in the other direction.
        m_controller->getQuickListBtn()->setState(m_qiuckListBtn->buttonType());
        m_controller->isQiuckList();
    });
    m_quickListLable = makeLabel(m_buttnBottomView, "quickListLable", Theme::helveticaNeue(12), Theme::rgb(51, 51, 51),
                                 Qt::AlignLeft | Qt::AlignVCenter);
    m_quickListLable->setText(QStringLiteral("Quick List"));
    m_quickListLable->setGeometry(kQuickListX + 20, y, 90, 24);

    m_selectPhotoLabel = makeLabel(m_buttnBottomView, "selectPhotoLabel", Theme::helveticaNeue(12), Qt::black,
                                   Qt::AlignRight | Qt::AlignVCenter);
    m_selectPhotoLabel->setTextFormat(Qt::RichText);
    m_selectPhotoLabel->setGeometry(kRightWidth - 300, y, 280, 24);
    m_trashTotalSizeTextField = makeLabel(m_buttnBottomView, "_trashTotalSizeTextField", Theme::helveticaNeue(12),
                                          Qt::black, Qt::AlignLeft | Qt::AlignVCenter);
    m_trashTotalSizeTextField->setTextFormat(Qt::RichText);
    m_trashTotalSizeTextField->setGeometry(20, y, 300, 24);

    // The one action button of every page, half over the page and half over the bar.
    m_signBtn = new GRVSignOutButton(bottomUpFrame(358, 14, 80, 80, kHeight), m_rightRootView);
    m_signBtn->setObjectName(QStringLiteral("signBtn"));
    ImageStore &store = ImageStore::shared();
    const QPixmap normal = store.named(QStringLiteral("button-def"));
    m_signBtn->setMouseEnteredImage(normal);
    m_signBtn->setMouseExitedImage(normal);
    m_signBtn->setEnabledImage(normal);
    m_signBtn->setMouseDownImage(store.named(QStringLiteral("button-hover")));
    connect(m_signBtn, &QAbstractButton::clicked, this, [this] {
        // The button starts an action and is no switch, so its pressed look is taken back before
        // the controller acts.
        m_signBtn->setIsDown(false);
        m_controller->selectiveMode();
    });
}

// --- rendering ---------------------------------------------------------------------------------

void GRVMainWindow::renderAll()
{
    if (!m_controller)
        return;
    // The whole model is copied each time instead of tracking what changed, so this can follow any
    // change and be repeated. Something set on a widget alone is overwritten by the next call.
    GRVMainWindowController &c = *m_controller;
    m_deviceBtn->setTitleStr(c.deviceButtonTitle());
    m_deviceBtn->setIsDisable(c.isDeviceButtonDisabled());
    for (int i = 0; i < 4; ++i) {
        m_swicth[i]->setIsDown(c.isNavigationDown(static_cast<GRVPageCode>(i)));
        m_swicth[i]->setEnabled(c.isNavigationEnabled());
        m_swicth[i]->update();
    }
    GRVBarButton *action = c.signBtn();
    m_signBtn->setTitleStr(action->titleStr());
    m_signBtn->setEnabled(action->isEnabled());
    m_signBtn->setVisible(!action->isHidden());
    m_signBtn->update();
    m_pupoBtnHeadTo->setText(c.getPupoBtnHeadTo()->text());
    m_pupoBtnHeadTo->setVisible(!c.getPupoBtnHeadTo()->isHidden());
    m_selectPhotoLabel->setText(c.getSelectPhotoLabel()->text());
    m_selectPhotoLabel->setVisible(!c.getSelectPhotoLabel()->isHidden());
    m_trashTotalSizeTextField->setText(c.trashTotalSizeTextField()->text());
    m_trashTotalSizeTextField->setVisible(!c.trashTotalSizeTextField()->isHidden());
    GRVBarToggle *toggle = c.getQuickListBtn();
    m_qiuckListBtn->setButtonType(toggle->state());
    m_qiuckListBtn->setEnabled(toggle->isEnabled());
    m_qiuckListBtn->setVisible(!toggle->isHidden());
    m_quickListLable->setVisible(!c.isQuickListLabelHidden());
    renderPopUp();
}

void GRVMainWindow::renderPopUp()
{
    GRVBarPopUp *model = m_controller->getPopUpButton();
    // Set for the whole method, so the handler of activated ignores changes made to the box here;
    // cleared at the end.
    m_renderingPopUp = true;
    // Rebuilt only when the entries changed, so an open list stays open while other parts of
    // the bar change.
    const QList<GRVBarPopUp::Item> items = model->items();
    if (items != m_shownPopUpItems) {
        m_shownPopUpItems = items;
        m_popUpButton->clear();
        for (const GRVBarPopUp::Item &item : items) {
            if (item.tag == GRVBarPopUp::kSeparator) {
                // A separator takes up an index in a QComboBox as well. One row for each model
                // item keeps both sets of indexes equal, which setCurrentIndex below and the index
                // sent to doPopUpBtn rely on.
                m_popUpButton->insertSeparator(m_popUpButton->count());
                continue;
            }
            m_popUpButton->addItem(item.title, item.tag);
            m_popUpButton->setItemData(m_popUpButton->count() - 1, item.toolTip, Qt::ToolTipRole);
        }
    }
    // Set even when the entries stayed the same: the model's choice wins over what the user
    // picked, so a choice the controller did not take over is undone in the box.
    m_popUpButton->setCurrentIndex(model->selectedIndex());
    // The title's width plus room for the drop-down arrow.
    // A pop-up grown for a long folder name pushes the Quick List box along, up to where the box
    // and its words still end before the action button; a longer name is cut at that width (its
    // whole path is the entry's tool tip).
    const int quickListWords = m_quickListLable->fontMetrics().horizontalAdvance(m_quickListLable->text());
    // The subtracted numbers are the gap of 8 before the action button, the words, the 20 from the
    // box to its words and the 18 between pop-up and box. With the action button at x = 358, the
    // pop-up at 76 and words 60 wide, the limit is 358 - 8 - 60 - 20 - 18 - 76 = 176.
    const int widest = m_signBtn->x() - 8 - quickListWords - 20 - 18 - m_popUpButton->x();
    // The limit is applied last, so it wins over the minimum. In the same example a model width of
    // 10 gives 60, 150 gives 170, and 300 gives 320, cut to 176.
    m_popUpButton->setFixedWidth(std::min(std::max(model->width(), 40) + 20, widest));
    // A pop-up 120 wide ends just so that the box keeps its usual place: 76 + 120 + 18 = 214. At
    // 170 the box moves to 264 and its words run from 284 to 344, still 14 short of an action
    // button at 358.
    const int boxX = std::max(kQuickListX, m_popUpButton->x() + m_popUpButton->width() + 18);
    m_qiuckListBtn->move(boxX, m_qiuckListBtn->y());
    m_quickListLable->move(boxX + 20, m_quickListLable->y());
    m_popUpButton->setEnabled(model->isEnabled());
    // The model's own hidden flag is not enough here: outside Device mode the pop-up stays hidden
    // whatever the flag says.
    m_popUpButton->setVisible(!model->isHidden() && m_controller->windowMode() == GRVMainWindowController::WindowMode::Device);
    m_renderingPopUp = false;
}

void GRVMainWindow::renderWindowMode(bool animate)
{
    using Mode = GRVMainWindowController::WindowMode;
    const Mode mode = m_controller->windowMode();
    // Labels and buttons are brought up to date before either view is shown, so the new mode does
    // not appear with the old texts.
    renderAll();
    if (mode == Mode::Device) {
        m_loadingIndicator->stopAnimating();
        m_loadingIndicator->hide();
        m_disConntectView->hide();
        m_connectView->show();
        if (animate)
            fadeIn(m_connectView, 0.4, 1.0, 400);
        renderShownPage();
        return;
    }
    m_connectView->hide();
    // While the library is read, the busy spinner turns above the loading text.
    m_loadingIndicator->setVisible(mode == Mode::Loading);
    if (mode == Mode::Loading) {
        // This can run again while loading goes on; the check leaves a turning spinner alone
        // instead of starting it over.
        if (!m_loadingIndicator->isAnimating())
            m_loadingIndicator->startAnimating();
        // One label serves both the loading text and the link text, so each branch sets the format
        // together with the text. Left on rich text, the loading text could be read as markup.
        m_disConnectTextView->setTextFormat(Qt::PlainText);
        m_disConnectTextView->setText(localized("Connect_LoadDevice_Txt"));
    } else {
        m_loadingIndicator->stopAnimating();
        const auto link = GRVMainWindowController::noDeviceLinkText();
        // The three pieces are cut from the raw text and escaped one by one: escaping first would
        // shift linkStart, and escaping last would destroy the tag. For "Need help? Ask us" with
        // start 11 and length 6, the pieces are "Need help? ", the link "Ask us" and an empty
        // rest.
        QString html = link.text.left(link.linkStart).toHtmlEscaped();
        // A length of 0 writes no anchor; the pieces before and after the start then join up to
        // the whole text.
        if (link.linkLength > 0)
            html += QStringLiteral("<a href=\"support\" style=\"color:#3169bb; text-decoration:none\">%1</a>")
                        .arg(link.text.mid(link.linkStart, link.linkLength).toHtmlEscaped());
        html += link.text.mid(link.linkStart + link.linkLength).toHtmlEscaped();
        // One centred paragraph, 5 pixels between its lines when it wraps.
        html = QStringLiteral("<p align=\"center\" style=\"line-height:5px; -qt-line-height-type:line-distance\">%1</p>")
                   .arg(html);
        m_disConnectTextView->setTextFormat(Qt::RichText);
        m_disConnectTextView->setText(html);
    }
    m_disConntectView->show();
    if (animate)
        fadeIn(m_disConntectView, 0.4, 1.0, 400);
    windowButtons()->raise();
}

void GRVMainWindow::renderShownPage()
{
    GRVPage *page = m_controller->shownPage();
    QWidget *view = page ? page->view() : nullptr;
    // The same page can be announced again; its view is then not hidden, so it does not flicker.
    if (m_shownView && m_shownView != view)
        m_shownView->hide();
    // Stored even when there is no page, so the view just hidden is not kept as the shown one.
    m_shownView = view;
    if (!view)
        return;
    // setParent hides a widget, so it is called only when the view sits elsewhere, and show() has
    // to come after it.
    if (view->parentWidget() != m_rightRootView)
        view->setParent(m_rightRootView);
    view->setGeometry(0, 0, kRightWidth, kPageHeight);
    view->show();
    if (m_animated)
        fadeIn(view, 0.2, 1.0, 500);
    // The window's own dialogs over the page area (a device's notice, the eject question) stay
    // above whichever page shows.
    for (GRVAlertOperationViewController *dialog : {&m_dialogs->warning(), &m_dialogs->alertOperation()}) {
        // raise() orders a widget among its siblings only, so a dialog that currently sits under
        // another parent is passed over, as is a hidden one.
        if (QWidget *over = dialog->view(); over->parentWidget() == m_rightRootView && over->isVisible())
            over->raise();
    }
    // The button reaches into the page area, and a view just put there would cover that part and
    // take its clicks.
    m_signBtn->raise();
}

void GRVMainWindow::renderRing()
{
    const auto &ring = m_controller->ring();
    m_deviceView->setFreeFieldStr(ring.freeFieldStr);
    m_deviceView->setSizeFieldStr(ring.sizeFieldStr);
    if (ring.arc && ring.arc->hasArc) {
        // The colour comes first because setArcLayer copies it when the arc starts; the other way
        // round the new arc would be drawn in the previous colour.
        m_deviceView->setArcColor(ring.arc->color);
        m_deviceView->setArcLayer(*ring.arc);
    } else {
        // Reached with no arc at all and with one whose hasArc is false, as for a device that
        // reports no total space. The two text lines above are still updated.
        m_deviceView->clearArc();
    }
}

void GRVMainWindow::renderChooser(bool shown)
{
    // An open pop-up is closed in both cases, so a request to show builds a new one from the
    // current device list and two never stand side by side.
    if (GRVPopoverViewController *open = chooser())
        open->close();
    if (!shown)
        return;
    // The pop-up's callback and connections hold this pointer. It stays valid for them because the
    // destructor deletes the pop-up before the controller.
    GRVMainWindowController *controller = m_controller;
    auto *popover = new GRVPopoverViewController(controller->uniqKey(), controller->allDevice(),
                                                 [controller](const QString &key) { return controller->deviceClass(key); },
                                                 this);
    m_chooser = popover;
    connect(popover, &GRVPopoverViewController::itemClicked, controller, &GRVMainWindowController::onItemClicked);
    connect(popover, &GRVPopoverViewController::backdrive, controller, &GRVMainWindowController::backdrive);
    // A click outside closes the pop-up by itself.
    connect(popover, &QObject::destroyed, controller, &GRVMainWindowController::closeChooser);
    popover->popUnder(m_deviceBtn);
}

void GRVMainWindow::fadeIn(QWidget *view, double from, double to, int milliseconds)
{
    auto *effect = new QGraphicsOpacityEffect(view);
    effect->setOpacity(from);
    // The view takes ownership of the effect and deletes the one it had, so a second fade simply
    // replaces a running one.
    view->setGraphicsEffect(effect);
    // The animation is a child of its effect and goes with it. When a newer fade replaces the
    // effect, the old animation therefore never finishes and cannot take the new effect away.
    auto *animation = new QPropertyAnimation(effect, "opacity", effect);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setDuration(milliseconds);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    QPointer<QWidget> target(view);
    connect(animation, &QPropertyAnimation::finished, view, [target] {
        if (target)
            target->setGraphicsEffect(nullptr);   // drawing through an effect costs on every paint
    });
    animation->start();
}

void GRVMainWindow::closeEvent(QCloseEvent *event)
{
    // Set by the closeAccepted handler just before it calls close(), so a close the controller
    // agreed to passes here. Any other close is ignored and handed to the controller as a
    // question.
    if (m_closing) {
        event->accept();
        return;
    }
    // Closing from the desktop (a keyboard shortcut, the task bar) asks like the close button.
    event->ignore();
    m_controller->closeWindow();
}
