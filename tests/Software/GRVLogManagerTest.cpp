/*
 * Checks what GRVLogManager leaves on disk and on the terminal: the exact bytes of each line, when
 * a new file is started, which files are kept, and which levels reach standard error. The fixture
 * gives each test a temporary folder and a hand-moved clock, so time stamps and file ages are
 * exact. Tests create a manager through make(), write lines, move the clock where age matters, and
 * then read the files back from disk. Creating a second manager on the same folder stands for a
 * restart of the program. The message handler and standard error belong to the whole process, so
 * tests that redirect them put them back.
 */
#include "GRVLogManager.h"
#include "RollingLogFileSink.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <thread>

#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>

namespace {

// The category name appears in brackets in the lines expected below. No minimum level is given, so
// debug messages are enabled by default too, which the console test relies on.
Q_LOGGING_CATEGORY(lcLogTest, "corvo.logtest")

// A clock the test moves by hand.
struct FakeClock
{
    // Given in local time, so the expected text "2016/03/24 10:00:00:125" is the same in every
    // time zone.
    QDateTime now = QDateTime(QDate(2016, 3, 24), QTime(10, 0, 0, 125), Qt::LocalTime);
    std::function<QDateTime()> function()
    {
        // Captures this, not the time: a change to now reaches managers that already exist. The
        // clock therefore has to outlive them and must stay where it is.
        return [this] { return now; };
    }
};

// The log files in the folder, sorted by name; anything isOwnFileName rejects is left out of the
// counts.
QStringList ownFiles(const QString &folder)
{
    QStringList files;
    for (const QString &name : QDir(folder).entryList(QDir::Files, QDir::Name)) {
        if (RollingLogFileSink::isOwnFileName(name))
            files.append(name);
    }
    return files;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so an expected non-empty text also proves that
    // the file exists.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class LogManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Only named here, not created: the manager has to make the folder itself.
        folder = dir.path() + "/LogsFolder";
    }

    // The defaults are 5 * 1024 * 1024 bytes and 7 * 24 * 3600 seconds; tests pass smaller limits
    // to reach a roll quickly.
    std::unique_ptr<GRVLogManager> make(qint64 maxSize = 5242880, qint64 maxAge = 604800)
    {
        GRVLogManager::Options options;
        options.folder = folder;
        options.maxFileSize = maxSize;
        options.maxAgeSeconds = maxAge;
        options.clock = clock.function();
        options.console = false;
        return std::make_unique<GRVLogManager>(options);
    }

    QTemporaryDir dir;
    QString folder;
    FakeClock clock;
};

TEST_F(LogManagerTest, LinesAreWrittenVerbatimWithTheirLocalTime)
{
    auto log = make();
    ASSERT_TRUE(log->isFileLoggingActive());
    EXPECT_EQ(log->logsFolderPath(), folder);
    EXPECT_TRUE(RollingLogFileSink::isOwnFileName(QFileInfo(log->logFilePath()).fileName()));

    struct Case { QString message; const char *line; };
    // Text that looks like format placeholders must come out untouched, a message that already
    // ends in a line feed gets no second one, and an empty message still makes a line.
    const Case cases[] = {
        {"plain", "2016/03/24 10:00:00:125  plain\n"},
        {"iTunes Version:%@ %d %s {} {0}", "2016/03/24 10:00:00:125  iTunes Version:%@ %d %s {} {0}\n"},
        {"ends with a line feed\n", "2016/03/24 10:00:00:125  ends with a line feed\n"},
        {QString::fromUtf8("Photos \xc3\xa9t\xc3\xa9"), "2016/03/24 10:00:00:125  Photos \xc3\xa9t\xc3\xa9\n"},
        {"", "2016/03/24 10:00:00:125  \n"},
    };
    QByteArray expected;
    for (const Case &c : cases) {
        log->writeInfoLog(c.message);
        expected += c.line;
    }
    // The whole file is compared, so a header or any other additional line would fail the test
    // too.
    EXPECT_EQ(readAll(log->logFilePath()), expected);
}

TEST_F(LogManagerTest, EveryLevelIsInTheFileWhenTheCallReturnsInOrder)
{
    auto log = make();
    log->writeInfoLog("first");
    log->writeWarnLog("second");
    log->writeErrorLog("third");
    // Read while the manager is still open: each call must have handed its line to the file before
    // returning. The line carries no level.
    EXPECT_EQ(readAll(log->logFilePath()),
              "2016/03/24 10:00:00:125  first\n2016/03/24 10:00:00:125  second\n2016/03/24 10:00:00:125  third\n");
}

TEST_F(LogManagerTest, RollsBySizeAndKeepsFiveOwnFiles)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    // Files that are not ours stay whatever happens.
    const QStringList strangers = {"notes.txt", "log-abcdef.txt", "log-123456.txt.bak", "log-1234567.txt"};
    // The strangers are empty, so one wrongly counted as a log file would also fail the two-line
    // check below.
    for (const QString &name : strangers) {
        QFile f(folder + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    auto log = make(/*maxSize=*/100);
    const QString message(60, 'x');  // 87 bytes a line: two lines pass the limit
    // A line is 23 characters of time, 2 spaces, 60 of message and a line feed, 86 bytes. After
    // one line the file is below 100 and takes a second; at 172 it is past the limit, so the third
    // line starts a new file.
    for (int line = 0; line < 14; ++line) {
        // A second per line gives each file a different start time, so "oldest" is unambiguous.
        clock.now = clock.now.addSecs(1);
        log->writeInfoLog(message);
    }
    // 14 lines of 87 bytes with a 100-byte limit: files of 2 lines, so 7 files were started
    // and the two oldest are gone.
    const QStringList files = ownFiles(folder);
    EXPECT_EQ(files.size(), 5) << files.join(' ').toStdString();
    for (const QString &name : files)
        EXPECT_EQ(readAll(folder + "/" + name).count('\n'), 2) << name.toStdString();
    for (const QString &name : strangers)
        EXPECT_TRUE(QFile::exists(folder + "/" + name)) << name.toStdString();
    // logFilePath() keeps naming the file chosen when the manager was created and does not follow
    // the rolls, so here it points to a file that has been dropped.
    EXPECT_FALSE(QFile::exists(log->logFilePath())) << "the first file was the oldest";
}

TEST_F(LogManagerTest, RollsAtTheRealSizeLimit)
{
    auto log = make();
    const QString first = log->logFilePath();
    const QString message(1024 - 26, 'y');  // 1024 bytes a line with time, spaces and line feed
    // 5120 lines of 1024 bytes are exactly 5242880 bytes, the default limit.
    for (int i = 0; i < 5120; ++i)
        log->writeInfoLog(message);
    EXPECT_EQ(QFileInfo(first).size(), 5242880);
    // Reaching the limit does not start a file by itself; the next write does, and it leaves the
    // full file as it was.
    EXPECT_EQ(ownFiles(folder).size(), 1);
    log->writeInfoLog("next");
    EXPECT_EQ(QFileInfo(first).size(), 5242880);
    EXPECT_EQ(ownFiles(folder).size(), 2);
}

TEST_F(LogManagerTest, AFilesAgeSurvivesRestarts)
{
    QString firstPath;
    {
        // The inner block ends the first run: its manager is destroyed before the clock moves.
        auto log = make();
        firstPath = log->logFilePath();
        log->writeInfoLog("run 1");
    }
    struct Case { qint64 laterSeconds; bool sameFile; };
    // The age limit is 604800 seconds: one second less still continues the file, exactly that age
    // starts a new one.
    const Case cases[] = {
        {3600, true},
        {604799, true},
        {604800, false},
    };
    const QDateTime start = clock.now;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.laterSeconds);
        clock.now = start.addSecs(c.laterSeconds);
        // The file's own times say nothing: only its first line counts.
        QFile(firstPath).setFileTime(clock.now, QFileDevice::FileModificationTime);
        // A new manager per row acts as a restart. It writes nothing, so the first line of the old
        // file keeps its time for the next row.
        auto log = make();
        EXPECT_EQ(log->logFilePath() == firstPath, c.sameFile);
        if (!c.sameFile) {
            EXPECT_TRUE(QFile::exists(firstPath));
            // Leaves the old file as the only one a further row could pick up.
            QFile::remove(log->logFilePath());
        }
    }
}

TEST_F(LogManagerTest, RollsByAgeWhileRunning)
{
    auto log = make(5242880, /*maxAge=*/60);
    log->writeInfoLog("one");
    // With a limit of 60 the line at 59 seconds still joins the first file, and the one at 60
    // opens the second.
    clock.now = clock.now.addSecs(59);
    log->writeInfoLog("two");
    EXPECT_EQ(ownFiles(folder).size(), 1);
    clock.now = clock.now.addSecs(1);
    log->writeInfoLog("three");
    const QStringList files = ownFiles(folder);
    ASSERT_EQ(files.size(), 2);
    // The path still names the first file, which holds "one" and "two"; "three" went to the other.
    EXPECT_EQ(readAll(log->logFilePath()).count('\n'), 2);
}

TEST_F(LogManagerTest, LinesFromManyThreadsStayWhole)
{
    // The 1200 lines of 62 to 64 bytes make about 75 KB, far more than five files of some 4 KB can
    // keep. The test therefore asks only that some lines are left, not how many.
    auto log = make(/*maxSize=*/4096);
    const int threads = 4;
    const int lines = 300;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        // t is captured by value because the loop changes it while the threads run. The clock is a
        // plain field without a lock, so it must not be moved until they are joined.
        writers.emplace_back([&log, t] {
            for (int i = 0; i < lines; ++i)
                log->writeInfoLog(QStringLiteral("thread %1 line %2 ").arg(t).arg(i) + QString(20, QChar('a' + t)));
        });
    }
    for (std::thread &w : writers)
        w.join();
    // Rolling dropped the oldest files; every line that is left is whole.
    const QStringList files = ownFiles(folder);
    const QRegularExpression shape("^2016/03/24 10:00:00:125  thread (\\d) line (\\d+) ([a-d]){20}$");
    int count = 0;
    for (const QString &name : files) {
        for (const QByteArray &line : readAll(folder + "/" + name).split('\n')) {
            // Splitting at line feeds leaves an empty piece after the last one.
            if (line.isEmpty())
                continue;
            const auto match = shape.match(QString::fromUtf8(line));
            ASSERT_TRUE(match.hasMatch()) << line.toStdString();
            ++count;
        }
    }
    EXPECT_GT(count, 0);
    EXPECT_LE(files.size(), 5);
}

TEST_F(LogManagerTest, AnUnusableFolderLeavesTheConsoleOnly)
{
    QFile blocker(dir.path() + "/blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    folder = blocker.fileName() + "/LogsFolder";  // below a plain file: cannot exist
    auto log = make();
    EXPECT_FALSE(log->isFileLoggingActive());
    EXPECT_TRUE(log->logFilePath().isEmpty());
    // The error has to name the folder, so that a user can tell which place failed.
    EXPECT_TRUE(log->fileError().contains("LogsFolder")) << log->fileError().toStdString();
    log->writeInfoLog("still fine");
    log->writeErrorLog("still fine");
    EXPECT_FALSE(log->isFileLoggingActive());
}

TEST_F(LogManagerTest, QtMessagesOfEveryCategoryReachTheFile)
{
    auto log = make();
    // Qt has one message handler per process, so it is taken out again within the test; the
    // warning sent after that must not reach the file.
    log->installMessageHandler();
    qCWarning(lcLogTest) << "a warning";
    qCInfo(lcLogTest, "an info %d", 5);
    qCCritical(lcLogTest).noquote() << "a critical";
    log->uninstallMessageHandler();
    qCWarning(lcLogTest) << "after uninstall";
    EXPECT_EQ(readAll(log->logFilePath()),
              "2016/03/24 10:00:00:125  [corvo.logtest] a warning\n"
              "2016/03/24 10:00:00:125  [corvo.logtest] an info 5\n"
              "2016/03/24 10:00:00:125  [corvo.logtest] a critical\n");
}

// The files keep every line; the terminal shows warnings and up unless asked for more.
TEST_F(LogManagerTest, TheConsoleShowsWarningsUnlessAskedForMoreAndTheFilesKeepEveryLine)
{
    using Level = GRVLogManager::Level;
    struct Case
    {
        const char *name;
        std::optional<Level> asked;   // none: as the program starts by default
        bool info;
    };
    // The two rows also give their own stderr file and log folder, named by info as 0 or 1, so
    // neither sees the other's lines.
    const Case cases[] = {
        {"by default", std::nullopt, false},
        {"asked for info", Level::Info, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Standard error goes to a file for the length of the case.
        QFile captured(dir.path() + QStringLiteral("/stderr-%1.txt").arg(c.info));
        ASSERT_TRUE(captured.open(QIODevice::ReadWrite));
        // Pushes out text still buffered, which would otherwise land in the captured file.
        std::fflush(stderr);
        // Keeps a second descriptor for the real standard error, needed to put it back after the
        // case.
        const int saved = ::dup(STDERR_FILENO);
        ASSERT_GE(saved, 0);
        ASSERT_GE(::dup2(captured.handle(), STDERR_FILENO), 0);
        QByteArray file;
        {
            // The manager lives only inside this block, so it is gone before standard error is
            // restored.
            GRVLogManager::Options options;
            options.folder = folder + QStringLiteral("/%1").arg(c.info);
            options.clock = clock.function();
            options.console = true;
            // Without a request the option is left alone, so the row tests the default of Options
            // itself.
            if (c.asked)
                options.consoleLevel = *c.asked;
            GRVLogManager log(options);
            log.installMessageHandler();
            qCDebug(lcLogTest) << "SELECT * FROM ZGENERICASSET";
            qCInfo(lcLogTest) << "begin query";
            qCWarning(lcLogTest) << "the device did not answer";
            log.uninstallMessageHandler();
            file = readAll(log.logFilePath());
        }
        std::fflush(stderr);
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
        // The same text in both rows: the console level must not filter the files, debug lines
        // included.
        EXPECT_EQ(file,
                  "2016/03/24 10:00:00:125  [corvo.logtest] SELECT * FROM ZGENERICASSET\n"
                  "2016/03/24 10:00:00:125  [corvo.logtest] begin query\n"
                  "2016/03/24 10:00:00:125  [corvo.logtest] the device did not answer\n");
        const QByteArray console = readAll(captured.fileName());
        // On the console the level stands before the category; the files leave it out.
        EXPECT_TRUE(console.contains("[warning] [corvo.logtest] the device did not answer")) << console.toStdString();
        EXPECT_EQ(console.contains("begin query"), c.info) << console.toStdString();
        // Debug is below info, so the query stays off the terminal in both rows.
        EXPECT_FALSE(console.contains("SELECT")) << console.toStdString();
    }
}

TEST(LogManagerLevels, TheTerminalIsAskedForMoreByName)
{
    using Level = GRVLogManager::Level;
    // Names are matched in any case, and an empty or unknown one falls back to warnings.
    const std::pair<const char *, Level> cases[] = {
        {"", Level::Warning}, {"info", Level::Info}, {"DEBUG", Level::Debug}, {"error", Level::Error}, {"loud", Level::Warning}};
    for (const auto &[value, level] : cases) {
        SCOPED_TRACE(value);
        qputenv("CORVO_TERMINAL_LOG", value);
        EXPECT_EQ(GRVLogManager::consoleLevelFromEnvironment(), level);
    }
    // The variable belongs to the process and would otherwise reach the tests that run later.
    qunsetenv("CORVO_TERMINAL_LOG");
}

} // namespace
