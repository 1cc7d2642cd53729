/*
 * Turns SIGTERM and SIGINT into a normal event-loop exit, the handler's byte travelling through a
 * pipe to a socket notifier that calls exit(0), and has SIGPIPE ignored.
 */
#include "ProcessSignals.h"

#include "FoundationLogging.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace ProcessSignals {

void ignoreBrokenPipe()
{
    struct sigaction action = {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, nullptr);
}

namespace {
// The pipe from the handler to the event loop: a handler may do nothing but write(2).
int s_quitPipe[2] = {-1, -1};

void onTerminate(int)
{
    // The interrupted code may be about to read errno, which write() can change.
    const int saved = errno;
    const char byte = 1;
    (void)!::write(s_quitPipe[1], &byte, 1);
    errno = saved;
}
}   // namespace

void quitOnTerminate(QCoreApplication &app)
{
    if (s_quitPipe[0] >= 0)
        return;
    // Non-blocking at both ends: a full pipe can't stall the handler, and the draining read below
    // ends with EAGAIN instead of hanging the event loop.
    if (::pipe2(s_quitPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(lcFoundation) << "pipe2 failed:" << errno << "; SIGTERM ends the program where it stands";
        return;
    }
    auto *notifier = new QSocketNotifier(s_quitPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char bytes[16];
        while (::read(s_quitPipe[0], bytes, sizeof bytes) > 0) {
        }
        qCInfo(lcFoundation) << "asked to end (SIGTERM or SIGINT): quitting";
        QCoreApplication::exit(0);
    });
    // Installed last, so the handler never runs before its pipe exists.
    struct sigaction action = {};
    action.sa_handler = &onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

}   // namespace ProcessSignals
