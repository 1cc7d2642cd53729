// Import and delete runs and the synced photos a sync would replace: asked first, saved to the
// computer before the device changes, nothing changed when declined or when saving fails.
#include "GRVAirSyncGeneralImport.h"

#include "AtcSyncLibrary.h"
#include "DeviceNotifications.h"
#include "GRVOperationDialog.h"
#include "GRVPhotoEntity.h"
#include "GRVResultSingleton.h"
#include "NotificationCenter.h"
#include "StringTable.h"
#include "UserDefaults.h"
#include "PhotoSyncTestSupport.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace {

// A dialog that answers the question the way the test says, as a user pressing a button would:
// the delegate gets the answer by name, later, on the GUI thread.
struct FakeDialog final : GRVOperationDialog {
    struct Log {
        QList<int> codes;
        int questions = 0;
    };
    QObject *delegate;
    const char *answer;   // "removePhoto", "cancelBtnOperation" or nullptr (never answers)
    std::shared_ptr<Log> log;

    void loadViewType(GRVPanelCode code) override { log->codes << static_cast<int>(code); }
    void showCleanBeforeStatus2(const QString &, const QString &, const QString &) override
    {
        ++log->questions;
        if (answer)
            QMetaObject::invokeMethod(delegate, answer, Qt::QueuedConnection);
    }
};

struct DialogScope {
    std::shared_ptr<FakeDialog::Log> log = std::make_shared<FakeDialog::Log>();
    explicit DialogScope(const char *answer)
    {
        GRVOperationDialog::setMaker([log = log, answer](QObject *, QObject *delegate) {
            auto dialog = std::make_unique<FakeDialog>();
            dialog->delegate = delegate;
            dialog->answer = answer;
            dialog->log = log;
            return dialog;
        });
    }
    ~DialogScope() { GRVOperationDialog::setMaker({}); }
};

QByteArray sha1(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1) : QByteArray();
}

// Marks the first synced photo as changed on the device since its sync (a fractional
// modification date) and gives it a file; returns the file's bytes.
QByteArray damageFirstSyncedPhoto(SimulatedSyncDevice &sim, bool withFile = true)
{
    const QString db = sim.root.filePath("PhotoData/Photos.sqlite");
    sqlite3 *handle = nullptr;
    EXPECT_EQ(sqlite3_open(db.toUtf8().constData(), &handle), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(handle, "UPDATE ZGENERICASSET SET ZMODIFICATIONDATE=400000000.5 WHERE Z_PK=1", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(handle);
    const QByteArray bytes = QByteArray("damaged synced photo ") + QByteArray(5000, 'x');
    if (withFile) {
        QDir().mkpath(sim.root.filePath("PhotoData/Sync/100SYNCD"));
        QFile f(sim.root.filePath("PhotoData/Sync/100SYNCD/IMG_0001.JPG"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    return bytes;
}

QStringList filesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

struct SyncRun {
    NotificationCenter center;
    GRVResultSingleton log;
    QStringList posted;
    QString error;
    QVariantMap completed;   // the user info of "Trans_Complete"
    QTemporaryDir rescue;
    std::unique_ptr<GRVAirSyncGeneralImport> run;

    void observe()
    {
        run->setNotificationCenter(&center);
        run->setTransResult(&log);
        run->session().setTimeouts(quickSyncTimeouts());
        run->setRescueFolder(rescue.path());
        center.addObserver(QString(), [this](const Notification &n) {
            posted << n.name;
            if (n.name == "Trans_Error")
                error = n.object.toString();
            if (n.name == "Trans_Complete")
                completed = n.userInfo;
        });
    }
    void importToEnd()
    {
        run->startProgress();
        // The question is answered on this (the GUI) thread: keep its events going.
        ASSERT_TRUE(QTest::qWaitFor([&] { return run->isIdle(); }, 60000));
        QCoreApplication::processEvents();
    }
};

// The files the page left out are named in the import's result, with why, also when the photos
// the sync replaces were saved first, and with the process's own result log (the one the
// application's runs share).
TEST(SyncDamagedPhotos, TheResultNamesTheFilesThePageLeftOutAfterSavingThem)
{
    ASSERT_TRUE(StringTable::loadLanguage(QStringLiteral("en")));
    SimulatedSyncDevice sim;
    sim.setScenario({});
    damageFirstSyncedPhoto(sim);
    DialogScope dialog("removePhoto");
    SyncRun r;
    r.run = std::make_unique<GRVAirSyncGeneralImport>(sim.device, sim.makePictures(2), nullptr);
    r.observe();
    r.run->setTransResult(nullptr);   // the process's log
    r.run->setLeftOut({{QStringLiteral("notes.jpg"), QStringLiteral("not a picture this program can read")}});
    r.importToEnd();

    ASSERT_EQ(dialog.log->questions, 1);
    ASSERT_TRUE(r.posted.contains("Trans_Complete")) << r.error.toStdString();
    EXPECT_EQ(r.completed.value(GRVTransferNotification::LeftOut).toStringList(),
              QStringList{QStringLiteral("notes.jpg: not a picture this program can read")});
    EXPECT_EQ(r.completed.value(GRVTransferNotification::TotalItemCount).toInt(), 3) << "chosen: two pictures and it";
    EXPECT_EQ(r.run->transResult().mediaIgnoreCount(), 1);
}

TEST(SyncDamagedPhotos, ConsentSavesThemBeforeTheImportChangesTheDevice)
{
    ASSERT_TRUE(StringTable::loadLanguage(QStringLiteral("en")));
    SimulatedSyncDevice sim;
    sim.setScenario({});
    const QByteArray damaged = damageFirstSyncedPhoto(sim);
    DialogScope dialog("removePhoto");
    SyncRun r;
    r.run = std::make_unique<GRVAirSyncGeneralImport>(sim.device, sim.makePictures(2), nullptr);
    r.observe();
    r.importToEnd();

    EXPECT_EQ(dialog.log->questions, 1);
    EXPECT_EQ(dialog.log->codes, QList<int>({3, 6}));
    ASSERT_EQ(r.run->lostPhotoAry().size(), 1u);
    // Byte for byte, in the rescue folder, and the device not yet touched at that moment.
    const QStringList saved = filesBelow(r.rescue.path());
    ASSERT_EQ(saved.size(), 1) << saved.join(", ").toStdString();
    EXPECT_EQ(sha1(saved.front()), QCryptographicHash::hash(damaged, QCryptographicHash::Sha1));
    // Then the import ran, and its result says what was saved where.
    EXPECT_TRUE(r.posted.contains("Trans_Complete"));
    EXPECT_EQ(r.log.mediaSuccessCount(), 2u);
    EXPECT_EQ(AtcSyncLibrary(sim.root.path(), "9.3").syncedAssetUUIDs().size(), 4);
    const QString note = r.completed.value(GRVTransferNotification::RescueNote).toString();
    EXPECT_TRUE(note.contains(QDir::toNativeSeparators(r.run->rescuedFolder()))) << note.toStdString();
    EXPECT_TRUE(note.contains(QStringLiteral("IMG_0001.JPG"))) << note.toStdString();

    // The sync put the synced version back: the next import has nothing to save first.
    SyncRun next;
    next.run = std::make_unique<GRVAirSyncGeneralImport>(sim.device, sim.makePictures(1), nullptr);
    next.observe();
    next.importToEnd();
    EXPECT_EQ(dialog.log->questions, 1) << "asked again";
    EXPECT_TRUE(filesBelow(next.rescue.path()).isEmpty());
    EXPECT_FALSE(next.completed.contains(GRVTransferNotification::RescueNote));
    EXPECT_EQ(next.log.mediaSuccessCount(), 1u);
}

TEST(SyncDamagedPhotos, NothingChangesWhenTheImportCannotGoOn)
{
    struct Case {
        const char *name;
        const char *answer;        // the user's answer; nullptr: no dialog can be made
        bool fileOnDevice;         // false: the damaged photo cannot be copied
        bool backView;
        bool error;
    };
    const Case cases[] = {
        {"declined", "cancelBtnOperation", true, true, false},
        {"saving fails", "removePhoto", false, false, true},
        {"no dialog to ask", nullptr, true, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedSyncDevice sim;
        sim.setScenario({});
        damageFirstSyncedPhoto(sim, c.fileOnDevice);
        std::optional<DialogScope> dialog;
        if (c.answer)
            dialog.emplace(c.answer);
        const QByteArray before = sha1(sim.root.filePath("PhotoData/Photos.sqlite"));
        SyncRun r;
        r.run = std::make_unique<GRVAirSyncGeneralImport>(sim.device, sim.makePictures(2), nullptr);
        r.observe();
        r.importToEnd();

        EXPECT_EQ(r.posted.contains("backView"), c.backView);
        EXPECT_EQ(!r.error.isEmpty(), c.error) << r.error.toStdString();
        EXPECT_FALSE(r.posted.contains("Trans_Complete"));
        EXPECT_EQ(sim.device->lockTaken, 0);
        EXPECT_EQ(sha1(sim.root.filePath("PhotoData/Photos.sqlite")), before);
        EXPECT_EQ(AtcSyncLibrary(sim.root.path(), "9.3").syncedAssetUUIDs().size(), 2);
        if (dialog) {
            EXPECT_EQ(dialog->log->codes, QList<int>({3, 6}));
        }
    }
}

// Without the photo-sync host token no device takes a sync: the import says so before it asks
// about, copies or changes anything.
TEST(SyncDamagedPhotos, WithoutAHostTokenNothingIsAskedOrCopied)
{
    SimulatedSyncDevice sim;
    sim.setScenario({});
    damageFirstSyncedPhoto(sim);
    GRVATHSync::setHostGrappaLoader({});   // the user default, which is not set
    UserDefaults::standardUserDefaults().removeObjectForKey(GRVATHSync::HostGrappaPathKey);
    DialogScope dialog("removePhoto");
    const QByteArray before = sha1(sim.root.filePath("PhotoData/Photos.sqlite"));
    SyncRun r;
    r.run = std::make_unique<GRVAirSyncGeneralImport>(sim.device, sim.makePictures(2), nullptr);
    r.observe();
    r.importToEnd();

    EXPECT_EQ(dialog.log->questions, 0);
    EXPECT_TRUE(filesBelow(r.rescue.path()).isEmpty());
    EXPECT_TRUE(r.error.contains(GRVATHSync::HostGrappaPathKey)) << r.error.toStdString();
    EXPECT_FALSE(r.posted.contains("Trans_Complete"));
    EXPECT_EQ(sim.device->lockTaken, 0);
    EXPECT_EQ(sha1(sim.root.filePath("PhotoData/Photos.sqlite")), before);
    EXPECT_EQ(AtcSyncLibrary(sim.root.path(), "9.3").syncedAssetUUIDs().size(), 2);
}

TEST(SyncDamagedPhotos, AStopWhileAskingDeclines)
{
    SimulatedSyncDevice sim;
    sim.setScenario({});
    damageFirstSyncedPhoto(sim);
    DialogScope dialog(nullptr);   // the user never answers
    SyncRun r;
    r.run = std::make_unique<GRVAirSyncGeneralImport>(sim.device, sim.makePictures(1), nullptr);
    r.observe();
    r.run->startProgress();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.log->questions == 1; }, 60000));
    r.run->setThreadBreak(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.run->isIdle(); }, 60000));
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.log->codes, QList<int>({3, 6}));
    EXPECT_EQ(sim.device->lockTaken, 0);
    EXPECT_EQ(AtcSyncLibrary(sim.root.path(), "9.3").syncedAssetUUIDs().size(), 2);
}

TEST(SyncDamagedPhotos, TheDeleteFormSavesThemFirstOrDeletesNothing)
{
    for (const char *answer : {"removePhoto", "cancelBtnOperation"}) {
        SCOPED_TRACE(answer);
        SimulatedSyncDevice sim;
        sim.setScenario({});
        const QByteArray damaged = damageFirstSyncedPhoto(sim);
        DialogScope dialog(answer);
        auto photo = std::make_shared<GRVPhotoEntity>();
        photo->setPhotoZpk(2);
        SyncRun r;
        r.run = std::make_unique<GRVAirSyncGeneralImport>(sim.device, QList<std::shared_ptr<GRVPhotoEntity>>{photo});
        r.observe();
        // The delete form runs on its caller's thread, here the GUI thread.
        const bool deleted = r.run->deletePhotoProgress();
        const bool consent = QByteArray(answer) == "removePhoto";
        EXPECT_EQ(deleted, consent) << r.run->failureReason().toStdString();
        EXPECT_EQ(AtcSyncLibrary(sim.root.path(), "9.3").syncedAssetUUIDs().size(), consent ? 1 : 2);
        const QStringList saved = filesBelow(r.rescue.path());
        ASSERT_EQ(saved.size(), consent ? 1 : 0);
        if (consent) {
            EXPECT_EQ(sha1(saved.front()), QCryptographicHash::hash(damaged, QCryptographicHash::Sha1));
        }
    }
}

} // namespace
