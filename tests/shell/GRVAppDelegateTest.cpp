// The application delegate without windows: the log-bundle command, quitting, the update
// check's hand-over to the update window and the web links.
#include "DesktopServices.h"
#include "GRVAppDelegate.h"
#include "GRVAppWindowSide.h"
#include "GRVSystemDesktop.h"
#include "GRVUpdateWindowHost.h"
#include "LogBundleTree.h"
#include "ZipReader.h"

#include "../support/ShownMessage.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

using namespace shelltest;

namespace {

constexpr int kWaitMs = 60000;   // a bound for a loaded machine, not an expected time

// Keeps the calls as words in one list, so a test can compare their order and their number at
// once, even across different methods.
class RecordingUpdateWindows : public GRVUpdateWindowHost
{
public:
    void newUpdateWindow() override { calls.append("new"); }
    void runUpdateWindow() override { calls.append("run"); }
    void updaterStatus(int status, std::shared_ptr<const GRVUpdateInfo> info) override
    {
        // The suffix shows whether a description came along: status 1 with one reads "status 1
        // with description", status -3 with a null pointer reads "status -3".
        calls.append(QStringLiteral("status %1%2").arg(status).arg(info ? " with description" : ""));
    }
    void showUpdatewindowByBackGround(std::shared_ptr<const GRVUpdateInfo>) override { calls.append("background"); }
    QStringList calls;
};

// Points the user's home at a folder inside the test's own temporary directory, so the Documents
// folder the delegate writes to is a scratch one. The log, the software facts, the defaults and
// `temp` come from the base class.
class AppDelegate : public LogBundleHome
{
protected:
    void SetUp() override
    {
        // The base goes first: `dir` is used on the next line.
        LogBundleHome::SetUp();
        userHome = dir.path() + "/user";
        QDir().mkpath(userHome);
        oldHome = qgetenv("HOME");
        oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", userHome.toUtf8());
        // Redirected along with HOME: a value left from the real session would take precedence
        // over `$HOME/.config`, and Qt looks up a relocated Documents folder in `user-dirs.dirs`
        // there.
        qputenv("XDG_CONFIG_HOME", QByteArray(userHome.toUtf8() + "/.config"));
    }
    void TearDown() override
    {
        qputenv("HOME", oldHome);
        // `qgetenv` gives an empty array both for an unset variable and for an empty one. Both are
        // restored as unset, which the XDG rules treat alike.
        if (oldConfig.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldConfig);
        LogBundleHome::TearDown();
    }

    // The result points at members of the fixture, and its hook captures `this`, so a delegate
    // made from it must not outlive the test. The delegates here are locals of the test body and
    // end before TearDown.
    GRVAppDelegate::Environment environment()
    {
        GRVAppDelegate::Environment env;
        env.desktop = &desktop;
        env.services.log = log.get();
        env.services.software = software.get();
        env.services.defaults = defaults.get();
        env.prepareLogBundle = [this](GRVSendLogFileEnvironment &bundle) {
            // An empty device list keeps the bundle's contents independent of what is plugged into
            // the machine.
            bundle.connectedDevices = [] { return QList<GRVDeviceFacts>(); };
            // `zipper` is read when the hook runs, not when the environment is made. Left empty,
            // it leaves the bundle's own archiver in place.
            if (zipper)
                bundle.zipper = zipper;
        };
        return env;
    }

    // Runs the command once and waits for its end.
    std::pair<bool, QString> sendLog(GRVAppDelegate &delegate)
    {
        // The spy has to exist before the command starts. `wait` reports a signal that arrives
        // while it runs the event loop, so this helper relies on the end being announced after
        // `sendLogitem` has returned.
        QSignalSpy finished(&delegate, &GRVAppDelegate::logBundleFinished);
        delegate.sendLogitem();
        EXPECT_TRUE(finished.wait(kWaitMs));
        // After a timeout there is no first emission to read; the failed pair lets the caller's
        // own check stop the test.
        if (finished.isEmpty())
            return {false, QString()};
        return {finished.front().at(0).toBool(), finished.front().at(1).toString()};
    }

    QString bundleFolder() const { return userHome + "/Documents/DovuraDezuVur"; }
    // Hidden and system entries count too, so a leftover partial or dot file beside the bundle
    // makes the comparison fail.
    QStringList bundleFolderEntries() const
    {
        return QDir(bundleFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    RecordingDesktop desktop;
    // Stands in for the archiver when set: the first argument is the archive to write, the last
    // receives the error text, and the result tells success.
    std::function<bool(const QString &, const QString &, QString *)> zipper;
    QString userHome;
    QByteArray oldHome;
    QByteArray oldConfig;
};

TEST_F(AppDelegate, TheLogBundleLandsInDocumentsAndIsShown)
{
    GRVAppDelegate delegate(environment());
    EXPECT_EQ(delegate.logBundleFolder(), bundleFolder()) << "the user's Documents folder by default";
    const auto [ok, path] = sendLog(delegate);
    ASSERT_TRUE(ok);
    EXPECT_EQ(path, bundleFolder() + "/LogFile.zip");
    EXPECT_EQ(desktop.revealed, QStringList{path});
    EXPECT_EQ(bundleFolderEntries(), QStringList{"LogFile.zip"});
    EXPECT_FALSE(QFileInfo::exists(temp + "/LogFile.zip")) << "moved, not copied";
    const auto entries = readZip(path);
    ASSERT_TRUE(entries);
    EXPECT_EQ(entries->keys(), expectedEntries());
}

TEST_F(AppDelegate, SavingTheLogBundleSaysWhereTheFileIs)
{
    // The expected sentence below is the English one, so the language is fixed before the message
    // is built.
    StringTable::loadLanguage(QStringLiteral("en"));
    GRVAppDelegate delegate(environment());
    GRVAppWindowSide windows(delegate);
    // Attached before the command runs, so that the window side is there when the bundle is
    // finished.
    windows.attach();
    const auto [ok, path] = sendLog(delegate);
    ASSERT_TRUE(ok);
    QMessageBox *told = shownMessage(QStringLiteral("logBundleMessage"), kWaitMs);
    ASSERT_TRUE(told);
    EXPECT_EQ(told->text(), QStringLiteral("The log bundle for support was saved as:"));
    EXPECT_EQ(told->informativeText(), path);
    EXPECT_TRUE(told->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    told->close();
}

TEST_F(AppDelegate, TwiceLeavesOneBundleThatReplacedTheFirst)
{
    // A file already in the way makes even the first command a replacement, so both runs take that
    // path.
    writeFile(bundleFolder() + "/LogFile.zip", "an older bundle");
    GRVAppDelegate delegate(environment());
    ASSERT_TRUE(sendLog(delegate).first);
    const QByteArray first = readAll(bundleFolder() + "/LogFile.zip");
    ASSERT_TRUE(sendLog(delegate).first);
    EXPECT_EQ(bundleFolderEntries(), QStringList{"LogFile.zip"});
    const auto entries = readZip(bundleFolder() + "/LogFile.zip");
    ASSERT_TRUE(entries);
    EXPECT_EQ(entries->keys(), expectedEntries());
    // Looks at the contents after the first run: the check after the second could not tell whether
    // the first had replaced the planted file.
    EXPECT_NE(first, "an older bundle");
    EXPECT_EQ(desktop.revealed.size(), 2);
}

TEST_F(AppDelegate, ASecondRequestWhileBuildingIsIgnored)
{
    GRVAppDelegate delegate(environment());
    QSignalSpy finished(&delegate, &GRVAppDelegate::logBundleFinished);
    delegate.sendLogitem();
    // No event loop has run since the command, so the second request surely falls while the first
    // is still marked as running.
    EXPECT_TRUE(delegate.isSendingLog());
    delegate.sendLogitem();
    ASSERT_TRUE(finished.wait(kWaitMs));
    EXPECT_FALSE(delegate.isSendingLog());
    delegate.applicationWillTerminate();   // waits for any bundle work still queued
    // Delivers signals still queued for this thread. Without it a second end could be pending
    // unseen, and the count of one would prove little.
    QCoreApplication::processEvents();
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(desktop.revealed.size(), 1);
}

// Two ways to end without a bundle: the archiver reports failure and leaves a partial file, or it
// reports success and leaves no file. In both, yesterday's bundle must survive untouched, and the
// partial file must be gone from the temporary folder.
TEST_F(AppDelegate, NoCompleteBundleMeansNothingMovedOrShown)
{
    struct Case
    {
        const char *name;
        std::function<bool(const QString &, const QString &, QString *)> zipper;
        bool logged;
    };
    const Case cases[] = {
        {"ArchiveFails",
         [](const QString &zip, const QString &, QString *error) {
             writeFile(zip, "PK partial");
             *error = "no space left";
             return false;
         },
         true},
        {"NoZipMade", [](const QString &, const QString &, QString *) { return true; }, false},
    };
    writeFile(bundleFolder() + "/LogFile.zip", "the bundle of yesterday");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        zipper = c.zipper;
        // Both cases write to the same log. Only text added after this point is searched;
        // otherwise the message of the first case would be found again in the second, which
        // expects none.
        const qsizetype logBefore = logText().size();
        GRVAppDelegate delegate(environment());
        const auto [ok, path] = sendLog(delegate);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(desktop.revealed.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(temp + "/LogFile.zip"));
        EXPECT_EQ(readAll(bundleFolder() + "/LogFile.zip"), "the bundle of yesterday");
        EXPECT_EQ(bundleFolderEntries(), QStringList{"LogFile.zip"});
        EXPECT_EQ(logText().mid(logBefore).contains("Send Log-File failed!"), c.logged);
    }
}

TEST_F(AppDelegate, QuitStopsTheRunningWorkThenRemovesTheTemporaryFolder)
{
    writeFile(temp + "/imageCatch/a/b/thumb.jpg", "jpg");
    writeFile(dir.path() + "/keep/precious.txt", "precious");
    // One link to a folder and one to a file, both leading out of the temporary folder: the
    // removal has to delete the links themselves and not follow them.
    ASSERT_TRUE(QFile::link(dir.path() + "/keep", temp + "/link-out"));
    ASSERT_TRUE(QFile::link(dir.path() + "/keep/precious.txt", temp + "/imageCatch/file-link"));

    GRVAppDelegate delegate(environment());
    QStringList order;
    // A hook has a name, a request to stop and a wait that gets the deadline and returns whether
    // the work ended. The wait looks for the thumbnail to prove that the folder is still there
    // while work may be using it.
    delegate.addStopHook({"export", [&] { order << "stop export"; },
                          [&](QDeadlineTimer deadline) {
                              EXPECT_FALSE(deadline.hasExpired());
                              order << (QFileInfo::exists(temp + "/imageCatch/a/b/thumb.jpg") ? "export stopped, temp there"
                                                                                               : "temp gone too early");
                              return true;
                          }});
    delegate.addStopHook({"clean", [&] { order << "stop clean"; }, [&](QDeadlineTimer) {
                              order << "clean stopped";
                              return true;
                          }});
    // Taken out again before quitting, so its text must not appear in `order`.
    const auto removed = delegate.addStopHook({"gone", [&] { order << "removed hook ran"; }, {}});
    delegate.removeStopHook(removed);

    delegate.applicationWillTerminate();
    // Both requests come before the first wait, so the pieces of work can wind down side by side
    // instead of one after the other.
    EXPECT_EQ(order, (QStringList{"stop export", "stop clean", "export stopped, temp there", "clean stopped"}));
    EXPECT_FALSE(QFileInfo::exists(temp));
    EXPECT_FALSE(QFileInfo(temp + "/link-out").isSymLink());
    // The file behind both links still has its contents, which shows that the removal stayed
    // inside the temporary folder.
    EXPECT_EQ(readAll(dir.path() + "/keep/precious.txt"), "precious");

    // Quitting again, with no temporary folder, is fine.
    delegate.applicationWillTerminate();
    EXPECT_FALSE(QFileInfo::exists(temp));
}

TEST_F(AppDelegate, AStopHookThatOverrunsDoesNotHoldQuitForever)
{
    GRVAppDelegate::Environment env = environment();
    // Short enough to run out within the test; the first hook uses up the whole 50 ms.
    env.stopTimeoutMs = 50;
    GRVAppDelegate delegate(env);
    bool sawExpiredDeadline = false;
    delegate.addStopHook({"stuck", {}, [](QDeadlineTimer deadline) {
                              while (!deadline.hasExpired())
                                  QThread::msleep(5);
                              return false;
                          }});
    // Runs after the stuck hook and receives a deadline that has already passed. With 50 ms of its
    // own it would see `hasExpired()` as false.
    delegate.addStopHook({"late", {}, [&](QDeadlineTimer deadline) {
                              sawExpiredDeadline = deadline.hasExpired();
                              return false;
                          }});
    delegate.applicationWillTerminate();
    EXPECT_TRUE(sawExpiredDeadline) << "one deadline for all the hooks";
    // Both waits returned false, and the folder is removed nevertheless.
    EXPECT_FALSE(QFileInfo::exists(temp));
}

TEST_F(AppDelegate, TheManualCheckRunsItsWindowAndForwardsTheReport)
{
    GRVAppDelegate delegate(environment());
    RecordingUpdateWindows windows;
    delegate.setUpdateWindowHost(&windows);

    // No address is set: the check says so without touching the network.
    delegate.checkUpMenuItem();
    // The window is made and run inside the call itself; the status comes later through the event
    // loop, hence the wait for a third entry.
    EXPECT_EQ(windows.calls, (QStringList{"new", "run"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows.calls.size() == 3; }, kWaitMs));
    EXPECT_EQ(windows.calls.back(), "status -3");

    delegate.checkUpMenuItem();
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows.calls.size() == 6; }, kWaitMs));
    // A second check repeats the whole sequence, a new window included: entries 3 to 5 equal the
    // first three.
    EXPECT_EQ(windows.calls.mid(3), (QStringList{"new", "run", "status -3"}));
}

TEST_F(AppDelegate, ReportsOfAutomaticChecksOpenTheWindowOnlyForAnOfferedRelease)
{
    GRVAppDelegate delegate(environment());
    RecordingUpdateWindows windows;
    delegate.setUpdateWindowHost(&windows);
    auto automatic = std::make_shared<GRVUpdateInfo>();
    automatic->setIsauto(true);

    // With true as the last argument the report goes straight to the window's status, although its
    // description is marked as automatic.
    delegate.UpdaterStatus(1, automatic, true);
    EXPECT_EQ(windows.calls, QStringList{"status 1 with description"});

    // Emptied so that the wait below ends on an entry made by the next three reports.
    windows.calls.clear();
    delegate.UpdaterStatus(0, automatic, false);
    delegate.UpdaterStatus(-1, nullptr, false);
    // Of the statuses 0, -1 and 1 sent with false, just one entry may result, and it is the
    // background window, not a status.
    delegate.UpdaterStatus(1, automatic, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !windows.calls.isEmpty(); }, kWaitMs));
    EXPECT_EQ(windows.calls, QStringList{"background"});
}

TEST_F(AppDelegate, WebLinksOpenTheirStringTableAddresses)
{
    GRVAppDelegate delegate(environment());
    delegate.awakeFromNib();
    EXPECT_EQ(defaults->stringArrayForKey("AppleLanguages"), QStringList{"en"});
    delegate.homeMenuItem();
    delegate.OnlineGuideMuneItem();
    delegate.VelnorOnFacebookMuneItem();
    ASSERT_EQ(desktop.opened.size(), 3);
    EXPECT_EQ(desktop.opened[0], QUrl(StringTable::localizedString("url_velnor_home")));
    EXPECT_EQ(desktop.opened[1], QUrl(StringTable::localizedString("ContactUs_url")));
    EXPECT_EQ(desktop.opened[2], QUrl(StringTable::localizedString("url_facebook")));
    // The comparisons above use the same lookup on both sides and would hold for a missing string
    // too; the scheme shows that real addresses were found.
    for (const QUrl &url : std::as_const(desktop.opened))
        EXPECT_EQ(url.scheme(), "https");
}

TEST_F(AppDelegate, MenuTitlesComeFromTheStringTable)
{
    GRVAppDelegate delegate(environment());
    delegate.awakeFromNib();
    const QList<GRVAppDelegate::MenuTitle> titles = delegate.loadToolBarTitle();
    QStringList items;
    for (const auto &t : titles) {
        items << t.item;
        EXPECT_FALSE(t.title.isEmpty());
    }
    EXPECT_EQ(items, (QStringList{"titleName", "aboutMenuItem", "cheakUpdateMenuItem", "sendLogMenuItem", "homeMenuItem",
                                  "guideMenuItem", "fackBookItem"}));
    EXPECT_EQ(titles[0].title, "CorvoPhoto");
    EXPECT_EQ(titles[1].title, StringTable::localizedString("Menu_About"));
    // A title equal to its key would mean that the string is missing from the table, which the
    // comparison above cannot notice.
    EXPECT_NE(titles[1].title, "Menu_About");
}

TEST_F(AppDelegate, LaunchingAndAboutAreTheWindowSidesHooks)
{
    GRVAppDelegate delegate(environment());
    EXPECT_FALSE(delegate.applicationDidFinishLaunching()) << "no window side, no window";
    EXPECT_TRUE(GRVAppDelegate::applicationShouldTerminateAfterLastWindowClosed());
    int about = 0;
    // The first hook's result becomes the answer of `applicationDidFinishLaunching`; the second
    // runs for the About command.
    delegate.setWindowHooks({[] { return true; }, [&] { ++about; }});
    EXPECT_TRUE(delegate.applicationDidFinishLaunching());
    delegate.aboutMeneItem();
    EXPECT_EQ(about, 1);
}

} // namespace

namespace {

TEST(Desktop, OnlyWebAddressesLeaveTheProgram)
{
    // Covers an upper-case scheme, which QUrl lowers when parsing, and the near misses: a scheme
    // with no host, a host with no scheme and an empty address.
    const std::pair<const char *, bool> cases[] = {
        {"https://www.example.org/page", true},
        {"http://www.example.org/", true},
        {"HTTPS://EXAMPLE.ORG", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:someone@example.org", false},
        {"https://", false},
        {"www.example.org", false},
        {"", false},
    };
    for (const auto &[address, web] : cases) {
        SCOPED_TRACE(address);
        EXPECT_EQ(GRVDesktop::isWebAddress(QUrl(QString::fromUtf8(address))), web);
    }
}

} // namespace

namespace {

// Records what would have been opened. A folder is noted even when `foldersOpen` makes the call
// fail, so attempts can be counted apart from successes.
class RecordingDesktopServices : public DesktopServices
{
public:
    bool openUrl(const QUrl &url) override
    {
        urls.append(url);
        return true;
    }
    bool openFolder(const QString &path) override
    {
        folders.append(path);
        return foldersOpen;
    }
    QList<QUrl> urls;
    QStringList folders;
    bool foldersOpen = true;
};

TEST(SystemDesktop, GoesThroughTheDesktopServiceAndOpensTheFolderWithoutAFileManager)
{
    // No session bus: nothing on this machine is asked to show anything.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/corvo-test-bus");
    // Shared ownership lets the test go on reading the records after handing the object over.
    auto services = std::make_shared<RecordingDesktopServices>();
    DesktopServices::setCurrent(services);
    QTemporaryDir dir;
    writeFile(dir.path() + "/bundle/LogFile.zip", "zip");

    GRVSystemDesktop desktop;
    EXPECT_TRUE(desktop.openURL(QUrl("https://www.example.org/help")));
    EXPECT_FALSE(desktop.openURL(QUrl("file:///etc/passwd")));
    EXPECT_EQ(desktop.revealFile(dir.path() + "/missing.zip"), GRVDesktop::Reveal::NoFile);
    // With no bus to ask for the file itself to be shown, the folder holding it is opened instead.
    EXPECT_EQ(desktop.revealFile(dir.path() + "/bundle/LogFile.zip"), GRVDesktop::Reveal::FolderOpened);

    // The refused file address never reached the service, so one entry is left.
    EXPECT_EQ(services->urls, QList<QUrl>{QUrl("https://www.example.org/help")});
    EXPECT_EQ(services->folders, QStringList{dir.path() + "/bundle"});

    // Without a file manager at all the file's own message says where it is: no second one.
    services->foldersOpen = false;
    QStringList notices;
    DesktopServices::setFailureNotice([&notices](const QString &message, const QString &) { notices << message; });
    EXPECT_EQ(desktop.revealFile(dir.path() + "/bundle/LogFile.zip"), GRVDesktop::Reveal::NotShown);
    // The second attempt was made and recorded, though it failed.
    EXPECT_EQ(services->folders.size(), 2);
    EXPECT_EQ(notices, QStringList());
    // The notice captures the local `notices` by reference and the setting is static, so it must
    // be cleared before the test returns; the recording service is withdrawn for the tests that
    // follow.
    DesktopServices::setFailureNotice(nullptr);
    DesktopServices::setCurrent(nullptr);
}

} // namespace
