// An import run on a page with its real in-window dialog: the damaged-photo question is
// answered with the dialog's own buttons.
#include "GRVRunOperationDialog.h"

#include "AtcSyncLibrary.h"
#include "GRVAirSyncGeneralImport.h"
#include "GRVResultSingleton.h"
#include "NotificationCenter.h"
#include "PhotoSyncTestSupport.h"

#include <DesktopServices.h>

#include <QDirIterator>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace {

// Takes the place of the desktop while the test runs: both calls report success without opening
// anything, and folder paths are kept so the test can prove that none was requested.
struct NoDesktop final : DesktopServices {
    QStringList folders;
    bool openUrl(const QUrl &) override { return true; }
    bool openFolder(const QString &path) override
    {
        folders << path;
        return true;
    }
};

TEST(RunOperationDialog, TheUserAnswersTheDamagedPhotoQuestionOnThePage)
{
    GRVRunOperationDialog::install();
    auto desktop = std::make_shared<NoDesktop>();
    DesktopServices::setCurrent(desktop);
    // Each pass builds its own device, page and run, so the outcome of one answer cannot leak into
    // the other.
    for (const char *button : {"cleanBtn", "cancelBtn"}) {
        SCOPED_TRACE(button);
        SimulatedSyncDevice sim;
        sim.setScenario({});
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(sim.root.filePath("PhotoData/Photos.sqlite").toUtf8().constData(), &db), SQLITE_OK);
        // The asset's row gets another modification date and its file is written with other bytes
        // below, which sets up the question before the run starts.
        sqlite3_exec(db, "UPDATE ZGENERICASSET SET ZMODIFICATIONDATE=400000000.5 WHERE Z_PK=1", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        QDir().mkpath(sim.root.filePath("PhotoData/Sync/100SYNCD"));
        QFile photo(sim.root.filePath("PhotoData/Sync/100SYNCD/IMG_0001.JPG"));
        ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
        photo.write("synced photo changed on the device");
        photo.close();

        QWidget page;
        page.resize(940, 600);
        page.show();
        NotificationCenter center;
        GRVResultSingleton log;
        QStringList posted;
        center.addObserver(QString(), [&posted](const Notification &n) { posted << n.name; });
        QTemporaryDir rescue;
        // Declared after the page, center, log and rescue folder, so it is destroyed before the
        // objects whose addresses it was given.
        GRVAirSyncGeneralImport run(sim.device, sim.makePictures(1), nullptr, &page);
        run.setNotificationCenter(&center);
        run.setTransResult(&log);
        run.setRescueFolder(rescue.path());
        run.startProgress();

        // The panel slides down from above the page: the button can be pressed once it is on it.
        QWidget *answer = nullptr;
        // The button is looked up again on every poll because it need not exist yet. Visibility
        // alone is not enough: its rectangle, mapped to page coordinates, must lie wholly inside
        // the page.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            answer = page.findChild<QWidget *>(QLatin1String(button));
            return answer && answer->isVisible()
                   && page.rect().contains(QRect(answer->mapTo(&page, QPoint(0, 0)), answer->size()));
        }, 60000));
        QTest::mouseClick(answer, Qt::LeftButton, {}, QPoint(answer->width() / 2, answer->height() / 2));
        ASSERT_TRUE(QTest::qWaitFor([&] { return run.isIdle(); }, 60000));
        // Delivers events still queued once the run is idle, before the posted names are read.
        QCoreApplication::processEvents();

        const bool consent = QByteArray(button) == "cleanBtn";
        EXPECT_EQ(posted.contains("Trans_Complete"), consent);
        EXPECT_EQ(posted.contains("backView"), !consent);
        // One picture is offered: consent takes the library from 2 assets to 3, and cancelling
        // leaves it at 2.
        EXPECT_EQ(AtcSyncLibrary(sim.root.path(), "9.3").syncedAssetUUIDs().size(), consent ? 3 : 2);
        EXPECT_TRUE(desktop->folders.isEmpty()) << "nothing opens unasked";
    }
    // The desktop and the dialog maker are set through static calls and would outlast this test,
    // so both are reset.
    DesktopServices::setCurrent(nullptr);
    GRVOperationDialog::setMaker({});
}

} // namespace
