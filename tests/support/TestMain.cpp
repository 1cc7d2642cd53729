// The one main() of every test executable: a Qt application object on the main
// thread (so queued calls and timers work), then GoogleTest.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
    return RUN_ALL_TESTS();
}
