/*
 * Exercises an operation dialog that slides panels into a host window, fills them with texts and
 * buttons, and passes each press to a delegate or returns it as an answer. Plain tests check the
 * layout arithmetic with worked numbers, and the fixture tests run a real dialog in a window of
 * 800 by 600. A fixture test shows the window, loads a panel code and waits for its codeFinished
 * signal, then fills the panel and clicks or types. Questions block inside a modal run, so their
 * click or key is queued with inNextModalRun before the question is asked. Text sizes come from a
 * table, so that expected positions don't depend on the installed fonts.
 */
#include "ControlTestSupport.h"
#include "GRVAlertOperationViewController.h"
#include "GRVAnimateProgressBar.h"
#include "GRVBorderRectAndColorView.h"
#include "GRVGeneralButton.h"
#include "ModalRunRegistry.h"

#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>

namespace {

using Dialog = GRVAlertOperationViewController;
using Panel = Dialog::Panel;
using Ladder = Dialog::Ladder;

// Widths by title and wrapped heights by message; anything else 7 pixels a character, one line.
class TableMeasurer : public TextMeasurer
{
public:
    // A text missing from the table gets 7 pixels a character: "Cancel" is 42 wide and "OK" 14,
    // both well under the button thresholds, so only texts a test inserts can widen a button.
    QSizeF measure(const QString &text, const QFont &) const override
    {
        return {widths.value(text, text.size() * 7.0), 17};
    }
    // The height comes from the table whatever width is asked for, so a test picks the ladder step
    // directly instead of finding a text that wraps to it.
    QSizeF measureWrapped(const QString &text, const QFont &, qreal width) const override
    {
        return {width, heights.value(text, 17)};
    }
    QHash<QString, double> widths;
    QHash<QString, double> heights;
};

// A ladder turns the height of a wrapped message into the distance the message is raised. The
// three agree below 80 and part above it: Two goes to 28 at 80, Three only at 116, and One stays
// at 18.
TEST(OperationDialogRules, Ladders)
{
    struct Case
    {
        double height;
        double one, two, three;
    };
    // The rows come in pairs around each step, which shows that a step begins at its bound: 39.9
    // still gives 0 and 40 gives 8, 59.9 gives 8 and 60 gives 18. The 85 is the height the filler
    // test uses later, where ladder Two differs from the others.
    const Case cases[] = {
        {0, 0, 0, 0},      {39.9, 0, 0, 0},    {40, 8, 8, 8},       {59.9, 8, 8, 8},     {60, 18, 18, 18},
        {79.9, 18, 18, 18}, {80, 18, 28, 18},  {85, 18, 28, 18},    {115.9, 18, 28, 18}, {116, 18, 28, 28},
        {400, 18, 28, 28},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.height);
        EXPECT_EQ(Dialog::ladderRaise(Ladder::One, c.height), c.one);
        EXPECT_EQ(Dialog::ladderRaise(Ladder::Two, c.height), c.two);
        EXPECT_EQ(Dialog::ladderRaise(Ladder::Three, c.height), c.three);
    }
}

// One width serves all the buttons of a panel. It is 80 as long as the widest title is no wider
// than the threshold, otherwise that title plus 20, rounded up to a whole pixel.
TEST(OperationDialogRules, ButtonWidths)
{
    struct Case
    {
        const char *name;
        QList<double> widths;
        // The threshold depends on the caller: the same 78 pixel title gives 80 under a threshold
        // of 80 and 98 over one of 76.
        double threshold;
        int expected;
    };
    // A title exactly at the threshold still counts as short (76 against 76 gives 80). Fractions
    // round up: 76.5 + 20 = 96.5 becomes 97, and 100.2 + 20 = 120.2 becomes 121.
    const Case cases[] = {
        {"all short", {40, 76}, 76, 80},
        {"long cancel", {90, 30}, 76, 110},
        {"notice OK of 78 under its threshold of 80", {78}, 80, 80},
        {"question OK of 78 over 76", {78}, 76, 98},
        {"short cancel, long confirm: the widest counts", {20, 120}, 76, 140},
        {"just over: never below 80", {76.5}, 76, 97},
        {"three titles", {30, 100.2, 50}, 76, 121},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Dialog::buttonWidth(c.widths, c.threshold), c.expected);
    }
}

// Frames are worked out with y growing upwards from the bottom edge, and flip() turns them into
// the top-down rectangles that Qt widgets use.
TEST(OperationDialogRules, FramesInBottomUpCoordinates)
{
    // Buttons are placed from the right: 370 - 20 - 80 = 270 for the first, and each next one 80 +
    // 10 further left, so 180 and then 90. The first entry is therefore the rightmost button.
    EXPECT_EQ(Dialog::buttonFrames(370, 3, 80),
              (QList<QRectF>{{270, 18, 80, 22}, {180, 18, 80, 22}, {90, 18, 80, 22}}));
    // A shown panel is centred, (800 - 370) / 2 = 215, and reaches 7.5 past the host's top edge:
    // 600 - 134 + 7.5 = 473.5.
    EXPECT_EQ(Dialog::panelFrame({800, 600}, {370, 134}, true), QRectF(215, 473.5, 370, 134));
    // A hidden panel stands on the host's top edge, y = 600, just out of view. The odd host width
    // gives 215.5, which is rounded down to 215 so that panels stay on whole pixels across.
    EXPECT_EQ(Dialog::panelFrame({801, 600}, {370, 134}, false), QRectF(215, 600, 370, 134));
    for (double hostHeight : {300.0, 656.0, 900.0}) {
        SCOPED_TRACE(hostHeight);
        // With the flag set the y is fixed and ignores the host's height. It agrees with the
        // ordinary place only for a host of 656, as 656 - 134 + 7.5 = 529.5, which is why that
        // height is among the three.
        EXPECT_EQ(Dialog::confirmationShownFrame({940, hostHeight}, {370, 134}, true).y(), 529.5);
        EXPECT_EQ(Dialog::confirmationShownFrame({940, hostHeight}, {370, 134}, false).y(), hostHeight - 134 + 7.5);
    }
    EXPECT_EQ(Dialog::flip(QRectF(10, 18, 80, 22), 134), QRect(10, 94, 80, 22));
    EXPECT_EQ(Dialog::flip(QRectF(0, 600, 370, 134), 600), QRect(0, -134, 370, 134));
}

// Records every delegate operation with whether the dialog came along.
class FakeDelegate : public QObject
{
    Q_OBJECT

public:
    // Calls in the order they came, each as the operation's name followed by "(dialog)" or "()".
    // Tests clear it between cases.
    QStringList calls;

public Q_SLOTS:
    // These are slots so that the meta-object lists them: an operation that isn't wired to a
    // signal is looked up by its name, and an ordinary member function would not be found.
    void okBtnOperation(GRVAlertOperationViewController *d) { record("okBtnOperation", d); }
    void cancelBtnOperation(GRVAlertOperationViewController *d) { record("cancelBtnOperation", d); }
    void cleanBtnOperation(GRVAlertOperationViewController *d) { record("cleanBtnOperation", d); }
    void reinstallBtnOperation(GRVAlertOperationViewController *d) { record("reinstallBtnOperation", d); }
    void doingStopBtnOperation(GRVAlertOperationViewController *d) { record("doingStopBtnOperation", d); }
    void beforeBtnOperation(GRVAlertOperationViewController *d) { record("beforeBtnOperation", d); }
    void afterBtnOperation(GRVAlertOperationViewController *d) { record("afterBtnOperation", d); }
    // This operation and the next take no dialog, so the name lookup has to match a method without
    // arguments as well. They are recorded with "()".
    void removePhoto() { record("removePhoto", nullptr); }
    void uninstOneApp() { record("uninstOneApp", nullptr); }
    // thereCancelBtnOperation deliberately missing: its press is dropped.

private:
    // A null dialog is recorded as "()", so an operation that should bring the dialog but passes
    // null fails the comparison with "(dialog)".
    void record(const char *name, GRVAlertOperationViewController *d)
    {
        calls.append(QString::fromLatin1(name) + (d ? QStringLiteral("(dialog)") : QStringLiteral("()")));
    }
};

// Holds one dialog with a recording delegate and the table measurer. The delegate is declared
// before the dialog and so outlives it when the members are destroyed.
class OperationDialogTest : public ControlTest
{
protected:
    void SetUp() override
    {
        // The base goes first because the host window used below belongs to it.
        ControlTest::SetUp();
        measurer = std::make_shared<TableMeasurer>();
        // Installed before the dialog is created, so that nothing the dialog measures can come
        // from the real fonts. The fixture keeps its own pointer to add entries while a test runs.
        TextMeasurer::setCurrent(measurer);
        window->resize(800, 600);
        dialog = std::make_unique<Dialog>();
        dialog->setDelegate(&delegate);
    }
    void TearDown() override
    {
        // The dialog goes before the base cleans up, while the host its view may still be attached
        // to exists.
        dialog.reset();
        ControlTest::TearDown();
    }

    // Runs a code and waits for its end work.
    void load(GRVPanelCode code)
    {
        // The spy has to be there before the code is loaded, since a code may finish within the
        // call itself.
        QSignalSpy done(dialog.get(), &Dialog::codeFinished);
        dialog->loadViewController(window.get(), code);
        // QSignalSpy::wait() returns true only for a signal that comes after it is called. If the
        // code has already finished, waiting would run into the time limit, so the spy is looked
        // at first.
        if (done.isEmpty()) {
            ASSERT_TRUE(done.wait(60000)) << "code " << static_cast<int>(code);
        }
    }
    // Finds a part of the dialog by its object name. The result is null when no child has that
    // name or when it isn't a T, so asking for a type also checks it.
    template <typename T = QWidget>
    T *outlet(const char *name) const
    {
        return dialog->view()->findChild<T *>(QLatin1String(name));
    }
    // Works from the panel's present size, because a panel can grow with its message, and gives
    // the place in the host's top-down coordinates.
    QRect shownRect(Panel panel) const
    {
        const QSize size = dialog->panel(panel)->size();
        return Dialog::flip(Dialog::panelFrame(window->size(), size, true), window->height());
    }
    // The place above the host's top edge where a panel waits. With flip() its y is minus the
    // panel's height.
    QRect hiddenRect(Panel panel) const
    {
        const QSize size = dialog->panel(panel)->size();
        return Dialog::flip(Dialog::panelFrame(window->size(), size, false), window->height());
    }

    std::shared_ptr<TableMeasurer> measurer;
    FakeDelegate delegate;
    std::unique_ptr<Dialog> dialog;
};

TEST_F(OperationDialogTest, OutletsExist)
{
    // These are object names, which the other tests rely on through outlet(); renaming one in the
    // dialog breaks the lookup and not the build.
    for (const char *name :
         {"alertOperationNoSelectBorderAndColor", "alertOperationBeforeBorderAndColor", "alertOperationDoingBorderAndColor",
          "alertOperationAfterBorderAndColor", "thereBtnBorderAndColor", "addNewAlbumView", "noSelectTextField",
          "beforeTextField", "doingTitleTextField", "doingInfoTextField", "afterTextField", "thereTextField",
          "newAlbumName", "newAlbumNewName", "okBtn", "cancelBtn", "cleanBtn", "stopBtn", "thereBeforeBtn",
          "thereCancelBtn", "thereAfterBtn", "albumOkBtn", "albumCancelBtn", "progressBar", "topLine",
          "beforeTopLine", "doingTopLine", "afterTopLine", "thereTopLine", "newAlbumTopLineView"}) {
        EXPECT_NE(outlet(name), nullptr) << name;
    }
    // The accessors must give the very widgets that the name lookup finds, not others of the same
    // kind.
    EXPECT_EQ(outlet<GRVAnimateProgressBar>("progressBar"), dialog->getProgressBar());
    EXPECT_EQ(dialog->alertOperationBeforeBorderAndColor(), outlet("alertOperationBeforeBorderAndColor"));
    EXPECT_EQ(dialog->doingTopLine(), outlet("doingTopLine"));
}

TEST_F(OperationDialogTest, PanelsHideWhatIsBehindThem)
{
    for (const char *name : {"alertOperationNoSelectBorderAndColor", "alertOperationBeforeBorderAndColor",
                             "alertOperationDoingBorderAndColor", "alertOperationAfterBorderAndColor",
                             "thereBtnBorderAndColor", "addNewAlbumView"}) {
        auto *panel = outlet<GRVBorderRectAndColorView>(name);
        // An assertion, because the next line uses the pointer.
        ASSERT_TRUE(panel) << name;
        EXPECT_EQ(panel->background().alpha(), 255) << name << ": the page's title must not show through";
    }
}

TEST_F(OperationDialogTest, ShowAndHideCodes)
{
    // QWidget::isVisible() is true only when the parents are visible too, so without a shown host
    // every visibility check below would fail.
    show();
    struct Case
    {
        GRVPanelCode showCode, hideCode;
        Panel panel;
    };
    using C = GRVPanelCode;
    // Pairs of codes, run one after another on the same dialog, so each pair also checks that the
    // one before left nothing behind.
    const Case cases[] = {{C::NoticeInAlt, C::NoticeOut, Panel::Notice},
                          {C::NoticeIn, C::NoticeOut, Panel::Notice},
                          {C::ConfirmationIn, C::ConfirmationOut, Panel::Confirmation},
                          {C::ConfirmationIn, C::ConfirmationOutAlt, Panel::Confirmation},
                          {C::ThreeButtonIn, C::ThreeButtonOut, Panel::ThreeButton},
                          {C::NewAlbumIn, C::NewAlbumOut, Panel::NewAlbum},
                          // The photo-sync run hides its confirmation with 2: nothing stays behind.
                          {C::ConfirmationIn, C::NoticeOut, Panel::Confirmation}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.showCode) << " then " << static_cast<int>(c.hideCode));
        load(c.showCode);
        // A show code attaches the dialog's view to the host, and a hide code takes it off again.
        EXPECT_EQ(dialog->view()->parentWidget(), window.get());
        EXPECT_TRUE(dialog->panel(c.panel)->isVisible());
        EXPECT_EQ(dialog->panel(c.panel)->geometry(), shownRect(c.panel));
        load(c.hideCode);
        EXPECT_EQ(dialog->view()->parentWidget(), nullptr);
        // All the panels are checked, not only the one that was shown, because a hide code must
        // also put back panels that an earlier code moved into place.
        for (Panel p : {Panel::Notice, Panel::Confirmation, Panel::Progress, Panel::Result, Panel::ThreeButton,
                        Panel::NewAlbum}) {
            EXPECT_FALSE(dialog->isShown(p));
            EXPECT_EQ(dialog->panel(p)->geometry(), hiddenRect(p));
        }
    }
}

TEST_F(OperationDialogTest, OtherCodesOnlyAttach)
{
    show();
    // Codes without a panel, and numbers outside the codes, as an int from elsewhere could carry.
    for (int code : {8, 9, 10, 11, 16, -1}) {
        SCOPED_TRACE(code);
        // load() returning at all shows that a code without a panel still emits codeFinished; a
        // caller waiting for that signal would otherwise hang.
        load(static_cast<GRVPanelCode>(code));
        EXPECT_EQ(dialog->view()->parentWidget(), window.get());
        // Nothing may be sliding: the view is in the host, but no panel moves.
        EXPECT_FALSE(dialog->isAnimating());
        EXPECT_FALSE(dialog->isShown(Panel::Notice));
    }
}

TEST_F(OperationDialogTest, ConfirmationThenProgressThenHide)
{
    show();
    load(GRVPanelCode::ConfirmationIn);
    // The confirmation brings the progress panel along: it already sits at its shown place but
    // stays invisible, so that the next code can swap the two without a slide.
    EXPECT_FALSE(dialog->panel(Panel::Progress)->isVisible());
    EXPECT_EQ(dialog->panel(Panel::Progress)->geometry(), shownRect(Panel::Progress));
    load(GRVPanelCode::ProgressIn);
    EXPECT_TRUE(dialog->panel(Panel::Progress)->isVisible());
    EXPECT_FALSE(dialog->panel(Panel::Confirmation)->isVisible());
    // The swap also sends the confirmation back above the host. Left at its shown place, it would
    // be out of step with the next slide in.
    EXPECT_EQ(dialog->panel(Panel::Confirmation)->geometry(), hiddenRect(Panel::Confirmation));
    // There is no separate code for hiding the progress here: the confirmation's hide code takes
    // away whichever of the two is up.
    load(GRVPanelCode::ConfirmationOut);
    EXPECT_EQ(dialog->panel(Panel::Progress)->geometry(), hiddenRect(Panel::Progress));
    EXPECT_EQ(dialog->view()->parentWidget(), nullptr);
}

TEST_F(OperationDialogTest, ClosingQuestionLayoutHoldsForOneConfirmation)
{
    show();
    // Must be set before the code is loaded, since the confirmation's place is chosen while it
    // comes in.
    dialog->setIsBackPhotoManage(true);
    load(GRVPanelCode::ConfirmationIn);
    // The closing place uses the fixed y. For a panel of 370 by 134 in this host that is 529.5
    // against the usual 473.5, so the two layouts can't be mistaken for each other.
    const QRect closing = Dialog::flip(
        Dialog::confirmationShownFrame(window->size(), dialog->panel(Panel::Confirmation)->size(), true), window->height());
    EXPECT_EQ(dialog->panel(Panel::Confirmation)->geometry(), closing);
    load(GRVPanelCode::ConfirmationOut);
    // Hiding clears the flag, so it counts for one confirmation only. If it stayed set, the next
    // ordinary question would come in at the closing place.
    EXPECT_FALSE(dialog->isBackPhotoManage());
    load(GRVPanelCode::ConfirmationIn);
    EXPECT_EQ(dialog->panel(Panel::Confirmation)->geometry(), shownRect(Panel::Confirmation));
}

TEST_F(OperationDialogTest, ResultHoldsWithoutBlockingTheEventLoop)
{
    show();
    load(GRVPanelCode::ConfirmationIn);
    load(GRVPanelCode::ProgressIn);
    dialog->showCleanAfterStatus(QStringLiteral("Done"));
    // These two flags tell a hold kept by a timer from one that sleeps: with a sleep the event
    // loop would stand still and the timer below could run only after the code had finished.
    bool timerRan = false;
    bool finishedBeforeTimer = false;
    QSignalSpy done(dialog.get(), &Dialog::codeFinished);
    dialog->loadViewController(window.get(), GRVPanelCode::ResultFlash);
    // SlideMs + 100 falls after the slide in has ended and before the result slides away, so the
    // dialog must still count as animating.
    QTimer::singleShot(Dialog::SlideMs + 100, [&] {
        timerRan = true;
        finishedBeforeTimer = !done.isEmpty();
        EXPECT_TRUE(dialog->isAnimating());   // inside the hold
    });
    // The wait runs the event loop, which drives the slide, the hold and the timer. The lambda
    // refers to locals of this test, and they live until the wait is over.
    ASSERT_TRUE(done.wait(60000));
    EXPECT_TRUE(timerRan);
    EXPECT_FALSE(finishedBeforeTimer);
    EXPECT_EQ(dialog->view()->parentWidget(), nullptr);
    EXPECT_FALSE(dialog->panel(Panel::Result)->isVisible());
}

TEST_F(OperationDialogTest, FillersRaiseMessagesAndSizeButtons)
{
    show();
    load(GRVPanelCode::ConfirmationIn);
    // A height of 85 gives 28 on ladder Two and 18 on One and Three, so the checks below can tell
    // which ladder a filler uses.
    measurer->heights.insert(QStringLiteral("tall"), 85);
    measurer->widths.insert(QStringLiteral("No"), 20);
    measurer->widths.insert(QStringLiteral("Delete every photo"), 120);
    auto *field = outlet<QLabel>("beforeTextField");
    dialog->showCleanBeforeStatus(QStringLiteral("short"), QStringLiteral("Cancel"), QStringLiteral("OK"));
    // The y of a one-line message, whose height of 17 is below the first step and raises nothing.
    // It is the origin that later raises are measured from.
    const int savedY = field->y();
    dialog->showCleanBeforeStatus(QStringLiteral("tall"), QStringLiteral("No"), QStringLiteral("Delete every photo"));
    EXPECT_EQ(field->y(), savedY - 28);   // ladder 2
    EXPECT_EQ(field->text(), QStringLiteral("tall"));
    auto *cancel = outlet<GRVGeneralButton>("cancelBtn");
    auto *clean = outlet<GRVGeneralButton>("cleanBtn");
    // The longer title decides for both: 120 + 20 = 140, although "No" alone would need only 80.
    EXPECT_EQ(clean->width(), 140);
    EXPECT_EQ(cancel->width(), 140);
    // Laid out from the right with a margin of 20 and a gap of 10: the confirm button starts at
    // 210 and the cancel button at 60.
    EXPECT_EQ(clean->x(), 370 - 20 - 140);
    EXPECT_EQ(cancel->x(), clean->x() - 10 - 140);
    // The answer Return gives is the one drawn blue: on a confirmation, No.
    EXPECT_EQ(clean->leftImageName(), QStringLiteral("btn_small_left"));
    // The colour follows what Return does and not the position: the confirm button on the right
    // has the plain face.
    EXPECT_EQ(cancel->leftImageName(), QStringLiteral("btn_smallBlun_left"));
    // Back to the saved origin first: a short message sits where it started.
    dialog->showCleanBeforeStatus(QStringLiteral("short"), QStringLiteral("Cancel"), QStringLiteral("OK"));
    // The raise is taken from the saved origin each time. If it were added to the current y, the
    // message would creep upwards with every new text.
    EXPECT_EQ(field->y(), savedY);
    EXPECT_EQ(clean->width(), 80);

    // The notice's threshold is 80.
    load(GRVPanelCode::NoticeIn);
    // 78 lies between the two thresholds: a notice filled this way keeps buttons of 80, while a
    // question that waits for its answer would give 98.
    measurer->widths.insert(QStringLiteral("Okay!"), 78);
    dialog->showNoSelectStatus(QStringLiteral("short"), QStringLiteral("Okay!"));
    const int noticeY = outlet("noSelectTextField")->y();
    dialog->showNoSelectStatus(QStringLiteral("tall"), QStringLiteral("Okay!"));
    EXPECT_EQ(outlet("okBtn")->width(), 80);
    EXPECT_EQ(outlet("noSelectTextField")->y(), noticeY - 18);   // ladder 1

    auto *stop = outlet<GRVGeneralButton>("stopBtn");
    // An empty title means the work can't be stopped, and the button is hidden rather than shown
    // blank.
    dialog->showCleanDoingStatus(QStringLiteral("Deleting"), nullptr, {}, QString(), {});
    // isVisibleTo() asks whether the button itself was hidden. The progress panel isn't on screen
    // here, so isVisible() would be false in both cases and prove nothing.
    EXPECT_FALSE(stop->isVisibleTo(stop->parentWidget()));
    dialog->showCleanDoingStatus(QStringLiteral("Deleting"), nullptr, {}, QStringLiteral("Stop"), {});
    EXPECT_TRUE(stop->isVisibleTo(stop->parentWidget()));
    // The stop button keeps 15 pixels to the panel's right edge, where the confirmation's buttons
    // keep 20.
    EXPECT_EQ(stop->x(), dialog->panel(Panel::Progress)->width() - 15 - stop->width());
    EXPECT_EQ(outlet<QLabel>("doingTitleTextField")->text(), QStringLiteral("Deleting"));
}

TEST_F(OperationDialogTest, ALongQuestionShowsWholeAboveItsButtons)
{
    // A question whose text is longer than the panel's room (the photo-junk clean's names what is
    // deleted, what cannot be undone, where the backup goes and the total): the panel grows so
    // that every line shows above the buttons, and shrinks again for a short one.
    show();
    load(GRVPanelCode::ConfirmationIn);
    // This text isn't in the measurer's table, so measureWrapped() answers 17 for it. Whether the
    // lines really fit is asked of the label itself below.
    const QString longQuestion = QStringList{QStringLiteral("Delete 6 file(s)."),
                                             QStringLiteral("Remove 6 photo(s) from the library entirely."),
                                             QStringLiteral("Replace 24 original(s) with the edited version."),
                                             QStringLiteral("Deleting is permanent: what is cleaned cannot be brought back."),
                                             QStringLiteral("A copy of each replaced original goes to /home/someone/Pictures/Backup."),
                                             QStringLiteral("79.4 MB will be cleaned.")}
                                     .join(QLatin1Char('\n'));
    auto *panel = dialog->panel(Panel::Confirmation);
    // Taken before any text is filled in, as the size the panel has to return to.
    const QSize baseSize = panel->size();
    auto *field = outlet<QLabel>("beforeTextField");
    auto *clean = outlet<GRVGeneralButton>("cleanBtn");
    dialog->showCleanBeforeStatus(longQuestion, QStringLiteral("No"), QStringLiteral("Clean"));
    // heightForWidth() is the height the label needs for its text at its present width; a label
    // any lower would cut off lines.
    EXPECT_LE(field->heightForWidth(field->width()), field->height()) << "the whole text has room";
    EXPECT_GE(field->y(), 0);
    EXPECT_LE(field->geometry().bottom(), clean->y()) << "the text ends above the buttons";
    // With the other panels' margins: clear of the buttons and of the panel's top line.
    EXPECT_GE(clean->y() - field->geometry().bottom(), 12);
    // QRect::bottom() is the last row inside a rectangle, so 1 is added to get the first row below
    // the line before the margin is measured.
    EXPECT_GE(field->y() - (dialog->beforeTopLine()->geometry().bottom() + 1), 12);
    EXPECT_GT(panel->height(), baseSize.height());
    // shownRect() works from the grown size, so this holds only if the panel was also moved when
    // it grew: a taller panel needs a new y to keep its top edge where it was.
    EXPECT_EQ(panel->geometry(), shownRect(Panel::Confirmation)) << "the grown panel still hangs from the top";
    // The buttons lie 18 above the panel's lower edge, so they have to move down by as much as the
    // panel grows.
    EXPECT_EQ(clean->y() + clean->height(), panel->height() - 18) << "buttons keep their place at the bottom";

    dialog->showCleanBeforeStatus(QStringLiteral("short"), QStringLiteral("No"), QStringLiteral("Clean"));
    // The size is worked out afresh for each text, so a long question leaves no tall panel behind
    // for a short one.
    EXPECT_EQ(panel->size(), baseSize);
    EXPECT_EQ(clean->y() + clean->height(), panel->height() - 18);
}

TEST_F(OperationDialogTest, DelegateOperations)
{
    show();
    struct Case
    {
        const char *name;
        // The filler is part of the case because it decides what a button means: cleanBtn stands
        // for four different operations below, depending on which filler ran last.
        std::function<void(Dialog &)> fill;
        const char *button;
        QString expected;   // empty: dropped
    };
    const QString m = QStringLiteral("message");
    const QString c = QStringLiteral("Cancel");
    const QString o = QStringLiteral("OK");
    const Case cases[] = {
        {"notice OK", [&](Dialog &d) { d.showNoSelectStatus(m, o); }, "okBtn", "okBtnOperation(dialog)"},
        {"confirm", [&](Dialog &d) { d.showCleanBeforeStatus(m, c, o); }, "cleanBtn", "cleanBtnOperation(dialog)"},
        {"cancel", [&](Dialog &d) { d.showCleanBeforeStatus(m, c, o); }, "cancelBtn", "cancelBtnOperation(dialog)"},
        {"reinstall", [&](Dialog &d) { d.showCleanBeforeStatus1(m, c, o); }, "cleanBtn",
         "reinstallBtnOperation(dialog)"},
        {"remove photo", [&](Dialog &d) { d.showCleanBeforeStatus2(m, c, o); }, "cleanBtn", "removePhoto()"},
        {"uninstall", [&](Dialog &d) { d.showCleanBeforeStatus3(m, c, o); }, "cleanBtn", "uninstOneApp()"},
        {"stop", [&](Dialog &d) { d.showCleanDoingStatus(m, nullptr, {}, o, {}); }, "stopBtn",
         "doingStopBtnOperation(dialog)"},
        {"three: right", [&](Dialog &d) { d.showThereBtnBeforeStatus(m, c, o, o); }, "thereBeforeBtn",
         "beforeBtnOperation(dialog)"},
        {"three: middle", [&](Dialog &d) { d.showThereBtnBeforeStatus(m, c, o, o); }, "thereAfterBtn",
         "afterBtnOperation(dialog)"},
        {"three: cancel, not answered", [&](Dialog &d) { d.showThereBtnBeforeStatus(m, c, o, o); }, "thereCancelBtn",
         QString()},
    };
    // The panels are brought in once here; the cases below only refill them and press.
    for (GRVPanelCode code : {GRVPanelCode::NoticeIn, GRVPanelCode::ConfirmationIn, GRVPanelCode::ProgressIn,
                              GRVPanelCode::ThreeButtonIn})
        load(code);
    for (const Case &cs : cases) {
        SCOPED_TRACE(cs.name);
        delegate.calls.clear();
        cs.fill(*dialog);
        click(outlet(cs.button));
        // A dropped press leaves an empty list. A list holding one empty string would not be equal
        // to it, hence the two branches.
        EXPECT_EQ(delegate.calls, cs.expected.isEmpty() ? QStringList() : QStringList{cs.expected});
    }
    // No delegate: presses go nowhere.
    dialog->setDelegate(nullptr);
    delegate.calls.clear();
    // The plain filler again, so that cleanBtn has an ordinary operation which would be recorded
    // if the former delegate were still called.
    dialog->showCleanBeforeStatus(m, c, o);
    click(outlet("cleanBtn"));
    EXPECT_TRUE(delegate.calls.isEmpty());
    // A delegate that went away is never called.
    auto gone = std::make_unique<FakeDelegate>();
    dialog->setDelegate(gone.get());
    gone.reset();
    // There is nothing to compare: the delegate has been destroyed, and the test passes if the
    // press doesn't reach it. The dialog therefore has to notice when its delegate is deleted.
    click(outlet("cleanBtn"));
}

// What the dialog logs while a test presses its buttons.
QStringList g_logged;

// Collects warnings for as long as it lives. It swallows everything logged in that time, so keep
// its scope down to the presses being tested.
struct LogCapture
{
    QtMessageHandler previous;
    // Starts with an empty list, so that warnings from an earlier test aren't counted.
    LogCapture()
    {
        g_logged.clear();
        // Qt takes a plain function pointer here, so the lambda can't capture anything and writes
        // to the global list instead.
        previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext &, const QString &message) {
                if (type == QtWarningMsg)
                    g_logged.append(message);
            });
    }
    // Puts the earlier handler back, also when a failed assertion leaves the test early.
    ~LogCapture() { qInstallMessageHandler(previous); }
};

TEST_F(OperationDialogTest, APressThatFindsNoMethodOfItsNameIsWarnedAbout)
{
    show();
    load(GRVPanelCode::ThreeButtonIn);
    const QString m = QStringLiteral("message");
    const QString c = QStringLiteral("Cancel");
    const QString o = QStringLiteral("OK");
    // Filled before the capture starts, so that the count below covers the two presses alone.
    dialog->showThereBtnBeforeStatus(m, c, o, o);
    LogCapture log;
    click(outlet("thereCancelBtn"));   // the fake delegate has no thereCancelBtnOperation
    click(outlet("thereBeforeBtn"));   // it has beforeBtnOperation
    // Exactly one: the press that was answered must not warn. It is an assertion because the lines
    // after it read the first entry.
    ASSERT_EQ(g_logged.size(), 1) << g_logged.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(g_logged[0].contains(QLatin1String("thereCancelBtnOperation")));
    // The warning names the delegate's class as well as the method, which tells a maintainer where
    // the method has to be added.
    EXPECT_TRUE(g_logged[0].contains(QLatin1String("FakeDelegate")));
    EXPECT_EQ(delegate.calls, QStringList{QStringLiteral("beforeBtnOperation(dialog)")});
}

TEST_F(OperationDialogTest, AWiredPressSkipsTheNameAndAnotherDelegateCutsTheWiring)
{
    show();
    load(GRVPanelCode::ConfirmationIn);
    // This filler makes cleanBtn mean removePhoto, an operation that has a signal as well as a
    // name.
    dialog->showCleanBeforeStatus2(QStringLiteral("message"), QStringLiteral("Cancel"), QStringLiteral("OK"));
    FakeDelegate wired;
    // The delegate is set before the connection is made, because changing the delegate cuts
    // existing wiring to the one before.
    dialog->setDelegate(&wired);
    QObject::connect(dialog.get(), &Dialog::removePhotoRequested, &wired, [&wired](Dialog *d) {
        wired.calls << QStringLiteral("wired removePhoto") + (d ? QStringLiteral("(dialog)") : QString());
    });
    LogCapture log;
    click(outlet("cleanBtn"));
    // This delegate also has a removePhoto() slot. Had the press gone both ways, the list would
    // hold "removePhoto()" too, and in real use the photo would be removed twice.
    EXPECT_EQ(wired.calls, QStringList{QStringLiteral("wired removePhoto(dialog)")}) << "called once, not by name too";
    // Another delegate: the wiring to the one before is cut, the new one is answered by name.
    wired.calls.clear();
    // Only the delegate is changed, with no disconnect here: the dialog itself has to drop the
    // connection to the earlier object.
    dialog->setDelegate(&delegate);
    click(outlet("cleanBtn"));
    EXPECT_TRUE(wired.calls.isEmpty());
    EXPECT_EQ(delegate.calls, QStringList{QStringLiteral("removePhoto()")});
    // Neither way of answering may warn: the wired press never needed the name, and the second one
    // found it.
    EXPECT_TRUE(g_logged.isEmpty()) << g_logged.join(QLatin1Char('\n')).toStdString();
}

TEST_F(OperationDialogTest, QuestionsReturnTheAnswerPressed)
{
    show();
    load(GRVPanelCode::ConfirmationIn);
    // Queued first, because showAlert() doesn't return until the question is answered.
    inNextModalRun([&] { click(outlet("cleanBtn")); });
    EXPECT_EQ(dialog->showAlert(QStringLiteral("Quit?"), QStringLiteral("NO"), QStringLiteral("YES")), Dialog::Ok);
    // Cancel stands between two OKs, so an answer left over from the question before would show up
    // in either direction.
    inNextModalRun([&] { click(outlet("cancelBtn")); });
    EXPECT_EQ(dialog->showAlert(QStringLiteral("Quit?"), QStringLiteral("NO"), QStringLiteral("YES")), Dialog::Cancel);
    inNextModalRun([&] { click(outlet("cleanBtn")); });
    EXPECT_EQ(dialog->showAlert(QStringLiteral("Quit?"), QStringLiteral("NO"), QStringLiteral("YES")), Dialog::Ok);
    EXPECT_TRUE(delegate.calls.isEmpty());   // answers are not delegate operations

    load(GRVPanelCode::NoticeIn);
    measurer->widths.insert(QStringLiteral("Okay!"), 78);
    inNextModalRun([&] {
        // As a question the same 78 pixel title exceeds 76 and gives 78 + 20 = 98. The width is
        // read inside the modal run, while the question is up.
        EXPECT_EQ(outlet("okBtn")->width(), 98);   // the question's threshold is 76
        click(outlet("okBtn"));
    });
    // The form with a single title asks through the notice panel, where OK is the only answer.
    EXPECT_EQ(dialog->showAlert(QStringLiteral("Note"), QStringLiteral("Okay!")), Dialog::Ok);
}

TEST_F(OperationDialogTest, InterruptedQuestionIsANo)
{
    show();
    struct Case
    {
        const char *name;
        // The pointers are passed by reference so that a case can destroy the fixture's own window
        // or dialog while the question is waiting.
        std::function<void(std::unique_ptr<QWidget> &, std::unique_ptr<Dialog> &)> interrupt;
    };
    const Case cases[] = {
        {"modal run stopped", [](auto &, auto &) { ModalRunRegistry::shared().stopCurrent(); }},
        {"window closed", [](auto &w, auto &) { w->close(); }},
        {"dialog destroyed", [](auto &, auto &d) { d.reset(); }},
        {"host destroyed", [](auto &w, auto &) { w.reset(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases that destroy something leave an empty pointer behind; whatever is missing is
        // made again, so the cases don't depend on their order.
        if (!window) {
            window = std::make_unique<QWidget>();
            window->resize(800, 600);
        }
        if (!dialog)
            dialog = std::make_unique<Dialog>();
        // Needed in each round: the window may be new, or closed by the case before.
        show();
        load(GRVPanelCode::ConfirmationIn);
        // A first question answered OK: the interrupted one must not return that answer.
        inNextModalRun([&] { click(outlet("cleanBtn")); });
        ASSERT_EQ(dialog->showAlert(QStringLiteral("Delete?"), QStringLiteral("No"), QStringLiteral("Yes")), Dialog::Ok);
        inNextModalRun([&] { c.interrupt(window, dialog); });
        // The dialog may be destroyed while showAlert() is still running on it, which empties the
        // fixture's pointer. The call must then still return Cancel without touching its own
        // members after the modal run.
        Dialog *asked = dialog.get();
        EXPECT_EQ(asked->showAlert(QStringLiteral("Delete?"), QStringLiteral("No"), QStringLiteral("Yes")), Dialog::Cancel);
        // An interrupted run has to be taken off the registry too; a leftover entry would make the
        // program look as if a question were still open.
        EXPECT_FALSE(ModalRunRegistry::shared().isRunning());
    }
}

TEST_F(OperationDialogTest, NewAlbumQuestion)
{
    show();
    load(GRVPanelCode::NewAlbumIn);
    auto *name = outlet<QLineEdit>("newAlbumNewName");
    auto *ok = outlet<GRVGeneralButton>("albumOkBtn");
    inNextModalRun([&] {
        // With no name typed there is nothing to create, so OK can't be pressed yet.
        EXPECT_FALSE(ok->isEnabled());
        QTest::keyClicks(name, QStringLiteral("   "));
        EXPECT_FALSE(ok->isEnabled());   // a blank name is no name
        // setText() replaces the blanks, and the button must follow a change made by code as well
        // as one that was typed.
        name->setText(QStringLiteral("Holiday"));
        EXPECT_TRUE(ok->isEnabled());
        click(ok);
    });
    EXPECT_EQ(dialog->showAddNewAlbum(QStringLiteral("New album"), QStringLiteral("Cancel"), QStringLiteral("OK")),
              Dialog::Ok);
    EXPECT_EQ(dialog->getAlbumNewName(), QStringLiteral("Holiday"));
    // The field keeps the earlier name; OK without typing returns it again.
    inNextModalRun([&] { click(ok); });
    EXPECT_EQ(dialog->showAddNewAlbum(QStringLiteral("New album"), QStringLiteral("Cancel"), QStringLiteral("OK")),
              Dialog::Ok);
    EXPECT_EQ(dialog->getAlbumNewName(), QStringLiteral("Holiday"));
    load(GRVPanelCode::NewAlbumOut);
}

TEST_F(OperationDialogTest, EnterConfirmsATypedAlbumName)
{
    show();
    load(GRVPanelCode::NewAlbumIn);
    auto *name = outlet<QLineEdit>("newAlbumNewName");
    inNextModalRun([&] {
        // Keys are sent to the native window and not to the field, so they take the real path
        // through the focus. They arrive only if the panel gave the field the focus.
        QWindow *window = name->window()->windowHandle();
        ASSERT_TRUE(window);
        // If Return were accepted with an empty name, the question would end here, before a letter
        // was typed.
        QTest::keyClick(window, Qt::Key_Return);   // nothing typed yet: no answer
        for (const char c : {'T', 'r', 'i', 'p'})
            QTest::keyClick(window, c);
        // Checked before the confirming Return, which shows that the first Return neither closed
        // the panel nor left anything in the field.
        EXPECT_EQ(name->text(), QStringLiteral("Trip"));
        QTest::keyClick(window, Qt::Key_Return);
    });
    EXPECT_EQ(dialog->showAddNewAlbum(QStringLiteral("New album"), QStringLiteral("Cancel"), QStringLiteral("OK")),
              Dialog::Ok);
    EXPECT_EQ(dialog->getAlbumNewName(), QStringLiteral("Trip"));
    load(GRVPanelCode::NewAlbumOut);
}

// A widget of the host behind the panels, with the focus before they come: records its keys.
class KeyRecorder : public QWidget
{
public:
    explicit KeyRecorder(QWidget *parent)
        : QWidget(parent)
    {
        // A plain QWidget takes no focus by default, and without it the recorder would never
        // receive a key.
        setFocusPolicy(Qt::StrongFocus);
        setGeometry(10, 300, 100, 100);
    }
    QList<int> keys;

protected:
    // The base isn't called, so the key counts as handled here and isn't passed on to the parent.
    void keyPressEvent(QKeyEvent *event) override { keys << event->key(); }
};

TEST_F(OperationDialogTest, EveryPanelWithButtonsTakesTheKeysUntilItGoes)
{
    // Made before show() because a child added to a window already on screen stays hidden until
    // shown itself, and a hidden widget can't hold the focus. The window owns it.
    auto *behind = new KeyRecorder(window.get());
    show();
    // Fetched after show(), since the handle exists only once the native window has been created.
    QWindow *handle = window->windowHandle();
    const QString m = QStringLiteral("message");
    const QString c = QStringLiteral("Cancel");
    const QString o = QStringLiteral("OK");
    using Keys = std::vector<std::pair<int, Qt::KeyboardModifiers>>;
    struct Case
    {
        const char *name;
        GRVPanelCode in, out;
        std::function<void(Dialog &)> fill;
        // Pressed in this order while the panel is up. The expected list is the outcome of the
        // whole sequence, so a key that should do nothing is checked as well.
        Keys keys;
        QStringList expected;
    };
    // On a confirmation the focus starts on cancel: the first Space does nothing, one Tab goes to
    // confirm, and a second comes back round to cancel. In the progress case Return comes first
    // and must not stop the work; only Esc does. The notice has a single button, so Return and Esc
    // both press it.
    const Case cases[] = {
        {"notice: Return",
         GRVPanelCode::NoticeIn,
         GRVPanelCode::NoticeOut,
         [&](Dialog &d) { d.showNoSelectStatus(m, o); },
         {{Qt::Key_Return, {}}},
         {"okBtnOperation(dialog)"}},
        {"notice: Esc",
         GRVPanelCode::NoticeIn,
         GRVPanelCode::NoticeOut,
         [&](Dialog &d) { d.showNoSelectStatus(m, o); },
         {{Qt::Key_Escape, {}}},
         {"okBtnOperation(dialog)"}},
        {"confirmation: Return keeps everything",
         GRVPanelCode::ConfirmationIn,
         GRVPanelCode::ConfirmationOut,
         [&](Dialog &d) { d.showCleanBeforeStatus(m, c, o); },
         {{Qt::Key_Return, {}}},
         {"cancelBtnOperation(dialog)"}},
        {"confirmation: Enter keeps everything",
         GRVPanelCode::ConfirmationIn,
         GRVPanelCode::ConfirmationOut,
         [&](Dialog &d) { d.showCleanBeforeStatus(m, c, o); },
         {{Qt::Key_Enter, Qt::KeypadModifier}},
         {"cancelBtnOperation(dialog)"}},
        {"confirmation: Esc",
         GRVPanelCode::ConfirmationIn,
         GRVPanelCode::ConfirmationOut,
         [&](Dialog &d) { d.showCleanBeforeStatus(m, c, o); },
         {{Qt::Key_Escape, {}}},
         {"cancelBtnOperation(dialog)"}},
        {"confirmation: Space presses only a button Tab went to",
         GRVPanelCode::ConfirmationIn,
         GRVPanelCode::ConfirmationOut,
         [&](Dialog &d) { d.showCleanBeforeStatus(m, c, o); },
         {{Qt::Key_Space, {}}, {Qt::Key_Tab, {}}, {Qt::Key_Space, {}}},
         {"cleanBtnOperation(dialog)"}},
        {"confirmation: Tab goes round",
         GRVPanelCode::ConfirmationIn,
         GRVPanelCode::ConfirmationOut,
         [&](Dialog &d) { d.showCleanBeforeStatus(m, c, o); },
         {{Qt::Key_Tab, {}}, {Qt::Key_Tab, {}}, {Qt::Key_Space, {}}},
         {"cancelBtnOperation(dialog)"}},
        {"three buttons: Return",
         GRVPanelCode::ThreeButtonIn,
         GRVPanelCode::ThreeButtonOut,
         [&](Dialog &d) { d.showThereBtnBeforeStatus(m, c, o, o); },
         {{Qt::Key_Return, {}}},
         {"beforeBtnOperation(dialog)"}},
        {"three buttons: Shift+Tab",
         GRVPanelCode::ThreeButtonIn,
         GRVPanelCode::ThreeButtonOut,
         [&](Dialog &d) { d.showThereBtnBeforeStatus(m, c, o, o); },
         {{Qt::Key_Backtab, Qt::ShiftModifier}, {Qt::Key_Space, {}}},
         {"afterBtnOperation(dialog)"}},
        {"progress: Esc stops",
         GRVPanelCode::ProgressIn,
         GRVPanelCode::ConfirmationOut,
         [&](Dialog &d) { d.showCleanDoingStatus(m, nullptr, {}, o, {}); },
         {{Qt::Key_Return, {}}, {Qt::Key_Escape, {}}},
         {"doingStopBtnOperation(dialog)"}},
    };
    for (const Case &cs : cases) {
        SCOPED_TRACE(cs.name);
        // The recorder gets the focus back before each case, since the last check of a case is
        // that it returns there.
        behind->setFocus();
        behind->keys.clear();
        delegate.calls.clear();
        // Filled before the panel comes in, so the titles and the meaning of the buttons are in
        // place when it takes the focus.
        cs.fill(*dialog);
        load(cs.in);
        QWidget *focus = window->focusWidget();
        EXPECT_TRUE(focus && dialog->view()->isAncestorOf(focus)) << "the panel takes the focus";
        // Keys meant for what is behind reach nothing there, and the focus cannot go back to it.
        QTest::keyClick(handle, Qt::Key_A);
        // A key with Ctrl takes the shortcut route as well, and that must not lead past the panel
        // either.
        QTest::keyClick(handle, Qt::Key_A, Qt::ControlModifier);
        // Even a direct request for the focus, as after a click on the widget, is refused while a
        // panel is up.
        behind->setFocus(Qt::MouseFocusReason);
        EXPECT_FALSE(behind->hasFocus());
        for (const auto &[key, modifiers] : cs.keys)
            QTest::keyClick(handle, Qt::Key(key), modifiers);
        EXPECT_EQ(delegate.calls, cs.expected);
        EXPECT_TRUE(behind->keys.isEmpty());
        // The recording delegate doesn't close anything, so the panel stays up until its hide code
        // is loaded here.
        load(cs.out);
        EXPECT_TRUE(behind->hasFocus()) << "the focus goes back where it was";
        QTest::keyClick(handle, Qt::Key_A);
        EXPECT_EQ(behind->keys, QList<int>{Qt::Key_A});
    }
}

// Every confirmation destroys or abandons something when confirmed (a delete, a clean, a quit
// while work runs, a stop): the answer Return gives, the button the panel starts on and the one
// drawn as the default (the blue face) is the one that keeps everything. The confirm has the
// plain face, and no white title on it, also once the mouse went over it.
TEST_F(OperationDialogTest, ReturnOnEveryConfirmationKeepsEverything)
{
    show();
    QWindow *handle = window->windowHandle();
    // Finds the buttons of the confirmation that carry the blue face, leaving out hidden ones. It
    // returns a list so that two blue buttons, or none, fail the comparison.
    const auto drawnAsDefault = [&] {
        QList<QWidget *> blue;
        for (GRVGeneralButton *button : dialog->panel(Panel::Confirmation)->findChildren<GRVGeneralButton *>())
            if (button->isVisibleTo(button->parentWidget()) && button->leftImageName().startsWith(QStringLiteral("btn_smallBlun")))
                blue.append(button);
        return blue;
    };
    const QString m = QStringLiteral("Delete 2 item(s) from the device? This cannot be undone.");
    const QString no = QStringLiteral("No");
    const QString yes = QStringLiteral("Yes");
    struct Case
    {
        const char *name;
        std::function<void(Dialog &)> fill;
    };
    const Case cases[] = {
        {"showCleanBeforeStatus", [&](Dialog &d) { d.showCleanBeforeStatus(m, no, yes); }},
        {"showCleanBeforeStatus with a title",
         [&](Dialog &d) {
             // The form with a title takes a list of messages instead of one, and has to follow
             // the same rule for the default button.
             d.showCleanBeforeStatus(QStringLiteral("Clean"), {m, m}, no, yes);
         }},
        {"showCleanBeforeStatus1", [&](Dialog &d) { d.showCleanBeforeStatus1(m, no, yes); }},
        {"showCleanBeforeStatus2 (the photo delete)", [&](Dialog &d) { d.showCleanBeforeStatus2(m, no, yes); }},
        {"showCleanBeforeStatus3", [&](Dialog &d) { d.showCleanBeforeStatus3(m, no, yes); }},
    };
    for (const Case &cs : cases) {
        SCOPED_TRACE(cs.name);
        delegate.calls.clear();
        cs.fill(*dialog);
        load(GRVPanelCode::ConfirmationIn);
        auto *cancel = outlet<GRVGeneralButton>("cancelBtn");
        // Return and Esc both lead to the cancel button, so no single key confirms straight away.
        EXPECT_EQ(dialog->defaultKeyButton(), cancel);
        EXPECT_EQ(dialog->cancelKeyButton(), cancel);
        EXPECT_TRUE(cancel->hasFocus()) << "the panel starts on No";
        EXPECT_EQ(drawnAsDefault(), QList<QWidget *>{cancel}) << "No is drawn as the default";
        EXPECT_EQ(cancel->currentTitleText(), no) << "the titles stay";
        auto *clean = outlet<GRVGeneralButton>("cleanBtn");
        EXPECT_EQ(clean->currentTitleText(), yes);
        // Hovering can switch a button to another title style, so the colour is read after the
        // mouse has gone over it.
        QTest::mouseMove(clean);
        EXPECT_NE(clean->currentTitleStyle().colour, QColor(Qt::white)) << "a white title on the plain face";
        QTest::keyClick(handle, Qt::Key_Return);
        EXPECT_EQ(delegate.calls, QStringList{QStringLiteral("cancelBtnOperation(dialog)")});
        load(GRVPanelCode::ConfirmationOut);
    }
    // The quit question while work runs: Return answers NO, the one drawn as the default.
    load(GRVPanelCode::ConfirmationIn);
    // Read while the question is up and compared afterwards, because showAlert() blocks until it
    // is answered.
    QList<QWidget *> drawn;
    QWidget *returnPresses = nullptr;
    inNextModalRun([&] {
        drawn = drawnAsDefault();
        returnPresses = dialog->defaultKeyButton();
        QTest::keyClick(handle, Qt::Key_Return);
    });
    EXPECT_EQ(dialog->showAlert(QStringLiteral("A task is still running. Quit CorvoPhoto anyway?"), QStringLiteral("NO"),
                                QStringLiteral("YES")),
              Dialog::Cancel);
    // The one blue button must be the very button that Return presses; otherwise the panel would
    // show one default and act on another.
    EXPECT_EQ(drawn, QList<QWidget *>{returnPresses});
    load(GRVPanelCode::ConfirmationOut);
}

TEST_F(OperationDialogTest, AnotherDialogsPanelWaitsOutOfSightWhileAQuestionIsShown)
{
    show();
    QWindow *handle = window->windowHandle();
    // A run's progress (this dialog), then the run's question (another dialog) on the same host.
    dialog->showCleanDoingStatus(QStringLiteral("Deleting..."), nullptr, {}, QStringLiteral("Stop"), {});
    load(GRVPanelCode::ProgressIn);
    auto *stop = outlet<GRVGeneralButton>("stopBtn");
    ASSERT_TRUE(stop->isVisible());
    // A second dialog with its own delegate on the same host, so a key that goes to the wrong
    // dialog shows up in the wrong list.
    Dialog question;
    FakeDelegate answers;
    question.setDelegate(&answers);
    question.showCleanBeforeStatus(QStringLiteral("Copy the changed photos first?"), QStringLiteral("Cancel"),
                                   QStringLiteral("OK"));
    QSignalSpy done(&question, &Dialog::codeFinished);
    // Loaded directly and not through load(), which works on the fixture's dialog and waits to the
    // end; the next check has to come before the slide has run.
    question.loadViewController(window.get(), GRVPanelCode::ConfirmationIn);
    EXPECT_FALSE(stop->isVisible()) << "never Stop and OK at once, from the question's first moment";
    ASSERT_TRUE(done.wait(60000));
    QTest::keyClick(handle, Qt::Key_Return);
    EXPECT_EQ(answers.calls, QStringList{QStringLiteral("cancelBtnOperation(dialog)")});
    EXPECT_TRUE(delegate.calls.isEmpty()) << "the keys went to the question only";
    done.clear();
    // Hiding isn't awaited yet either: the checks that follow belong to the time while the
    // question is still sliding away.
    question.loadViewController(window.get(), GRVPanelCode::ConfirmationOut);
    EXPECT_FALSE(stop->isVisible()) << "not while the question slides away";
    // The question has been answered and the progress isn't back yet, so an Esc now must neither
    // stop the work nor answer again.
    QTest::keyClick(handle, Qt::Key_Escape);   // meanwhile keys reach neither
    EXPECT_TRUE(delegate.calls.isEmpty());
    ASSERT_TRUE(done.wait(60000));
    // Once the question has finished hiding, the waiting panel returns without a code of its own
    // being loaded.
    EXPECT_TRUE(stop->isVisible()) << "the progress comes back";
    EXPECT_TRUE(stop->hasFocus()) << "with the keys";
    // The same key that was ignored during the slide now stops the work, exactly once.
    QTest::keyClick(handle, Qt::Key_Escape);
    EXPECT_EQ(delegate.calls, QStringList{QStringLiteral("doingStopBtnOperation(dialog)")});
}

TEST_F(OperationDialogTest, AWaitingQuestionAnswersEscAndReturn)
{
    show();
    QWindow *handle = window->windowHandle();
    // Both keys give Cancel: Esc always means no, and Return presses the default, which on a
    // confirmation is the button that keeps everything.
    for (const auto &[key, answer] : {std::pair{Qt::Key_Escape, Dialog::Cancel}, std::pair{Qt::Key_Return, Dialog::Cancel}}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        load(GRVPanelCode::ConfirmationIn);
        // The key is copied into the lambda under its own name because a structured binding can't
        // be captured directly before C++20.
        inNextModalRun([handle, key = key] { QTest::keyClick(handle, key); });
        EXPECT_EQ(dialog->showAlert(QStringLiteral("Quit?"), QStringLiteral("NO"), QStringLiteral("YES")), answer);
        load(GRVPanelCode::ConfirmationOut);
    }
    load(GRVPanelCode::NewAlbumIn);
    auto *name = outlet<QLineEdit>("newAlbumNewName");
    inNextModalRun([&] {
        EXPECT_TRUE(name->hasFocus()) << "the name field takes the keys";
        // Esc answers although the focus is in a text field and no name has been typed; only OK
        // needs a name.
        QTest::keyClick(handle, Qt::Key_Escape);
    });
    EXPECT_EQ(dialog->showAddNewAlbum(QStringLiteral("New album"), QStringLiteral("Cancel"), QStringLiteral("OK")),
              Dialog::Cancel);
    load(GRVPanelCode::NewAlbumOut);
}

TEST_F(OperationDialogTest, QuestionWithoutAVisibleHostIsANo)
{
    // The window is never shown and no code is loaded, so nobody could answer. The call has to
    // return at once: no click is queued here, and a modal run would never end.
    EXPECT_EQ(dialog->showAlert(QStringLiteral("Quit?"), QStringLiteral("NO"), QStringLiteral("YES")), Dialog::Cancel);
    // The refusal must not leave a run registered either.
    EXPECT_FALSE(ModalRunRegistry::shared().isRunning());
}

} // namespace

#include "OperationDialogTest.moc"
