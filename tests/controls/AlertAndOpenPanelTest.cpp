/*
 * Runs alerts and file choosers modally and checks how each run ends: by an answer, or by the
 * notice that a device was disconnected. A modal run blocks its caller, so a test queues its
 * action with inNextModalRun first and then calls runModal; the action works from inside the run,
 * and the return code is checked afterwards. ModalRunRegistry::shared() is the state that the runs
 * have in common, and the tests ask it whether a run is still going. The chooser tests work on
 * real files in a temporary folder and send real mouse and key events.
 */
#include "ControlTestSupport.h"
#include "DeviceGoneStopsModalRun.h"
#include "DeviceNotifications.h"
#include "GRVAlert.h"
#include "GRVAlertOperationViewController.h"
#include "GRVOpenPanel.h"
#include "ModalRunRegistry.h"
#include "NotificationCenter.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace {

// Touches no alert or chooser itself: a run that ends after this call was ended through the
// notification alone.
void unplug()
{
    NotificationCenter::defaultCenter().postNotification(DeviceNotification::DeviceDisConnected,
                                                         QStringLiteral("serial-1"));
}

// Adds nothing to its base, which supplies the window and show() used below; it only gives these
// tests a suite of their own.
class AlertAndOpenPanelTest : public ControlTest
{
};

// The entry of the chooser's list of that name in the folder it shows.
QModelIndex entryNamed(QListView *list, const QString &name)
{
    // Rows are counted under the list's root index because the model is a tree: without that
    // parent the loop would walk the top level instead of the folder on show.
    for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row) {
        const QModelIndex index = list->model()->index(row, 0, list->rootIndex());
        if (index.data().toString() == name)
            return index;
    }
    // An invalid index means that the name is not listed, so a caller has to check isValid()
    // before selecting it.
    return {};
}

TEST_F(AlertAndOpenPanelTest, AlertAnswers)
{
    struct Case
    {
        const char *name;
        // Called from inside the modal run, while runModal() is still waiting for its result.
        std::function<void(GRVAlert &)> act;
        int expected;
    };
    // The first three rows answer with a button; the last leaves the alert alone and must come
    // back as Stopped, so that a caller can tell it from an answer.
    const Case cases[] = {
        {"default", [](GRVAlert &a) { a.defaultButtonWidget()->click(); }, GRVAlert::DefaultReturn},
        {"alternate", [](GRVAlert &a) { a.alternateButtonWidget()->click(); }, GRVAlert::AlternateReturn},
        {"other", [](GRVAlert &a) { a.otherButtonWidget()->click(); }, GRVAlert::OtherReturn},
        {"unplugged", [](GRVAlert &) { unplug(); }, GRVAlert::Stopped},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto alert = GRVAlert::alertWithMessageText(QStringLiteral("Export"), QStringLiteral("Go"),
                                                    QStringLiteral("Stay"), QStringLiteral("Later"),
                                                    QStringLiteral("100% done <b>now</b>"));
        // Has to be queued before runModal(), which does not return until something ends the run.
        // Capturing by reference works because alert and c both outlive that call.
        inNextModalRun([&] { c.act(*alert); });
        EXPECT_EQ(alert->runModal(), c.expected);
        // A run left registered here would carry over into the next case and into later tests.
        EXPECT_FALSE(ModalRunRegistry::shared().isRunning());
    }
}

// A null title for the default button falls back to OK, while null titles for the other two mean
// that those buttons do not exist. The percent signs and tags in the message have to come through
// unchanged, neither formatted nor rendered.
TEST_F(AlertAndOpenPanelTest, AlertShowsTextsLiterallyAndDefaultsToOK)
{
    auto alert = GRVAlert::alertWithMessageText(QStringLiteral("Low space"), QString(), QString(), QString(),
                                                QStringLiteral("100% full %d <b>x</b>"));
    EXPECT_EQ(alert->defaultButtonWidget()->text(), QStringLiteral("OK"));
    EXPECT_EQ(alert->alternateButtonWidget(), nullptr);
    EXPECT_EQ(alert->otherButtonWidget(), nullptr);
    EXPECT_EQ(alert->informativeText(), QStringLiteral("100% full %d <b>x</b>"));
    // This is the object name that QMessageBox gives its informative label; the label has no
    // public accessor.
    auto *label = alert->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_NE(label, nullptr);
    // With Qt's automatic text detection the <b> would be taken for markup and vanish from the
    // shown message.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

// Runs the same chooser twice. The first run is stopped with a file already selected and must
// still report no URLs; the second is accepted and must report the file, so a stopped run does not
// spoil the chooser for later use.
TEST_F(AlertAndOpenPanelTest, OpenPanelStoppedByUnplugChoosesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("a.jpg")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    auto panel = GRVOpenPanel::openPanel();
    panel->setDirectory(dir.path());
    panel->setAllowedFileTypes({QStringLiteral("jpg")});
    // Selected before the run, so that there is something the stopped run could wrongly report as
    // chosen.
    panel->selectFile(file.fileName());
    inNextModalRun([] { unplug(); });
    EXPECT_EQ(panel->runModal(), GRVOpenPanel::Stopped);
    EXPECT_TRUE(panel->URLs().isEmpty());

    inNextModalRun([&] {
        panel->selectFile(file.fileName());
        // accept() is protected in QFileDialog, so it is invoked by name through the meta-object.
        QMetaObject::invokeMethod(panel.get(), "accept");
    });
    EXPECT_EQ(panel->runModal(), GRVOpenPanel::OK);
    EXPECT_EQ(panel->URL(), QUrl::fromLocalFile(file.fileName()));
}

// The two switches together decide the file mode: folders without files gives Directory, while
// both of them with multiple selection gives ExistingFiles, so files win when both are allowed.
TEST_F(AlertAndOpenPanelTest, FolderChooser)
{
    auto panel = GRVOpenPanel::openPanel();
    panel->setCanChooseFiles(false);
    panel->setCanChooseDirectories(true);
    EXPECT_EQ(panel->fileMode(), QFileDialog::Directory);
    panel->setCanChooseFiles(true);
    panel->setAllowsMultipleSelection(true);
    EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFiles);
}

// A chooser that stayed open chose nothing; a failed step must not leave it waiting.
auto closedAtTheEnd(GRVOpenPanel &panel)
{
    // A failed ASSERT leaves only the lambda it stands in, and runModal() would then wait for
    // ever; rejecting the chooser on the way out ends the run. The caller must keep the returned
    // guard in a named variable, since a discarded one would fire at once.
    return qScopeGuard([&panel] {
        // After a successful choice the chooser is already hidden, so the guard leaves its OK
        // result alone.
        if (panel.isVisible())
            panel.reject();
    });
}

// A chooser of pictures (.jpg) and folders, as the import's, showing folder.
std::unique_ptr<GRVOpenPanel> picturesAndFolders(const QString &folder, QWidget *parent = nullptr)
{
    auto panel = GRVOpenPanel::openPanel(parent);
    panel->setCanChooseFiles(true);
    panel->setCanChooseDirectories(true);
    panel->setAllowsMultipleSelection(true);
    panel->setAllowedFileTypes({QStringLiteral("jpg")});
    panel->setDirectory(folder);
    return panel;
}

// Selecting a folder and clicking Open has to return that folder rather than go into it, also when
// a picture is selected along with it.
TEST_F(AlertAndOpenPanelTest, AChooserOfPicturesAndFoldersChoosesAFolderWithOpen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Trip")));
    QFile picture(dir.filePath(QStringLiteral("a.jpg")));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.close();
    const QString folder = dir.filePath(QStringLiteral("Trip"));

    struct Case
    {
        const char *name;
        QStringList chosen;
    };
    const Case cases[] = {
        {"a folder", {folder}},
        {"a folder and a picture", {folder, picture.fileName()}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto panel = picturesAndFolders(dir.path());
        // Set as the last step of the queued action. An ASSERT that fails in there does not stop
        // the test body, so this flag shows whether the click was reached.
        bool clicked = false;
        inNextModalRun([&] {
            const auto closeIfOpen = closedAtTheEnd(*panel);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
            auto *list = panel->findChild<QListView *>(QStringLiteral("listView"));
            ASSERT_TRUE(list);
            // The folder's listing comes in on the chooser's own thread.
            ASSERT_TRUE(QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) == 2; }, 10000));
            // Both entries, Trip and a.jpg, are listed by now. Whatever the chooser selected by
            // itself is dropped, so that only the entries of the case count.
            list->selectionModel()->clearSelection();
            for (const QString &path : c.chosen) {
                const QModelIndex index = entryNamed(list, QFileInfo(path).fileName());
                ASSERT_TRUE(index.isValid());
                // Select adds to the selection instead of replacing it, which the case with two
                // entries needs; Rows covers all columns of the entry.
                list->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            }
            auto *box = panel->findChild<QDialogButtonBox *>();
            ASSERT_TRUE(box);
            QPushButton *open = box->button(QDialogButtonBox::Open);
            ASSERT_TRUE(open);
            ASSERT_TRUE(open->isEnabled());
            // The click goes to the window at the button's mapped position, so it takes the same
            // route through Qt as a user's click.
            QTest::mouseClick(panel->windowHandle(), Qt::LeftButton, {}, open->mapTo(panel.get(), open->rect().center()));
            clicked = true;
        });
        EXPECT_EQ(panel->runModal(), GRVOpenPanel::OK);
        EXPECT_TRUE(clicked);
        QStringList got;
        for (const QUrl &url : panel->URLs())
            got << url.toLocalFile();
        // The order of the chosen URLs is not part of what is checked, so both lists are sorted
        // before they are compared.
        got.sort();
        QStringList want = c.chosen;
        want.sort();
        EXPECT_EQ(got, want);
    }
}

// Counts the keys that reach it.
class KeyRecorder : public QWidget
{
public:
    using QWidget::QWidget;
    QString typed;
    // Counted apart from the text, because keys such as the arrows produce none.
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // The base class is not called, so the event stays accepted and is not passed on to the
        // parent widget.
        ++keys;
        typed += event->text();
    }
};

// Typing a path in the chooser of pictures and folders works as in Qt's own choosers: a
// folder's path and Return go into that folder, a file's path and Return choose the file. The
// keys typed while the chooser is up are the chooser's: none reaches the window behind it.
TEST_F(AlertAndOpenPanelTest, ATypedFolderPathAndReturnGoIntoTheFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Trip")));
    const QString folder = dir.filePath(QStringLiteral("Trip"));
    for (const QString &path : QStringList{dir.filePath(QStringLiteral("a.jpg")), folder + QStringLiteral("/b.jpg")}) {
        QFile picture(path);
        ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    }
    // Fills the window behind the chooser and holds its focus, so a key that slipped past the
    // chooser would be counted here.
    auto *behind = new KeyRecorder(window.get());
    behind->setFocusPolicy(Qt::StrongFocus);
    behind->resize(window->size());
    show();
    behind->setFocus();

    struct Case
    {
        const char *name;
        QStringList typed;   // each followed by Return
        QString chosen;
    };
    // In the first two rows the second entry is a bare file name, which can only be found if the
    // first Return really changed the folder. The second row also needs "Trip/" to be resolved
    // against the folder on show.
    const Case cases[] = {
        {"a folder's path, then a file's name in it", {folder, QStringLiteral("b.jpg")}, folder + QStringLiteral("/b.jpg")},
        {"a folder's name with a separator, then a file's name", {QStringLiteral("Trip/"), QStringLiteral("b.jpg")},
         folder + QStringLiteral("/b.jpg")},
        {"a file's path", {dir.filePath(QStringLiteral("a.jpg"))}, dir.filePath(QStringLiteral("a.jpg"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto panel = picturesAndFolders(dir.path(), window.get());
        QStringList seen;   // the folder the chooser shows after each Return
        inNextModalRun([&] {
            const auto closeIfOpen = closedAtTheEnd(*panel);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
            auto *name = panel->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_TRUE(name);
            name->setFocus();
            for (const QString &text : c.typed) {
                // A first Return that chose the folder instead of entering it would have closed
                // the chooser before the second text.
                ASSERT_TRUE(panel->isVisible()) << "closed before " << text.toStdString();
                name->clear();
                // Each character is sent as Latin-1, so the temporary folder's path must not hold
                // any others.
                for (const QChar ch : text)
                    QTest::keyClick(panel->windowHandle(), ch.toLatin1());
                // The window behind gets none of them, even when they are sent its way.
                QTest::keyClick(window->windowHandle(), 'x');
                QTest::keyClick(panel->windowHandle(), Qt::Key_Return);
                // Made absolute here and in the check below, so that both sides are compared in
                // the same form.
                seen << QDir(panel->directory()).absolutePath();
            }
        });
        EXPECT_EQ(panel->runModal(), GRVOpenPanel::OK);
        QStringList got;
        for (const QUrl &url : panel->URLs())
            got << url.toLocalFile();
        EXPECT_EQ(got, QStringList{c.chosen});
        // Only cases with two entries go into a folder first. value(0) yields an empty string if
        // the action stopped early, so the check fails without reading past the list.
        if (c.typed.size() > 1) {
            EXPECT_EQ(seen.value(0), QDir(folder).absolutePath()) << "Return went into the folder";
        }
        EXPECT_EQ(behind->keys, 0) << "typed behind the chooser: " << behind->typed.toStdString();
    }
}

// Nests an alert inside an outer loop: the outer action queues the unplug for the next run and
// then runs the third alert, which the unplug ends. With three alerts made, a single notification
// must still end one run and not one for each alert.
TEST_F(AlertAndOpenPanelTest, OneUnplugStopsOneRunHoweverManyAlertsWereMade)
{
    auto a = GRVAlert::alertWithMessageText(QStringLiteral("1"), {}, {}, {}, {});
    auto b = GRVAlert::alertWithMessageText(QStringLiteral("2"), {}, {}, {}, {});
    auto c = GRVAlert::alertWithMessageText(QStringLiteral("3"), {}, {}, {}, {});
    show();
    QEventLoop outer;
    int inner = 0;
    bool outerStillRunning = false;
    inNextModalRun([&] {
        inNextModalRun([] { unplug(); });
        inner = c->runModal();
        // The unplug ended the alert only; the outer run goes on until it is answered.
        QTimer::singleShot(0, [&] {
            // Runs from the outer loop once the alert is gone. Had the unplug ended that loop too,
            // this would not be reached in time and the flag would stay false.
            outerStillRunning = ModalRunRegistry::shared().isRunning();
            outer.exit(7);
        });
    });
    EXPECT_EQ(ModalRunRegistry::shared().runLoop(outer, window.get()), 7);
    EXPECT_EQ(inner, GRVAlert::Stopped);
    EXPECT_TRUE(outerStillRunning);
}

// The alert is made and dropped without being run; making it is enough for an unplug to end a
// question shown by a different class, which reports this as Cancel.
TEST_F(AlertAndOpenPanelTest, UnplugEndsAWaitingQuestionOnceAnAlertExists)
{
    GRVAlert::alertWithMessageText(QStringLiteral("made"), {}, {}, {}, {});
    window->resize(800, 600);
    show();
    GRVAlertOperationViewController dialog;
    dialog.loadViewController(window.get(), GRVPanelCode::ConfirmationIn);
    inNextModalRun([] { unplug(); });
    EXPECT_EQ(dialog.showAlert(QStringLiteral("Delete?"), QStringLiteral("No"), QStringLiteral("Yes")),
              GRVAlertOperationViewController::Cancel);
}

TEST_F(AlertAndOpenPanelTest, UnplugWithoutAModalRunChangesNothing)
{
    // Subscribes by itself, so the test does not depend on an earlier one having made an alert.
    DeviceGoneStopsModalRun::subscribe();
    unplug();
    EXPECT_FALSE(ModalRunRegistry::shared().isRunning());
}

} // namespace
