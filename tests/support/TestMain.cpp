// The one main() of every test executable: a Qt application object on the main
// thread (so queued calls and timers work), then GoogleTest.
#include "ProcessSignals.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

#ifdef CORVO_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char **argv)
{
    // As in the program: a device cut off in the middle of an exchange is an error, not the end.
    ProcessSignals::ignoreBrokenPipe();
    testing::InitGoogleMock(&argc, argv);
    // Every test process has a home of its own, so what the app writes into the user's folders
    // (exports into Pictures, settings, caches) never lands in the home of whoever runs the suite.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/corvo-test-home-XXXXXX"));
    if (home.isValid()) {
        qputenv("HOME", QFile::encodeName(home.path()));
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            qunsetenv(name);
    }
#ifdef CORVO_TEST_WIDGETS
    // Widget tests never need a display; this also covers CTest's test discovery, which runs
    // the executable without the tests' environment.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    TestApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    // Work handed to the global pool to wind down (a closed view's thumbnail queue) finishes
    // while the application and the process-wide services still exist.
    QThreadPool::globalInstance()->waitForDone(30000);
    return result;
}
