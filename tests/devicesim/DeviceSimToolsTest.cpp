// corvo-devicesim as a program: its demo library, and queried with the Debian tools idevice_id
// and ideviceinfo.
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The macro has to expand to a string literal, since QStringLiteral takes nothing else.
const QString kSimulator = QStringLiteral(CORVO_DEVICESIM_EXECUTABLE);

// Runs a tool against the simulator's socket; its standard output, trimmed.
QString runTool(const QString &socket, const QString &tool, const QStringList &arguments, int *exitCode)
{
    // The variable is set on a copy of the environment, so the test process itself keeps its own.
    // The copy matters: the tool still needs PATH and the rest to run, while libusbmuxd inside it
    // connects to this Unix socket instead of the system's usbmuxd.
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("USBMUXD_SOCKET_ADDRESS", "UNIX:" + socket);
    process.setProcessEnvironment(env);
    process.start(tool, arguments);
    // A tool that hangs for a minute is killed and then reaped. Its exit status is then CrashExit,
    // so the caller gets -1, which no expected exit code matches.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
    }
    *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // Standard error stays on its own channel, so a tool's warnings don't disturb the comparisons.
    // Trimming drops the final newline: "8.1.2\n" becomes "8.1.2", which the tests compare
    // exactly.
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace

// Starts one simulator with two devices, waits for its listening line, then lets the tools list
// the devices and query one of them. It ends by stopping the program and reading its request log.
// Without the tools installed the test is skipped, not failed.
TEST(DeviceSimToolsTest, DebianToolsTalkToTheSimulatorProgram)
{
    const QString ideviceId = QStandardPaths::findExecutable("idevice_id");
    const QString ideviceInfo = QStandardPaths::findExecutable("ideviceinfo");
    if (ideviceId.isEmpty() || ideviceInfo.isEmpty())
        GTEST_SKIP() << "libimobiledevice-utils is not installed";

    // The folder sits directly in /tmp because a Unix socket path must fit in about a hundred
    // bytes; a deep temporary folder could make it too long to bind.
    QTemporaryDir dir("/tmp/devicesim-tools-XXXXXX");
    ASSERT_TRUE(dir.isValid());
    const QString socket = dir.filePath("usbmuxd.sock");
    QProcess sim;
    // One merged channel means the listening line and the log lines are found whichever stream
    // they are printed to.
    sim.setProcessChannelMode(QProcess::MergedChannels);
    // Two profiles and two media folders, the first pair given folder first and the second profile
    // first.
    sim.start(kSimulator, {"--socket", socket, "--media", dir.filePath("media"), "--profile", "ipad-8.1.2",
                           "--profile", "iphone-9.3.5", "--media", dir.filePath("media2"), "--demo", "--log"});
    ASSERT_TRUE(sim.waitForStarted(60000));
    QByteArray output;
    // The demo library (phone-sized pictures) is written before the simulator listens.
    QDeadlineTimer ready(420000);   // minutes on a loaded machine
    // The text is gathered across reads because the awaited line may arrive in pieces. Checking
    // the process state ends the wait as soon as the simulator exits, so a failed start doesn't
    // use up the seven minutes.
    while (!output.contains("corvo-devicesim: listening") && sim.state() == QProcess::Running && !ready.hasExpired()) {
        sim.waitForReadyRead(1000);
        output += sim.readAll();
    }
    ASSERT_TRUE(output.contains("corvo-devicesim: listening")) << output.toStdString();

    int exitCode = 0;
    const QString ids = runTool(socket, ideviceId, {"-l"}, &exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(ids.contains("5e8d2a7c1b3f4096a7d8e2c5b1f0a39d4c6e8f27")) << ids.toStdString();
    EXPECT_TRUE(ids.contains("3f1c5b0e9a7d42c68e21b4f0d9a6c3e571b82d04")) << ids.toStdString();

    // The first UDID has to answer as the ipad-8.1.2 profile: version 8.1.2 below and an iPad
    // product type further down. That shows queries reach the device they name and not merely one
    // of the two.
    const QString udid = "5e8d2a7c1b3f4096a7d8e2c5b1f0a39d4c6e8f27";
    EXPECT_EQ(runTool(socket, ideviceInfo, {"-u", udid, "-k", "ProductVersion"}, &exitCode), "8.1.2");
    EXPECT_EQ(exitCode, 0);
    // With -q the key is looked up in a lockdownd domain instead of the general values. The
    // capacity is compared as printed text, so a rounded or differently formatted number fails.
    EXPECT_EQ(runTool(socket, ideviceInfo, {"-u", udid, "-q", "com.apple.disk_usage", "-k", "TotalDiskCapacity"},
                      &exitCode),
              "32000000000");
    const QString all = runTool(socket, ideviceInfo, {"-u", udid}, &exitCode);
    EXPECT_TRUE(all.contains("ProductType: iPad4,4")) << all.toStdString();
    EXPECT_TRUE(all.contains("DeviceName: Corvo iPad"));

    // terminate() sends SIGTERM. A process killed by that signal would count as CrashExit, so
    // NormalExit with code 0 proves that the simulator catches it and shuts down in order.
    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(60000));
    EXPECT_EQ(sim.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sim.exitCode(), 0);
    // The loop above stopped reading at the listening line, so the requests logged while the tools
    // ran are still in the pipe and are collected here.
    output += sim.readAll();
    EXPECT_TRUE(output.contains("lockdownd StartSession")) << "--log prints the requests";
}

// Three kinds of bad command line: an unknown profile, a socket with no media folder, and an
// unknown option. Each must make the program exit by itself with code 2, which differs from the 1
// used when a demo library cannot be written. A simulator that started serving instead would run
// into the timeout.
TEST(DeviceSimToolsTest, RejectsBadArguments)
{
    QTemporaryDir dir("/tmp/devicesim-tools-XXXXXX");
    for (const QStringList &arguments :
         {QStringList{"--socket", dir.filePath("s"), "--media", dir.filePath("m"), "--profile", "nokia-3310"},
          QStringList{"--socket", dir.filePath("s")}, QStringList{"--bogus"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        QProcess sim;
        sim.start(kSimulator, arguments);
        ASSERT_TRUE(sim.waitForFinished(60000));
        EXPECT_EQ(sim.exitCode(), 2);
    }
}

// Runs "--demo" on four prepared media folders, a new temporary one per case. Cases with an exit
// code of 0 or more must fail before listening and leave no database; the others must listen, stop
// on request, and then have the right file on disk.
TEST(DeviceSimToolsTest, DemoWritesTheLibraryOnlyWhereThereIsNone)
{
    enum class Media { Empty, HasLibrary, Unwritable, DatabaseFails };
    struct Case {
        const char *name;
        Media media;
        int exitCode;   // -1: keeps serving until terminated
    };
    const Case cases[] = {
        {"empty folder gets the demo library", Media::Empty, -1},
        {"an existing library is kept", Media::HasLibrary, -1},
        {"a folder the library cannot go into", Media::Unwritable, 1},
        {"a database that cannot be finished is not left behind", Media::DatabaseFails, 1},
    };
    const QByteArray existing = "not touched";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir("/tmp/devicesim-demo-XXXXXX");
        ASSERT_TRUE(dir.isValid());
        const QString media = dir.filePath("media");
        const QString library = media + "/PhotoData/Photos.sqlite";
        ASSERT_TRUE(QDir().mkpath(media));
        if (c.media == Media::HasLibrary) {
            // The file object closes at the end of this branch, so its bytes are on disk before
            // the simulator starts.
            ASSERT_TRUE(QDir().mkpath(media + "/PhotoData"));
            QFile f(library);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(existing);
        } else if (c.media == Media::Unwritable) {
            QFile f(media + "/PhotoData");   // a file where the folder must go
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        } else if (c.media == Media::DatabaseFails) {
            // SQLite keeps its write-ahead log in a file with this name. A folder there doesn't
            // stop the database file from being created, but the writing fails later, which is how
            // a half-made database could be left over.
            ASSERT_TRUE(QDir().mkpath(library + "-wal"));   // a folder where the log must go
        }

        QProcess sim;
        sim.setProcessChannelMode(QProcess::MergedChannels);
        sim.start(kSimulator, {"--socket", dir.filePath("usbmuxd.sock"), "--media", media, "--demo"});
        ASSERT_TRUE(sim.waitForStarted(60000));
        QByteArray output;
        QDeadlineTimer deadline(420000);   // the demo library takes minutes on a loaded machine
        // The failing cases leave this loop because the process ends, the serving ones because the
        // line appears.
        while (!output.contains("corvo-devicesim: listening") && sim.state() == QProcess::Running && !deadline.hasExpired()) {
            sim.waitForReadyRead(1000);
            output += sim.readAll();
        }
        if (c.exitCode >= 0) {
            // The state is tested first because waitForFinished() returns false for a process that
            // has already ended.
            ASSERT_TRUE(sim.state() == QProcess::NotRunning || sim.waitForFinished(60000)) << output.toStdString();
            output += sim.readAll();
            EXPECT_EQ(sim.exitCode(), c.exitCode) << output.toStdString();
            EXPECT_TRUE(output.contains("cannot write the demo library")) << output.toStdString();
            EXPECT_FALSE(output.contains("corvo-devicesim: listening"));
            EXPECT_FALSE(QFile::exists(library));
            continue;
        }
        EXPECT_TRUE(output.contains("corvo-devicesim: listening")) << output.toStdString();
        sim.terminate();
        ASSERT_TRUE(sim.waitForFinished(60000));
        EXPECT_EQ(sim.exitCode(), 0);

        QFile f(library);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << library.toStdString();
        // A SQLite file starts with a 16-byte header: the 15 characters looked for below and a
        // zero byte. The existing content has 11 bytes, so read(16) returns all of it and
        // readAll() adds nothing; had the simulator appended or replaced anything, the sum would
        // differ.
        const QByteArray head = f.read(16);
        if (c.media == Media::HasLibrary)
            EXPECT_EQ(head + f.readAll(), existing);
        else
            EXPECT_TRUE(head.startsWith("SQLite format 3")) << head.toStdString();
        if (c.media == Media::Empty) {
            EXPECT_TRUE(QDir(media + "/DCIM").exists());
        }
    }
}

namespace {

// One "--prepare-demo" of a folder: its exit code and what it said.
int prepareDemo(const QString &media, QByteArray *output)
{
    // Returns -1 if the program cannot be started, crashes or has to be killed. After a failed
    // start the output is not assigned, so it still holds the text of the caller's previous run.
    QProcess sim;
    sim.setProcessChannelMode(QProcess::MergedChannels);
    sim.start(kSimulator, {"--prepare-demo", "--media", media});
    if (!sim.waitForStarted(60000))
        return -1;
    if (!sim.waitForFinished(420000)) {   // the demo library takes minutes on a loaded machine
        sim.kill();
        sim.waitForFinished();
    }
    *output = sim.readAll();
    return sim.exitStatus() == QProcess::NormalExit ? sim.exitCode() : -1;
}

// A new QFileInfo per call reads the time from disk; one kept between runs could return its cached
// value.
QDateTime modified(const QString &path)
{
    return QFileInfo(path).lastModified();
}

}   // namespace

// The steps build on each other: the second run needs the library of the first, and the third
// needs the picture found after the first. That is why their exit codes are asserted and not just
// expected.
TEST(DeviceSimToolsTest, PrepareDemoKeepsTheLibraryUntilItChanges)
{
    QTemporaryDir dir("/tmp/devicesim-prepare-XXXXXX");
    ASSERT_TRUE(dir.isValid());
    QByteArray output;
    {
        SCOPED_TRACE("a folder with files of someone else's is left alone");
        const QString foreign = dir.filePath("foreign");
        ASSERT_TRUE(QDir().mkpath(foreign));
        QFile note(foreign + "/note.txt");
        ASSERT_TRUE(note.open(QIODevice::WriteOnly));
        note.write("mine");
        note.close();
        EXPECT_EQ(prepareDemo(foreign, &output), 1) << output.toStdString();
        EXPECT_TRUE(output.contains("not a demo library written here")) << output.toStdString();
        // The listing must be exactly the one note, so the refusal has to come before anything is
        // written into the folder.
        EXPECT_EQ(QDir(foreign).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"note.txt"});
    }

    // This folder is not created here; the first run has to make it.
    const QString media = dir.filePath("media");
    const QString library = media + "/PhotoData/Photos.sqlite";
    {
        SCOPED_TRACE("the first run writes it, saying how far it is");
        ASSERT_EQ(prepareDemo(media, &output), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("corvo-devicesim: preparing the demo library in")) << output.toStdString();
        // The \1 repeats the first number, so the count must have reached the total: "40 of 40
        // (100%)" matches, "39 of 40" does not.
        EXPECT_TRUE(QString::fromUtf8(output).contains(QRegularExpression("writing files, (\\d+) of \\1 \\(100%\\)")))
            << output.toStdString();
        EXPECT_TRUE(output.contains("the demo library is ready (written afresh)")) << output.toStdString();
        ASSERT_TRUE(QFile::exists(library));
    }
    const QDateTime written = modified(library);
    // value(0) on an empty list gives an empty QFileInfo, so a missing picture shows up as an
    // empty path in the assertion and not as an out-of-range access.
    const QString picture = QDir(media + "/DCIM/100APPLE").entryInfoList({"*.JPG"}, QDir::Files).value(0).filePath();
    ASSERT_FALSE(picture.isEmpty());
    {
        SCOPED_TRACE("an unchanged library is kept");
        ASSERT_EQ(prepareDemo(media, &output), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("kept from an earlier run")) << output.toStdString();
        EXPECT_FALSE(output.contains("writing files")) << output.toStdString();
        // The message alone could be wrong; the unchanged modification time confirms that the
        // database was not written again.
        EXPECT_EQ(modified(library), written);
    }
    {
        SCOPED_TRACE("a changed library is written again");
        // Losing a single picture is enough to make the library count as changed. The new one must
        // bring the picture back under the same path, so file names have to repeat from run to
        // run.
        ASSERT_TRUE(QFile::remove(picture));
        ASSERT_EQ(prepareDemo(media, &output), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("written afresh")) << output.toStdString();
        EXPECT_TRUE(QFile::exists(picture));
    }
}
