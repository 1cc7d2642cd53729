/*
 * Tests modal runs, which block the caller until they are ended, and the replaceable desktop
 * service that opens links and folders. For modal runs, whenRunStarts is set up first, because
 * runLoop and exec return only once something ends the run. The callback then exits the loop,
 * stops the run or takes away its window, and the returned code tells how it ended. The desktop
 * tests install a fake service that records URLs, and put the default back before they finish.
 */
#include "DesktopServices.h"
#include "ModalRunRegistry.h"
#include "StringTable.h"
#include "../../support/ShownMessage.h"


#include <QDialog>
#include <QEventLoop>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Runs fn once the next modal run has started (inside its wait).
void whenRunStarts(ModalRunRegistry &registry, std::function<void()> fn)
{
    // Held by shared pointer because the lambda needs the connection that connect returns only
    // after the lambda has been built.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(&registry, &ModalRunRegistry::runStarted, &registry, [connection, fn](int) {
        // Without this the callback would fire again for a nested run; StopEndsTheInnermostRunOnly
        // starts one from inside fn.
        QObject::disconnect(*connection);
        // The zero timer puts fn off until the loop handles events. An exit called before
        // QEventLoop::exec begins would be lost, as exec starts with a cleared exit state.
        QTimer::singleShot(0, fn);
    });
}

class ModalRunRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host = std::make_unique<QWidget>();
        host->resize(200, 100);
        host->show();
        other = std::make_unique<QWidget>();
        other->resize(200, 100);
        other->move(300, 0);
        other->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(other.get()));
    }

    ModalRunRegistry registry;
    std::unique_ptr<QWidget> host;
    std::unique_ptr<QWidget> other;
};

TEST_F(ModalRunRegistryTest, LoopReturnsTheCodeItExitsWith)
{
    QEventLoop loop;
    whenRunStarts(registry, [&] { loop.exit(7); });
    EXPECT_EQ(registry.runLoop(loop, host.get()), 7);
    EXPECT_FALSE(registry.isRunning());
}

TEST_F(ModalRunRegistryTest, StopEndsTheInnermostRunOnly)
{
    QEventLoop outer;
    QEventLoop inner;
    int innerCode = 0;
    whenRunStarts(registry, [&] {
        // Set before the inner runLoop, which blocks inside this callback of the outer run. The
        // stop ends the inner run with Stopped, depth falls from 2 to 1, and only then does the
        // outer loop exit with 3.
        whenRunStarts(registry, [&] {
            EXPECT_EQ(registry.depth(), 2);
            registry.stopCurrent();
        });
        innerCode = registry.runLoop(inner, host.get());
        EXPECT_EQ(registry.depth(), 1);
        outer.exit(3);
    });
    EXPECT_EQ(registry.runLoop(outer, host.get()), 3);
    EXPECT_EQ(innerCode, ModalRunRegistry::Stopped);
}

TEST_F(ModalRunRegistryTest, StopWithoutARunChangesNothing)
{
    // A stop with nothing running must not be remembered, or the run below would end early instead
    // of returning 1.
    registry.stopCurrent();
    EXPECT_FALSE(registry.isRunning());
    QEventLoop loop;
    whenRunStarts(registry, [&] { loop.exit(1); });
    EXPECT_EQ(registry.runLoop(loop, host.get()), 1);
}

TEST_F(ModalRunRegistryTest, QuestionRefusesInputToOtherWindows)
{
    auto *ownButton = new QPushButton(QStringLiteral("own"), host.get());
    auto *otherButton = new QPushButton(QStringLiteral("other"), other.get());
    ownButton->show();
    otherButton->show();
    QSignalSpy ownClicks(ownButton, &QPushButton::clicked);
    QSignalSpy otherClicks(otherButton, &QPushButton::clicked);
    QEventLoop loop;
    whenRunStarts(registry, [&] {
        // Both clicks are sent while the run waits, and only the button inside the host window may
        // receive its own.
        QTest::mouseClick(otherButton, Qt::LeftButton);
        QTest::mouseClick(ownButton, Qt::LeftButton);
        loop.exit(1);
    });
    registry.runLoop(loop, host.get());
    EXPECT_EQ(ownClicks.count(), 1);
    EXPECT_EQ(otherClicks.count(), 0);
    QTest::mouseClick(otherButton, Qt::LeftButton);
    EXPECT_EQ(otherClicks.count(), 1);   // refused only while the question waits
}

TEST_F(ModalRunRegistryTest, QuestionEndsWhenItsWindowGoes)
{
    struct Case
    {
        const char *name;
        std::function<void(std::unique_ptr<QWidget> &)> end;
    };
    const Case cases[] = {
        {"closed", [](std::unique_ptr<QWidget> &w) { w->close(); }},
        {"hidden", [](std::unique_ptr<QWidget> &w) { w->hide(); }},
        {"destroyed", [](std::unique_ptr<QWidget> &w) { w.reset(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto window = std::make_unique<QWidget>();
        window->show();
        // The run is given a child, so it has to follow the window that holds it. In the destroyed
        // case the child is deleted along with the window while the run is still waiting.
        auto *child = new QWidget(window.get());
        QEventLoop loop;
        whenRunStarts(registry, [&] { c.end(window); });
        // No case exits the loop itself; the run returns because the registry notices the window
        // going.
        EXPECT_EQ(registry.runLoop(loop, child), ModalRunRegistry::Stopped);
        EXPECT_FALSE(registry.isRunning());
    }
}

TEST_F(ModalRunRegistryTest, DialogRunEndsWithTheStopCode)
{
    QDialog dialog(host.get());
    whenRunStarts(registry, [&] { registry.stopCurrent(); });
    EXPECT_EQ(registry.exec(&dialog), ModalRunRegistry::Stopped);
    EXPECT_FALSE(dialog.isVisible());
}

// Replaces only openUrl, so the folder-to-URL step and the refusal of an empty path are those of
// the base class.
class RecordingDesktop : public DesktopServices
{
public:
    bool openUrl(const QUrl &url) override
    {
        urls.append(url);
        return true;
    }
    QList<QUrl> urls;
};

TEST(DesktopServicesTest, InstalledServiceReceivesFoldersAsLocalUrls)
{
    auto fake = std::make_shared<RecordingDesktop>();
    DesktopServices::setCurrent(fake);
    EXPECT_TRUE(DesktopServices::current().openFolder(QStringLiteral("/tmp/export here")));
    EXPECT_FALSE(DesktopServices::current().openFolder(QString()));
    DesktopServices::setCurrent(nullptr);
    ASSERT_EQ(fake->urls.size(), 1);
    EXPECT_EQ(fake->urls.first(), QUrl::fromLocalFile(QStringLiteral("/tmp/export here")));
    EXPECT_NE(&DesktopServices::current(), fake.get());
}

class RefusingDesktop : public DesktopServices
{
public:
    bool openUrl(const QUrl &url) override
    {
        urls.append(url);
        return false;   // no browser, no file manager
    }
    QList<QUrl> urls;
};

TEST(DesktopServicesTest, WhatCannotBeOpenedIsShownToCopy)
{
    // The messages below are compared word for word, so the English texts must be loaded first.
    ASSERT_TRUE(StringTable::loadLanguage(QStringLiteral("en")));
    auto refusing = std::make_shared<RefusingDesktop>();
    DesktopServices::setCurrent(refusing);
    struct Case
    {
        const char *name;
        std::function<bool()> open;
        QString where;
        QString message;
    };
    const Case cases[] = {
        {"link", [] { return DesktopServices::current().openUrlOrSay(QUrl("https://example.com/guide")); },
         "https://example.com/guide", "No web browser could open this address. Copy it into your browser:"},
        {"folder", [] { return DesktopServices::current().openFolderOrSay("/tmp/CorvoPhoto-Export-2026-12-16"); },
         "/tmp/CorvoPhoto-Export-2026-12-16", "No file manager could show this folder. Its path is:"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.open());
        QMessageBox *shown = shownMessage(QStringLiteral("openFailedMessage"));
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->text(), c.message);
        EXPECT_EQ(shown->informativeText(), c.where);
        EXPECT_TRUE(shown->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
        shown->close();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !shown->isVisible(); }, 60000));
        // Delivers pending deletions by hand, so the next case does not find the old box under the
        // same object name.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(refusing->urls.size(), 2);

    QStringList told;
    // Captures told by reference, so the notice is removed before told goes out of scope.
    DesktopServices::setFailureNotice([&](const QString &, const QString &where) { told << where; });
    EXPECT_FALSE(DesktopServices::current().openUrlOrSay(QUrl("https://example.com/x")));
    DesktopServices::setFailureNotice(nullptr);
    DesktopServices::setCurrent(nullptr);
    EXPECT_EQ(told, QStringList{"https://example.com/x"});
}

} // namespace
