/*
 * Tests the page that shows a transfer's progress and then its result. The first tests call its
 * static functions for percentages, texts, link markup and arrow positions directly. The others
 * build a whole view and post notifications from a worker thread: counters move the bar and its
 * label, while a completion or an error leads to the result, whose links go to a recording desktop
 * or a delegate. Since the view reacts on the GUI thread, each test has to process events before
 * it looks. The result's total comes from the last counter unless the completion names one.
 */
#include "../support/OverridingTranslator.h"
#include "ControlTestSupport.h"
#include "DesktopServices.h"
#include "GRVAnimateProgressBar.h"
#include "GRVInformation.h"
#include "GRVInformationManager.h"
#include "GRVProgressViewController.h"
#include "GRVRunNotices.h"
#include "NotificationCenter.h"
#include "StringTable.h"

#include <QCoreApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextDocument>

#include <thread>

namespace {

using View = GRVProgressViewController;

// Shared by the stored information, the view and the notifications; a notification with another
// key is ignored by the view.
const QString Key = QStringLiteral("serial-1");

// Looks up the expected words by key, so a changed translation does not break the comparisons.
QString tr(const char *key)
{
    return StringTable::localizedString(QLatin1String(key));
}

class EnglishTexts : public ::testing::Test
{
protected:
    // Needed by tests that compare with English words such as "4 of 5".
    void SetUp() override { ASSERT_TRUE(StringTable::loadLanguage(QStringLiteral("en"))); }
};

class ProgressViewRules : public EnglishTexts
{
};

TEST_F(ProgressViewRules, Percent)
{
    EXPECT_EQ(View::percent(4, 5), 80.0f);
    EXPECT_EQ(View::percent(5, 5), 100.0f);
    // A total of 0 gives 0 percent, whatever the count, instead of a division by zero.
    EXPECT_EQ(View::percent(0, 0), 0.0f);
    EXPECT_EQ(View::percent(3, 0), 0.0f);
    EXPECT_EQ(View::counterText(4, 5), QStringLiteral("4 of 5"));
}

TEST_F(ProgressViewRules, ResultTexts)
{
    // The args fill the numbered places of the format in order, and a null link means that the
    // result has no link text.
    struct Case
    {
        const char *type;
        int success, total;
        const char *title, *format, *link;
        QList<int> args;
        bool succeeded;
    };
    // In a partial result the first number is the total and the second what is missing: 4 of 5
    // gives {5, 1}. A full result has just the one number.
    const Case cases[] = {
        {"export", 5, 5, "Transfer_Import_complete", "Transfer_Export_success", "Transfer_endBtn_success", {5}, true},
        {"export", 4, 5, "Transfer_Partly_complete", "Transfer_Export_Failed", "Transfer_endBtn_success", {5, 1}, false},
        {"import", 3, 3, "Transfer_Import_complete", "Transfer_Import_success", "Transfer_Import_endBtn_success", {3}, true},
        // An import that brought nothing failed and has nothing to link to, whatever it counted.
        {"import", 0, 3, "Transfer_Failed_complete", "Transfer_Import_Nothing", nullptr, {}, false},
        {"import", 0, 0, "Transfer_Failed_complete", "Transfer_Import_Nothing", nullptr, {}, false},
        {"Convert", 2, 2, "Transfer_Conversion_complete", "Transfer_Converted_success", "Transfer_endBtn_success", {2}, true},
        {"Convert", 1, 2, "Transfer_Conversion_partly", "Transfer_Converted_Failed", "Transfer_endBtn_success", {2, 1}, false},
        // Complete before any counter: the total is 0 and a run that moved nothing succeeded in it.
        {"export", 0, 0, "Transfer_Import_complete", "Transfer_Export_success", "Transfer_endBtn_success", {0}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.success << "/" << c.total);
        const View::ResultTexts texts = View::resultTexts(QLatin1String(c.type), c.success, c.total);
        // Each arg() fills the lowest numbered place still open, so the loop depends on the order
        // of the list.
        QString expected = tr(c.format);
        for (int arg : c.args)
            expected = expected.arg(arg);
        EXPECT_EQ(texts.title, tr(c.title));
        EXPECT_EQ(texts.summary, expected);
        EXPECT_EQ(texts.linkText, c.link ? tr(c.link) : QString());
        EXPECT_EQ(texts.success, c.succeeded);
        // Our own texts always hold their link text, so every summary has its link.
        EXPECT_TRUE(texts.summary.contains(texts.linkText)) << texts.summary.toStdString();
        EXPECT_TRUE(texts.likeUrl.isEmpty());   // no address of ours under the keys
    }
}

TEST_F(ProgressViewRules, AStoppedRunSaysHowManyItDidOfHowMany)
{
    struct Case
    {
        const char *type;
        int renderings;
        const char *format;
        const char *link;
    };
    const Case cases[] = {
        {"export", 0, "Transfer_Export_Stopped", "Transfer_endBtn_success"},
        {"export", 2, "Transfer_Export_Stopped_Renderings", "Transfer_endBtn_success"},
        {"import", 0, "Transfer_Import_Stopped", "Transfer_Import_endBtn_success"},
        {"Convert", 0, "Transfer_Converted_Stopped", "Transfer_endBtn_success"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.renderings);
        // The fourth argument marks the run as stopped, with 3 of 40 done; the last is the number
        // of renderings, which selects a longer text when above 0.
        const View::ResultTexts texts = View::resultTexts(QLatin1String(c.type), 3, 40, true, c.renderings);
        QString expected = tr(c.format).arg(3).arg(40);
        // Only the format for renderings has a third place to fill, so the number is left out for
        // the others.
        if (c.renderings > 0)
            expected = expected.arg(c.renderings);
        EXPECT_EQ(texts.summary, expected);
        EXPECT_TRUE(texts.summary.startsWith(QStringLiteral("3 of 40 "))) << texts.summary.toStdString();
        EXPECT_TRUE(texts.summary.contains(tr(c.link))) << texts.summary.toStdString();
    }
}

TEST_F(ProgressViewRules, ErrorTexts)
{
    // The message is given here as a text key, while ErrorShowsAFailureAtOnce posts the translated
    // words. Both have to end up as the same readable text.
    const View::ResultTexts texts = View::errorTexts(QStringLiteral("MSG_SystemError_Unknown_Error"), 2, 7);
    EXPECT_FALSE(texts.success);
    EXPECT_EQ(texts.title, tr("Transfer_Error_complete"));
    EXPECT_TRUE(texts.summary.contains(tr("MSG_SystemError_Unknown_Error")));
    EXPECT_TRUE(texts.summary.contains(QStringLiteral("2 of 7")));
}

TEST_F(ProgressViewRules, SummaryIsTextWithOneLink)
{
    // Holds a percent sign, a tag, an ampersand and the link text twice, to show that the text is
    // escaped and that one occurrence becomes the link.
    const QString summary = QStringLiteral("100% <b>done</b> & Show in folder, Show in folder");
    const QString html = View::summaryHtml(summary, QStringLiteral("Show in folder"));
    QTextDocument document;
    document.setHtml(html);
    EXPECT_EQ(document.toPlainText(), summary);   // shown literally
    EXPECT_EQ(html.count(QStringLiteral("<a ")), 1);
    // If the link text does not occur in the summary, the summary stays without a link.
    EXPECT_FALSE(View::summaryHtml(summary, QStringLiteral("missing")).contains(QStringLiteral("<a ")));
}

TEST_F(ProgressViewRules, Arrows)
{
    // Every arrow moves 90 to the right in one cycle. The one arriving at 0 becomes opaque while
    // the one leaving it fades, so the end looks like the start shifted by one arrow, and the loop
    // can begin again without a visible jump.
    const auto start = View::arrowsAt(0);
    const auto end = View::arrowsAt(1);
    const double startX[] = {-180, -90, 0, 90};
    const double endX[] = {-90, 0, 90, 180};
    const double startOpacity[] = {0.2, 0.2, 1.0, 0.2};
    const double endOpacity[] = {0.2, 1.0, 0.2, 0.2};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(start[i].dx, startX[i], 1e-6);
        EXPECT_NEAR(end[i].dx, endX[i], 1e-6);
        EXPECT_NEAR(start[i].opacity, startOpacity[i], 1e-6);
        EXPECT_NEAR(end[i].opacity, endOpacity[i], 1e-6);
    }
    // Halfway in time is also halfway in distance, since the easing is symmetric: -90 + 45 = -45.
    EXPECT_NEAR(View::arrowsAt(0.5)[1].dx, -45, 1e-6);   // eased, symmetric
}

// Installed in place of the real desktop services, it reports success and keeps each address, so
// nothing opens while the tests run.
class RecordingDesktop : public DesktopServices
{
public:
    bool openUrl(const QUrl &url) override
    {
        urls.append(url);
        return true;
    }
    QList<QUrl> urls;
};

// The view cannot know this local type and has to reach the slot by name, so its name and its bool
// parameter are part of what is tested.
class JumpDelegate : public QObject
{
    Q_OBJECT

public:
    QList<bool> jumps;

public Q_SLOTS:
    void importJumpView(bool intoLibrary) { jumps.append(intoLibrary); }
};

// Sets up one view with its information, delegate and desktop. The view has two possible owners,
// the unique_ptr here and its parent window, which is why the order at the end matters.
class ProgressViewTest : public ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        ASSERT_TRUE(StringTable::loadLanguage(QStringLiteral("en")));
        ASSERT_TRUE(config.isValid());
        GRVPhotoSource source;
        source.uniqueKey = Key;
        information = std::make_shared<GRVInformation>(source, config.path());
        // Stored under the key before the view gets the manager, because the link tests expect the
        // view to find the device's export and import paths there.
        manager.setInformation(Key, information);
        desktop = std::make_shared<RecordingDesktop>();
        DesktopServices::setCurrent(desktop);
        view = std::make_unique<View>(Key, &delegate, window.get());
        view->setInformationManager(&manager);
    }
    void TearDown() override
    {
        // Must come before the base class's part: if the window went first it would delete the
        // view as its child, and the unique_ptr would delete it a second time.
        view.reset();
        DesktopServices::setCurrent(nullptr);
        ControlTest::TearDown();
    }

    // Posts from a worker thread, as the runs do.
    static void postFromWorker(const QString &name, const QVariant &object, const QVariantMap &info)
    {
        // The references stay valid because the thread is joined before the function returns. The
        // join ends the posting, not the handling: the view still needs the event loop of the
        // test's thread.
        std::thread worker([&] { NotificationCenter::defaultCenter().postNotification(name, object, info); });
        worker.join();
    }
    static QVariantMap counter(int current, int total, const QString &key = Key)
    {
        QVariantMap info{{QStringLiteral("CurItemIndex"), current}, {QStringLiteral("TotalItemCount"), total}};
        // An empty key is left out altogether, which gives the keyless notification that every
        // view accepts.
        if (!key.isEmpty())
            info.insert(QStringLiteral("IPodUniqueKey"), key);
        return info;
    }
    static QVariantMap complete(const QString &type, int success, const QVariantMap &more = {})
    {
        QVariantMap info{{QStringLiteral("successNum"), success}, {QStringLiteral("type"), type},
                         {QStringLiteral("IPodUniqueKey"), Key}};
        // Inserted last, so an entry in `more` adds to the standard ones or replaces one with the
        // same name.
        info.insert(more);
        return info;
    }
    // Lets queued work reach the view.
    static void settle()
    {
        // Handling one event can queue another, so a single round might stop short.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // Finds the label by its object name; renaming it in the view gives a null pointer here.
    QLabel *label(const char *name) const { return view->findChild<QLabel *>(QLatin1String(name)); }
    void completeAndWait(const QString &type, int success, const QVariantMap &more = {})
    {
        // Created before the posting, so the signal cannot be missed.
        QSignalSpy shown(view.get(), &View::resultShown);
        postFromWorker(QStringLiteral("Trans_Complete"), tr("MSG_COM_Transfer_Completed"), complete(type, success, more));
        settle();
        EXPECT_EQ(view->state(), View::State::Progress);   // the result waits two seconds
        // A failed ASSERT leaves this helper but not the test that called it, so the caller's own
        // checks still run.
        ASSERT_TRUE(shown.wait(60000));
    }

    // A new view on the shown window, for the next case of a table.
    void freshView()
    {
        // The new view is built before the assignment destroys the old one, so for a moment both
        // exist on the window.
        view = std::make_unique<View>(Key, &delegate, window.get());
        view->setInformationManager(&manager);
        show();
        // A child added to a window that is already visible stays hidden until it is shown itself,
        // and the layout checks need it laid out.
        view->show();
    }

    QTemporaryDir config;
    std::shared_ptr<GRVInformation> information;
    GRVInformationManager manager;
    std::shared_ptr<RecordingDesktop> desktop;
    JumpDelegate delegate;
    // Declared last, so it is destroyed before the manager and the delegate it was given pointers
    // to.
    std::unique_ptr<View> view;
};

TEST_F(ProgressViewTest, CountersFromAWorker)
{
    show();
    GRVAnimateProgressBar *bar = view->animateProgressView();
    postFromWorker(QStringLiteral("Trans_CounterProgress"), {}, counter(4, 5));
    // progress() is the target, set at once to 4 / 5 = 80, while currentProgress() is what the bar
    // shows and is still on its way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->progress() == 80.0f; }, 60000));
    EXPECT_TRUE(bar->isGliding());
    EXPECT_EQ(label("progressTag")->text(), QStringLiteral("4 of 5"));
    postFromWorker(QStringLiteral("Trans_CounterProgress"), {}, counter(5, 5));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->progress() == 100.0f; }, 60000));
    EXPECT_EQ(bar->currentProgress(), 100.0f);   // at once
    EXPECT_FALSE(bar->isGliding());
    // An empty count must take the bar back from 100 to 0 as well as change the label.
    postFromWorker(QStringLiteral("Trans_CounterProgress"), {}, counter(0, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return label("progressTag")->text() == QStringLiteral("0 of 0"); }, 60000));
    EXPECT_EQ(bar->progress(), 0.0f);
}

TEST_F(ProgressViewTest, MessagesAreShownLiterally)
{
    postFromWorker(QStringLiteral("Trans_Current_Message"), QStringLiteral("100% <b>copied</b>"), {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !label("titleStr")->text().isEmpty(); }, 60000));
    EXPECT_EQ(label("titleStr")->text(), QStringLiteral("100% <b>copied</b>"));
    EXPECT_EQ(label("titleStr")->textFormat(), Qt::PlainText);
}

TEST_F(ProgressViewTest, AnotherDevicesNotificationsAreIgnored)
{
    // The foreign notifications go first and the accepted one last. They are handled in the order
    // posted, so once the total is 4 the view has already had the chance to react to the other
    // two.
    postFromWorker(QStringLiteral("Trans_CounterProgress"), {}, counter(1, 9, QStringLiteral("serial-2")));
    postFromWorker(QStringLiteral("Trans_Error"), QStringLiteral("MSG_SystemError_Unknown_Error"),
                   {{QStringLiteral("IPodUniqueKey"), QStringLiteral("serial-2")}});
    postFromWorker(QStringLiteral("Trans_CounterProgress"), {}, counter(2, 4, QString()));   // keyless counts
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->allTotalCount() == 4; }, 60000));
    settle();
    EXPECT_EQ(label("progressTag")->text(), QStringLiteral("2 of 4"));
    EXPECT_EQ(view->state(), View::State::Progress);
}

TEST_F(ProgressViewTest, CompleteShowsTheResultTwoSecondsLater)
{
    show();
    // This counter supplies the total of 5; the completion below names only 4 successes, which
    // makes the result a partial one.
    postFromWorker(QStringLiteral("Trans_CounterProgress"), {}, counter(5, 5));
    completeAndWait(QStringLiteral("export"), 4, {{QStringLiteral("ExprotPath"), QStringLiteral("/tmp/out")}});
    EXPECT_EQ(view->state(), View::State::Result);
    EXPECT_FALSE(view->isObserving());
    EXPECT_FALSE(view->arrowsRunning());
    EXPECT_TRUE(view->animateProgressView()->isStopped());
    EXPECT_EQ(label("completeTitleText")->text(), tr("Transfer_Partly_complete"));
    QTextDocument summary;
    summary.setHtml(label("textView")->text());
    // The total comes first, then 5 - 4 = 1 for the item that failed.
    EXPECT_EQ(summary.toPlainText(), tr("Transfer_Export_Failed").arg(5).arg(1));
    EXPECT_EQ(view->exprotPath(), QStringLiteral("/tmp/out"));
    // Later notifications of the run change nothing.
    postFromWorker(QStringLiteral("Trans_Current_Message"), QStringLiteral("late"), {});
    settle();
    EXPECT_NE(label("titleStr")->text(), QStringLiteral("late"));
}

// A run that left items out is never titled complete, and its result names each item it left
// out with the reason its result log holds; past the first twenty it says how many more.
TEST_F(ProgressViewTest, ARunThatLeftItemsOutIsPartlyDoneAndSaysWhy)
{
    // In each row the successes and the left-out items add up to the total, as in 5 + 25 = 30.
    struct Case
    {
        const char *name;
        const char *type;
        int success, total;
        int leftOut;
        const char *title;
    };
    const Case cases[] = {
        {"an export with one photo left out", "export", 2, 3, 1, "Transfer_Partly_complete"},
        {"an export that exported nothing", "export", 0, 2, 2, "Transfer_Failed_complete"},
        {"an import with one picture left out", "import", 2, 3, 1, "Transfer_Partly_complete"},
        {"an export with many left out", "export", 5, 30, 25, "Transfer_Partly_complete"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        freshView();
        // The total reaches the view through this counter, because the completion below does not
        // carry one.
        postFromWorker(QStringLiteral("Trans_CounterProgress"), {}, counter(c.total, c.total));
        QStringList leftOut;
        for (int i = 0; i < c.leftOut; ++i)
            leftOut << QStringLiteral("IMG_%1.JPG: The device did not answer (AFCFileRefOpen failed)").arg(i);
        completeAndWait(QLatin1String(c.type), c.success,
                        {{QStringLiteral("ExprotPath"), QStringLiteral("/tmp/out")}, {QStringLiteral("leftOut"), leftOut}});
        EXPECT_EQ(label("completeTitleText")->text(), tr(c.title));
        EXPECT_NE(label("completeTitleText")->text(), tr("Transfer_Import_complete"));
        QTextDocument summary;
        summary.setHtml(label("textView")->text());
        const QString shown = summary.toPlainText();
        EXPECT_TRUE(shown.contains(tr("Transfer_Left_Out_Title"))) << shown.toStdString();
        // Only the first twenty lines are listed in full, so the rest are not looked for by name.
        for (int i = 0; i < std::min(c.leftOut, 20); ++i)
            EXPECT_TRUE(shown.contains(leftOut[i])) << leftOut[i].toStdString();
        // With 25 left out, 20 are named and the closing line speaks of 5 more.
        if (c.leftOut > 20)
            EXPECT_TRUE(shown.contains(tr("Transfer_Left_Out_More").arg(c.leftOut - 20))) << shown.toStdString();
        // All of it in sight: the text is as high as its lines, inside the view (scrolling
        // where the page is too low for it), the link under it below it.
        const QLabel *text = label("textView");
        const auto *scroll = view->findChild<QScrollArea *>(QStringLiteral("textViewScroll"));
        ASSERT_TRUE(scroll);
        // heightForWidth gives the height that the wrapped text needs at the label's present
        // width; anything less would hide lines.
        EXPECT_GE(text->height(), text->heightForWidth(text->width())) << "lines cut off below";
        EXPECT_LE(scroll->geometry().bottom(), view->height());
        EXPECT_GT(label("likeLink")->geometry().top(), scroll->geometry().bottom());
        // A page that shows the result later shows the same words.
        ASSERT_TRUE(view->completion());
        // The completion object is kept with the result, and its notice has to carry the left-out
        // lines too, not just the summary.
        EXPECT_TRUE(view->completion()->notice().text.contains(leftOut[0]));
    }
}

// A summary taller than the page (twenty left-out items with long reasons) scrolls within the
// page from its first line; the view never reaches past the page's lower edge.
TEST_F(ProgressViewTest, ASummaryTallerThanThePageScrollsWithinIt)
{
    auto *page = new QWidget(window.get());   // the window's: the view goes first, at tear-down
    page->resize(520, 572);
    // Replaces the view from SetUp with one whose parent is the fixed-size page, so the height
    // available is known and not left to the window.
    view = std::make_unique<View>(Key, &delegate, page);
    view->setInformationManager(&manager);
    show();
    page->show();
    view->show();
    postFromWorker(QStringLiteral("Trans_CounterProgress"), {}, counter(25, 25));
    QStringList leftOut;
    // Each reason repeats a phrase of 22 characters six times, 132 in all, to make the entries
    // long enough to outgrow the page.
    for (int i = 0; i < 25; ++i)
        leftOut << QStringLiteral("IMG_%1.JPG: the device did not take the picture, and said so at length: %2")
                       .arg(i)
                       .arg(QString(QStringLiteral("a reason that goes on ")).repeated(6));
    completeAndWait(QStringLiteral("import"), 0, {{QStringLiteral("leftOut"), leftOut}});
    const QLabel *text = label("textView");
    auto *scroll = view->findChild<QScrollArea *>(QStringLiteral("textViewScroll"));
    ASSERT_TRUE(text && scroll);
    EXPECT_LE(view->geometry().bottom(), page->height()) << "the result runs past the page";
    EXPECT_GE(text->height(), text->heightForWidth(text->width())) << "lines cut off below";
    // Confirms that the text really is too tall; without that, the scroll bar checks would prove
    // nothing.
    EXPECT_GT(text->height(), scroll->viewport()->height()) << "the list is taller than its room here";
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0) << "from its first line";
    EXPECT_GT(label("likeLink")->geometry().top(), scroll->geometry().bottom());
}

// A run that names its own total (an import: the pictures chosen, those left out before the copy
// included) is counted by it, not by the items it counted while copying.
TEST_F(ProgressViewTest, ATotalTheRunNamesCountsWhatItLeftOutBeforeCopying)
{
    show();
    view->show();
    // The counter knows of two items, both copied, which alone would make a complete result. The
    // total of 3 in the completion has to win for the title to say partly.
    postFromWorker(QStringLiteral("Trans_CounterProgress"), {}, counter(2, 2));
    completeAndWait(QStringLiteral("import"), 2,
                    {{QStringLiteral("TotalItemCount"), 3},
                     {QStringLiteral("leftOut"), QStringList{QStringLiteral("notes.jpg: not a picture")}}});
    EXPECT_EQ(label("completeTitleText")->text(), tr("Transfer_Partly_complete"));
    QTextDocument summary;
    summary.setHtml(label("textView")->text());
    // Compared with startsWith, because the list of left-out items follows the summary.
    EXPECT_TRUE(summary.toPlainText().startsWith(View::resultTexts(QStringLiteral("import"), 2, 3).summary))
        << summary.toPlainText().toStdString();
}

// An import that brought nothing (its sync lock was not taken) failed: its reason is said once,
// as a sentence, not again for each picture it left out for it; a picture left out for another
// reason is still named; there is no link to imported photos.
TEST_F(ProgressViewTest, AnImportThatBroughtNothingFailedAndSaysWhyOnce)
{
    // Has no full stop, while the expected sentence further down ends with one: the view adds it
    // when it builds the sentence.
    const QString why = QStringLiteral("Sync lock not taken: the device did not answer");
    struct Case
    {
        const char *name;
        QStringList leftOut;
        QStringList named;   // left-out lines still shown
    };
    // Lines that end in the common reason are dropped, so the first case names nothing and the
    // second names only the file with a reason of its own.
    const Case cases[] = {
        {"one picture", {QStringLiteral("IMG_1.JPG: ") + why}, {}},
        {"three pictures, one the page left out",
         {QStringLiteral("IMG_1.JPG: ") + why, QStringLiteral("IMG_2.JPG: ") + why, QStringLiteral("notes.jpg: not a picture")},
         {QStringLiteral("notes.jpg: not a picture")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        freshView();
        // No counter is posted for these views, so the total comes from the completion alone.
        completeAndWait(QStringLiteral("import"), 0,
                        {{QStringLiteral("TotalItemCount"), int(c.leftOut.size())},
                         {QStringLiteral("leftOut"), c.leftOut},
                         {QStringLiteral("failureReason"), why}});
        EXPECT_EQ(label("completeTitleText")->text(), tr("Transfer_Failed_complete"));
        const QString html = label("textView")->text();
        EXPECT_FALSE(html.contains(QStringLiteral("<a "))) << html.toStdString();
        QTextDocument summary;
        summary.setHtml(html);
        const QString shown = summary.toPlainText();
        EXPECT_TRUE(shown.startsWith(tr("Transfer_Import_Nothing_Why")
                                         .arg(QStringLiteral("Sync lock not taken: the device did not answer."))))
            << shown.toStdString();
        // Counting the reason catches a repeat from any left-out line, since each dropped line
        // contains it in full.
        EXPECT_EQ(shown.count(why), 1) << shown.toStdString();
        EXPECT_FALSE(shown.contains(tr("Transfer_Import_endBtn_success"))) << shown.toStdString();
        // The heading of the list goes away together with its last line; a heading with nothing
        // under it would be wrong.
        EXPECT_EQ(shown.contains(tr("Transfer_Left_Out_Title")), !c.named.isEmpty()) << shown.toStdString();
        for (const QString &line : c.named)
            EXPECT_TRUE(shown.contains(line)) << shown.toStdString();
        // The page that shows the result later says the same, with no link either.
        ASSERT_TRUE(view->completion());
        EXPECT_EQ(view->completion()->texts.linkText, QString());
        // The notice has to be the same plain text as the summary, so the result reads alike
        // wherever it is shown later.
        EXPECT_EQ(view->completion()->notice().text, view->completion()->texts.summary);
    }
}

TEST_F(ProgressViewTest, AStoppedRunIsTitledAsStoppedAndSaysHowManyItDid)
{
    show();
    // The total of 30000 is known from the counter, so the result can say 2 of 30000 although the
    // completion carries only the 2.
    postFromWorker(QStringLiteral("Trans_CounterProgress"), {}, counter(2, 30000));
    completeAndWait(QStringLiteral("export"), 2, {{QStringLiteral("stopped"), true}});
    EXPECT_EQ(label("completeTitleText")->text(), QStringLiteral("Transfer stopped"));
    QTextDocument summary;
    summary.setHtml(label("textView")->text());
    EXPECT_EQ(summary.toPlainText(), tr("Transfer_Export_Stopped").arg(2).arg(30000));
}

TEST_F(ProgressViewTest, ErrorShowsAFailureAtOnce)
{
    show();
    postFromWorker(QStringLiteral("Trans_CounterProgress"), {}, counter(3, 8));
    // Listening starts before the error is posted, because the result follows without the waiting
    // time of a completion.
    QSignalSpy shown(view.get(), &View::resultShown);
    postFromWorker(QStringLiteral("Trans_Error"), tr("MSG_SystemError_Unknown_Error"),
                   {{QStringLiteral("IPodUniqueKey"), Key}});
    ASSERT_TRUE(shown.wait(60000));
    EXPECT_EQ(view->state(), View::State::Result);
    EXPECT_FALSE(view->isObserving());
    EXPECT_TRUE(view->animateProgressView()->isStopped());
    EXPECT_FALSE(view->arrowsRunning());
    QTextDocument summary;
    summary.setHtml(label("textView")->text());
    // The error carries no numbers of its own, so these come from the counter before it.
    EXPECT_TRUE(summary.toPlainText().contains(QStringLiteral("3 of 8")));
    EXPECT_TRUE(summary.toPlainText().contains(tr("MSG_SystemError_Unknown_Error")));
}

TEST_F(ProgressViewTest, BackViewDetaches)
{
    postFromWorker(QStringLiteral("Trans_CounterProgress"), {}, counter(1, 4));
    ASSERT_TRUE(QTest::qWaitFor([&] { return label("progressTag")->text() == QStringLiteral("1 of 4"); }, 60000));
    // Another page's run, or one that names no page, leaves the view alone.
    QWidget otherPage;
    // The object names the page whose run ends. It has to be wrapped as a QObject pointer, the
    // same type as in the matching call further down.
    postFromWorker(QStringLiteral("backView"), QVariant::fromValue<QObject *>(&otherPage), {});
    postFromWorker(QStringLiteral("backView"), {}, {});
    postFromWorker(QStringLiteral("Trans_CounterProgress"), {}, counter(2, 4));
    // The counter was posted after both backView notifications, so seeing it shows that they were
    // handled and that the view still listens.
    ASSERT_TRUE(QTest::qWaitFor([&] { return label("progressTag")->text() == QStringLiteral("2 of 4"); }, 60000));
    EXPECT_TRUE(view->isObserving());
    postFromWorker(QStringLiteral("backView"), QVariant::fromValue<QObject *>(window.get()), {});
    // Posted right behind the matching backView and perhaps queued already; the label must stay at
    // 2 of 4 all the same.
    postFromWorker(QStringLiteral("Trans_CounterProgress"), {}, counter(3, 4));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isObserving(); }, 60000));
    settle();
    EXPECT_EQ(label("progressTag")->text(), QStringLiteral("2 of 4"));
    EXPECT_EQ(view->state(), View::State::Progress);
}

TEST_F(ProgressViewTest, ExportLinkOpensTheFolder)
{
    // Used as the fallback when a completion brings no path of its own.
    information->setCurrentExportPath(QStringLiteral("/home/me/Pictures/Export"));
    struct Case
    {
        const char *name;
        QVariantMap more;
        QString expected;
    };
    const Case cases[] = {
        {"path of the run", {{QStringLiteral("ExprotPath"), QStringLiteral("/tmp/run")}}, QStringLiteral("/tmp/run")},
        {"no path: the device's export folder", {}, QStringLiteral("/home/me/Pictures/Export")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        view = std::make_unique<View>(Key, &delegate, window.get());
        view->setInformationManager(&manager);
        desktop->urls.clear();
        // No counter came before, so this is 0 of 0, which for an export counts as a success and
        // therefore has its link.
        completeAndWait(QStringLiteral("export"), 0, c.more);
        // Sends the label's own signal, so the connection from the label to the view is tested
        // along with what the view does.
        Q_EMIT label("textView")->linkActivated(tr("Transfer_endBtn_success"));
        EXPECT_EQ(desktop->urls, QList<QUrl>{QUrl::fromLocalFile(c.expected)});
        EXPECT_TRUE(delegate.jumps.isEmpty());
    }
}

TEST_F(ProgressViewTest, ImportLinkAsksTheDelegate)
{
    // An import of nothing shows no link, so the handler is called directly below instead of
    // through the label.
    completeAndWait(QStringLiteral("import"), 0);
    // The import path decides the argument: the name of the photo library gives true, and an album
    // such as "Holiday" gives false.
    information->setCurrentImportPath(tr("Show_PhotoLibrary_Btn"));
    view->textViewClickedOnLink(tr("Transfer_Import_endBtn_success"));
    information->setCurrentImportPath(QStringLiteral("Holiday"));
    view->textViewClickedOnLink(tr("Transfer_Import_endBtn_success"));
    EXPECT_EQ(delegate.jumps, (QList<bool>{true, false}));
    EXPECT_TRUE(desktop->urls.isEmpty());

    auto lone = std::make_unique<View>(Key, nullptr, window.get());   // no delegate: nothing happens
    lone->setInformationManager(&manager);
    lone->textViewClickedOnLink(tr("Transfer_Import_endBtn_success"));
    // Still the two jumps from before: a view with a null delegate accepts the click and calls
    // nobody.
    EXPECT_EQ(delegate.jumps.size(), 2);
}

TEST_F(ProgressViewTest, WebAddressBecomesABrowserLink)
{
    // Supplies addresses under two text keys; the table itself holds none, as ResultTexts checks.
    OverridingTranslator translator;
    translator.texts.insert(QStringLiteral("Export_LikeUrl"), QStringLiteral("https://example.org/tips"));
    translator.texts.insert(QStringLiteral("Convert_LikeUrl"), QStringLiteral("javascript:alert(1)"));
    QCoreApplication::installTranslator(&translator);
    EXPECT_EQ(View::resultTexts(QStringLiteral("export"), 1, 1).likeUrl, QStringLiteral("https://example.org/tips"));
    // Only a web address may become a browser link, so the javascript text is treated as if there
    // were no address.
    EXPECT_TRUE(View::resultTexts(QStringLiteral("Convert"), 1, 1).likeUrl.isEmpty());
    completeAndWait(QStringLiteral("export"), 0);
    // The label was filled when the result appeared, so it keeps the address after the translator
    // is gone, and later tests get the plain texts again.
    QCoreApplication::removeTranslator(&translator);
    QLabel *link = label("likeLink");
    EXPECT_TRUE(link->text().contains(QStringLiteral("https://example.org/tips")));
    Q_EMIT link->linkActivated(QStringLiteral("https://example.org/tips"));
    EXPECT_EQ(desktop->urls, QList<QUrl>{QUrl(QStringLiteral("https://example.org/tips"))});
}

} // namespace

#include "ProgressViewTest.moc"
