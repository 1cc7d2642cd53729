// corvo-devicesim: the simulated device as a program, for manual runs and the demo.
//
//   corvo-devicesim --socket PATH --media DIR --profile NAME
//                   [--profile NAME2 --media DIR2 ...] [--pair-records DIR] [--log] [--demo]
//                   [--control PATH] [--host-token FILE]
//   corvo-devicesim --control PATH --send "unplug|plug|freeze|thaw|list [UDID]" or "hold [MS REQUEST]"
//   corvo-devicesim --prepare-demo --media DIR [--profile NAME]
//
// The n-th --profile goes with the n-th --media. Runs until SIGINT or SIGTERM; with
// --prepare-demo it only makes each --media folder hold the demo library, and exits.
#include "AtcServiceHost.h"
#include "ControlSocket.h"
#include "DemoLibrary.h"
#include "DeviceProfile.h"
#include "PhotoLibraryGenerator.h"
#include "Simulator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <exception>
#include <optional>
#include <pthread.h>
#include <unistd.h>

namespace {

// Prints to stderr for --help as well as for errors; the exit code is left to the caller. The text
// is a printf format whose one %s takes the list of profile names, so a literal percent sign added
// to it must be doubled.
void usage()
{
    std::fprintf(stderr,
                 "usage: corvo-devicesim --socket PATH --media DIR [--profile NAME]\n"
                 "                       [--profile NAME2 --media DIR2 ...] [--pair-records DIR]\n"
                 "                       [--log] [--demo] [--control PATH] [--host-token FILE]\n"
                 "       corvo-devicesim --control PATH --send \"unplug|plug|freeze|thaw|list [UDID]\"\n"
                 "       corvo-devicesim --control PATH --send \"hold [MS REQUEST]\"\n"
                 "       corvo-devicesim --prepare-demo --media DIR [--profile NAME]\n"
                 "  --socket PATH        the usbmuxd socket to serve (USBMUXD_SOCKET_ADDRESS=UNIX:PATH)\n"
                 "  --media DIR          the folder served as a device's media area (created)\n"
                 "  --profile NAME       a device profile (default iphone-9.3.5): %s\n"
                 "  --pair-records DIR   keep pair records in DIR across runs\n"
                 "  --log                print one line per request\n"
                 "  --demo               write the demo library into each --media folder that has\n"
                 "                       no PhotoData/Photos.sqlite yet (an existing library is kept)\n"
                 "  --control PATH       listen on PATH for plug, unplug and list commands\n"
                 "  --host-token FILE    the photo sync takes only a host presenting the token in FILE\n"
                 "                       (without it any token is taken)\n"
                 "  --send COMMAND       send COMMAND to the simulator listening on --control, print\n"
                 "                       its answer and exit\n"
                 "  --prepare-demo       make each --media folder hold the demo library and exit: one\n"
                 "                       written by an earlier --prepare-demo and unchanged since is\n"
                 "                       kept, a changed one is written again, any other content is\n"
                 "                       refused\n",
                 qPrintable(devicesim::profileNames().join(QStringLiteral(", "))));
}

// Writes the demo library, in the schema of the device's system version, into mediaDir unless it
// already holds a library.
bool prepareDemoLibrary(const QString &mediaDir, const QString &iosVersion)
{
    // The database file alone decides: a folder with pictures but no Photos.sqlite counts as
    // having no library and is written to. This is the --demo path; --prepare-demo calls the
    // function of the same name in photolibgen, which also tells a changed library from an
    // unchanged one.
    if (QFileInfo::exists(QDir(mediaDir).filePath(QStringLiteral("PhotoData/Photos.sqlite")))) {
        std::fprintf(stderr, "corvo-devicesim: %s already has a photo library; kept as it is\n",
                     qPrintable(mediaDir));
        return true;
    }
    QString error;
    if (!photolibgen::writeDemoLibrary(mediaDir, &error, iosVersion)) {
        // There was no database before: a half-written one must not pass for a library on
        // the next run.
        const QString database = QDir(mediaDir).filePath(QStringLiteral("PhotoData/Photos.sqlite"));
        // The empty suffix stands for the database itself. Its "-wal" and "-shm" go too, because
        // SQLite looks for them beside a database of that name and could take up a log left from
        // the failed run. A file that was never made is no problem, as the result of remove() is
        // ignored. Other files written so far stay.
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(database + QLatin1String(suffix));
        std::fprintf(stderr, "corvo-devicesim: cannot write the demo library into %s: %s\n", qPrintable(mediaDir),
                     qPrintable(error.isEmpty() ? QStringLiteral("unknown error") : error));
        return false;
    }
    std::fprintf(stderr, "corvo-devicesim: wrote the demo library into %s\n", qPrintable(mediaDir));
    return true;
}

// The console's progress line while the demo library is written: rewritten in place on a
// terminal, else a line for each tenth.
class ProgressLine
{
public:
    // On a terminal each call redraws the line: "\r" goes back to its start, and the trailing
    // spaces cover what is left of a slightly longer text before it. Without a newline the text
    // might stay in a buffer, hence the fflush(). A total of 0 counts as 100%, which avoids a
    // division by zero.
    void operator()(const QString &stage, int done, int total)
    {
        const int percent = total > 0 ? done * 100 / total : 100;
        if (m_terminal) {
            std::fprintf(stderr, "\rcorvo-devicesim: preparing the demo library: %s, %d of %d (%d%%)   ", qPrintable(stage), done,
                         total, percent);
            std::fflush(stderr);
            // Remembered so that finish() knows a line without its newline is on the screen.
            m_open = true;
        } else if (stage != m_stage || percent / 10 != m_shown / 10 || done == total) {
            std::fprintf(stderr, "corvo-devicesim: preparing the demo library: %s, %d of %d (%d%%)\n", qPrintable(stage), done,
                         total, percent);
            m_stage = stage;
            m_shown = percent;
        }
    }
    // Ends the redrawn line so that the next message starts on a line of its own. Does nothing
    // when no such line is open, so a second call is harmless.
    void finish()
    {
        if (m_open)
            std::fputc('\n', stderr);
        m_open = false;
    }

private:
    bool m_terminal = ::isatty(STDERR_FILENO) != 0;
    bool m_open = false;
    QString m_stage;
    // -1 divided by 10 is 0 in integer division, the same as for 0% to 9%; the first line is
    // therefore brought out by the stage differing from the empty m_stage, not by this value.
    int m_shown = -1;
};

// --prepare-demo: each folder holds the demo library afterwards, kept or written.
int prepareDemoFolders(const QStringList &media, const QStringList &profiles)
{
    // Folders are handled in order and the first failure ends the run with its exit code; those
    // before it stay prepared.
    for (int i = 0; i < media.size(); ++i) {
        // A folder without a profile of its own takes the first one: three --media and one
        // --profile prepare all three for the same device. profiles must not be empty, because
        // first() is evaluated on every pass; main() adds the default before calling.
        const std::optional<devicesim::DeviceProfile> profile = devicesim::findProfile(profiles.value(i, profiles.first()));
        if (!profile) {
            std::fprintf(stderr, "corvo-devicesim: unknown profile %s\n", qPrintable(profiles.value(i)));
            return 2;
        }
        const QString folder = QDir(media[i]).absolutePath();
        std::fprintf(stderr, "corvo-devicesim: preparing the demo library in %s\n", qPrintable(folder));
        ProgressLine progress;
        QString error;
        // The lambda refers to progress instead of handing over the object itself: a std::function
        // would hold a copy, and finish() below would then still see m_open as false.
        const photolibgen::DemoPreparation done = photolibgen::prepareDemoLibrary(
            folder, profile->productVersion(), [&progress](const QString &stage, int n, int total) { progress(stage, n, total); },
            &error);
        progress.finish();
        switch (done) {
        case photolibgen::DemoPreparation::Kept:
            std::fprintf(stderr, "corvo-devicesim: the demo library is ready (kept from an earlier run, unchanged)\n");
            break;
        case photolibgen::DemoPreparation::Written:
            std::fprintf(stderr, "corvo-devicesim: the demo library is ready (written afresh)\n");
            break;
        case photolibgen::DemoPreparation::Failed:
            std::fprintf(stderr, "corvo-devicesim: cannot prepare the demo library in %s: %s\n", qPrintable(folder),
                         qPrintable(error.isEmpty() ? QStringLiteral("unknown error") : error));
            return 1;
        }
    }
    return 0;
}

} // namespace

// Three ways to run, tried in this order: send one command to a running simulator, prepare demo
// folders, or serve devices until a signal comes. Exit code 2 stands for unusable arguments,
// including an unknown profile or an unreadable token file, and 1 for a failure while doing the
// work.
int main(int argc, char **argv)
{
    QString socketPath;
    QString pairRecords;
    QStringList media;
    QStringList profiles;
    bool log = false;
    bool demo = false;
    bool prepareDemo = false;
    QString controlPath;
    QString sendCommand;
    QString hostTokenPath;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        // A value option given as the last argument matches no branch below and ends up as
        // "unknown or incomplete". The value is taken as it stands, even if it begins with "--".
        // --media and --profile collect their values in order; for the other value options the
        // last one given counts.
        const bool hasValue = i + 1 < argc;
        if (arg == QLatin1String("--socket") && hasValue) {
            socketPath = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == QLatin1String("--media") && hasValue) {
            media << QString::fromLocal8Bit(argv[++i]);
        } else if (arg == QLatin1String("--profile") && hasValue) {
            profiles << QString::fromLocal8Bit(argv[++i]);
        } else if (arg == QLatin1String("--pair-records") && hasValue) {
            pairRecords = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == QLatin1String("--log")) {
            log = true;
        } else if (arg == QLatin1String("--demo")) {
            demo = true;
        } else if (arg == QLatin1String("--prepare-demo")) {
            prepareDemo = true;
        } else if (arg == QLatin1String("--control") && hasValue) {
            controlPath = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == QLatin1String("--host-token") && hasValue) {
            hostTokenPath = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == QLatin1String("--send") && hasValue) {
            sendCommand = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            usage();
            return 0;
        } else {
            std::fprintf(stderr, "corvo-devicesim: unknown or incomplete option %s\n", argv[i]);
            usage();
            return 2;
        }
    }
    // Client mode comes first and ignores the options for serving, so no profile, folder or socket
    // is needed.
    if (!sendCommand.isEmpty()) {
        if (controlPath.isEmpty()) {
            std::fprintf(stderr, "corvo-devicesim: --send needs --control PATH\n");
            return 2;
        }
        const QString answer = devicesim::ControlSocket::send(controlPath, sendCommand);
        // The answer goes to stdout, apart from the messages on stderr, and an answer beginning
        // with "error" gives exit code 1, so a script can use both.
        std::fprintf(stdout, "%s\n", qPrintable(answer));
        return answer.startsWith(QLatin1String("error")) ? 1 : 0;
    }
    // Adds a single default, whatever the number of folders. Two --media without a --profile are
    // fine for --prepare-demo, but fail the size check for serving below (2 against 1).
    if (profiles.isEmpty())
        profiles << QStringLiteral("iphone-9.3.5");
    if (prepareDemo) {
        if (media.isEmpty()) {
            std::fprintf(stderr, "corvo-devicesim: --prepare-demo needs --media DIR\n");
            return 2;
        }
        return prepareDemoFolders(media, profiles);
    }
    // The serving loop uses one index for both lists, so they must be equally long. This also
    // catches a missing --media, since profiles holds at least one entry by now.
    if (socketPath.isEmpty() || media.size() != profiles.size()) {
        std::fprintf(stderr, "corvo-devicesim: give --socket and one --media per --profile\n");
        usage();
        return 2;
    }

    // Signals are taken by sigwait below; block them before any thread starts so
    // none of the simulator's threads is interrupted by them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // New threads inherit this mask, which is why it is set before the Simulator is made. A Ctrl-C
    // while a demo library is being written stays pending and takes effect only when sigwait() is
    // reached.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    try {
        devicesim::Simulator::Options options;
        options.pairRecordDir = pairRecords;
        devicesim::Simulator sim(socketPath, options);
        // Declared after sim, which it refers to, and so destroyed before it. The control socket
        // further down follows the same rule.
        AtcServiceHost photoSync(sim);   // "com.apple.atc" on every device
        // Done before the first device is attached, so that no host can connect while the default
        // scenario still lacks the token. An empty file is refused like an unreadable one. The
        // bytes are used unchanged, including a newline at the end.
        if (!hostTokenPath.isEmpty()) {
            QFile token(hostTokenPath);
            if (!token.open(QIODevice::ReadOnly) || token.size() == 0) {
                std::fprintf(stderr, "corvo-devicesim: cannot read a host token from %s\n", qPrintable(hostTokenPath));
                return 2;
            }
            AtcScenario scenario;
            scenario.grappa = token.readAll();
            photoSync.setDefaultScenario(scenario);
        }
        if (log) {
            sim.requestLog().setEnabled(true);
            sim.requestLog().setSink([](const QString &line) {
                std::fprintf(stderr, "%s\n", qPrintable(line));
            });
        }
        for (int i = 0; i < profiles.size(); ++i) {
            std::optional<devicesim::DeviceProfile> profile = devicesim::findProfile(profiles[i]);
            if (!profile) {
                std::fprintf(stderr, "corvo-devicesim: unknown profile %s\n", qPrintable(profiles[i]));
                usage();
                return 2;
            }
            // The same profile twice gets a UDID of its own.
            if (sim.device(profile->udid())) {
                QString udid = profile->udid();
                udid.chop(4);
                profile->setUdid(udid + QStringLiteral("%1").arg(i, 4, 16, QLatin1Char('0')));
            }
            devicesim::SimulatedDevice &device = sim.addDevice(*profile, QDir(media[i]).absolutePath());
            // Written before attach(), so the device is not offered while its library is
            // incomplete. Returning from here destroys sim and with it the devices added so far.
            if (demo && !prepareDemoLibrary(device.mediaPath(), profile->productVersion()))
                return 1;
            device.attach();
            std::fprintf(stderr, "corvo-devicesim: %s %s (%s) serving %s\n", qPrintable(profiles[i]),
                         qPrintable(device.udid()), qPrintable(profile->deviceName()),
                         qPrintable(device.mediaPath()));
        }
        // Stays empty without --control. It is filled after the loop, so the first command already
        // finds all devices in place.
        std::optional<devicesim::ControlSocket> control;
        if (!controlPath.isEmpty()) {
            control.emplace(sim, controlPath);
            std::fprintf(stderr, "corvo-devicesim: control socket %s (plug, unplug, list)\n", qPrintable(controlPath));
        }
        std::fprintf(stderr, "corvo-devicesim: listening; export USBMUXD_SOCKET_ADDRESS=%s\n",
                     qPrintable(sim.usbmuxdAddress()));
        int received = 0;
        // The main thread waits here while the simulator works. On SIGINT or SIGTERM the block
        // ends and its objects are destroyed in reverse order: control, photoSync, then sim.
        sigwait(&signals, &received);
        std::fprintf(stderr, "corvo-devicesim: stopping\n");
    } catch (const std::exception &e) {
        std::fprintf(stderr, "corvo-devicesim: %s\n", e.what());
        return 1;
    }
    return 0;
}
