// The program's own start and end, with a device attached: the built executable against the
// simulated device of this test process, ended as the desktop session ends it (SIGTERM). Built
// with the sanitizers, the program's end is checked by them too: nothing of the program may be
// used after it was freed, nor torn down under a thread still at work, while the process ends.
#include "ProgramEnvironment.h"

#include <DeviceSimFixture.h>
#include <SimulatedDevice.h>
#include <Simulator.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace {

constexpr int kWaitMs = 60000;

class ProgramQuitTest : public devicesim::DeviceSimFixture
{
protected:
    void SetUp() override
    {
        DeviceSimFixture::SetUp();
        ASSERT_TRUE(scratch.isValid());
        sim().requestLog().setEnabled(true);
    }
    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(kWaitMs);
        }
        DeviceSimFixture::TearDown();
    }

    // Starts the program against this test's simulator, as a user starts it.
    void start()
    {
        QProcessEnvironment environment = programEnvironment(scratch, sim().usbmuxdAddress());
        // The program's long-lived services are left on purpose; what is used after it was freed
        // is what counts here.
        const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) + QStringLiteral("detect_leaks=0"));
        program.setProcessEnvironment(environment);
        program.setStandardOutputFile(QProcess::nullDevice());
        program.start(QStringLiteral(CORVO_APP_PATH), {});
        ASSERT_TRUE(program.waitForStarted(kWaitMs)) << program.errorString().toStdString();
    }

    // Whether the device saw a request whose log line contains `text`, waited for (bounded)
    // while the program runs.
    bool deviceSees(const QString &text)
    {
        const QDeadlineTimer deadline(kWaitMs);
        while (!deadline.hasExpired()) {
            if (seen(text))
                return true;
            if (program.state() == QProcess::NotRunning)
                return seen(text);
            QThread::msleep(20);
        }
        return false;
    }
    bool seen(const QString &text)
    {
        for (const QString &line : sim().requestLog().lines())
            if (line.contains(text))
                return true;
        return false;
    }

    // Ends the program as the session's end does, and checks how it ended.
    void endAndCheck()
    {
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        ASSERT_TRUE(program.waitForFinished(kWaitMs)) << "the program did not end";
        const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << errors.toStdString();
        EXPECT_EQ(program.exitCode(), 0) << errors.toStdString();
        for (const char *report : {"AddressSanitizer", "runtime error:", "LeakSanitizer"})
            EXPECT_FALSE(errors.contains(QLatin1String(report))) << errors.toStdString();
    }

    QTemporaryDir scratch;
    QProcess program;
};

// The device connected and loaded: its attach event was told, its object built, its library
// read. Ending then frees nothing under anything still in use.
TEST_F(ProgramQuitTest, AProgramEndedWithADeviceLoadedEndsCleanly)
{
    devicesim::SimulatedDevice &device = addDevice(QStringLiteral("iphone-9.3.5"));
    (void)sim().presetPairing(device.udid());
    start();
    ASSERT_TRUE(deviceSees(QStringLiteral("StartService com.apple.afc"))) << sim().requestLog().lines().join('\n').toStdString();
    // The window's page reads the device's files once the device object is built.
    ASSERT_TRUE(deviceSees(QStringLiteral("READ_DIR"))) << sim().requestLog().lines().join('\n').toStdString();
    endAndCheck();
}

// Ended while the device's first connect pairs: the pairing (which makes the host's keys) is
// waited for and reaches the device, rather than going on while the process ends under it.
TEST_F(ProgramQuitTest, AProgramEndedDuringAPairingWaitsForThePairing)
{
    devicesim::SimulatedDevice &device = addDevice(QStringLiteral("iphone-9.3.5"));
    // The device is slow to give its key; the host makes its own keys once it has it.
    device.controls().holdAnswer(QStringLiteral("GetValue DevicePublicKey"), std::chrono::milliseconds(1500));
    start();
    ASSERT_TRUE(deviceSees(QStringLiteral("holding the answer to GetValue DevicePublicKey")))
        << sim().requestLog().lines().join('\n').toStdString();
    endAndCheck();
    EXPECT_TRUE(seen(QStringLiteral("Pair host"))) << sim().requestLog().lines().join('\n').toStdString();
}

}   // namespace
