// The one main() of every test executable: a Qt application object on the main
// thread (so queued calls and timers work), then GoogleTest.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
    testing::InitGoogleMock(&argc, argv);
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
