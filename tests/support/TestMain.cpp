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
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
