// The programs set up their own signal dispositions: read from the running process, which starts
// with the default ones. An ignored signal is inherited across exec, and every test process
// ignores SIGPIPE, so a program started as it is would look right whatever its main() does.
#include "ProgramEnvironment.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>

namespace {

// The signals `pid` ignores, from the "SigIgn" line of /proc/<pid>/status.
std::optional<quint64> ignoredSignals(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (!line.startsWith("SigIgn:"))
            continue;
        bool ok = false;
        const quint64 mask = line.mid(7).trimmed().toULongLong(&ok, 16);
        if (ok)
            return mask;
    }
    return std::nullopt;
}

bool ignores(std::optional<quint64> mask, int signal)
{
    return mask && (*mask & (quint64(1) << (signal - 1))) != 0;
}

// A write to a device connection cut under it must fail, not end the program without a word.
TEST(IgnoredSignalsTest, TheProgramsIgnoreABrokenPipeThemselves)
{
    const QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const struct
    {
        const char *name;
        QString program;
        QStringList arguments;
    } cases[] = {
        {"the program", QStringLiteral(CORVO_APP_PATH), {}},
        {"the tour", QStringLiteral(CORVO_TOUR_PATH), {scratch.filePath(QStringLiteral("tour"))}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // No device: a socket nobody listens on.
        const QProcessEnvironment environment =
            programEnvironment(scratch, QStringLiteral("UNIX:") + scratch.filePath(QStringLiteral("no-usbmuxd.sock")));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setChildProcessModifier([] { ::signal(SIGPIPE, SIG_DFL); });
        process.start(c.program, c.arguments);
        ASSERT_TRUE(process.waitForStarted(30000)) << process.errorString().toStdString();

        // main() sets it first thing; a program that never does is given its whole start.
        std::optional<quint64> mask;
        const QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired() && process.state() == QProcess::Running) {
            mask = ignoredSignals(process.processId());
            if (ignores(mask, SIGPIPE))
                break;
            QThread::msleep(50);
        }
        EXPECT_EQ(process.state(), QProcess::Running);
        EXPECT_TRUE(ignores(mask, SIGPIPE)) << "SigIgn " << std::hex << mask.value_or(0);
        process.kill();
        process.waitForFinished(30000);
    }
}

}   // namespace
