// The photo page's delete against the simulated device: camera files through libgphoto2's
// directory camera over the device's media folder, synced photos through the simulated
// photo sync, and the check afterwards over the file service and a fresh database read.
#include "PagesTestSupport.h"
#include "SimulatedDeviceSupport.h"

#include "../support/GeneratedLibrary.h"
#include <AFCMediaDirectory.h>
#include <AMDevice.h>
#include <AMNotificationProxy.h>
#include <AtcServiceHost.h>
#include <AtcSyncLibrary.h>
#include <DeviceControls.h>
#include <DeviceSimFixture.h>
#include <DiskCameraPortOnly.h>
#include <GRVAMFileSystem.h>
#include <GRVATHSync.h>
#include <GRVDeviceBaseInfo.h>
#include <GRVIPod.h>
#include <GRVIPodSyncDevice.h>
#include <GRVInformation.h>
#include <GRVOperationDialog.h>
#include <GRVPhotoDeleteDevice.h>
#include <GRVSession.h>
#include <PhotoDelete.h>
#include <SimulatedDevice.h>
#include <Undeletable.h>
#include <UserDefaults.h>

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

#include <iostream>
#include <mutex>

#include <sqlite3.h>

namespace {

// Upper limit, in milliseconds, on how long runDelete spins the event loop for a delete. It has to
// stay well above the longest delay a test injects, such as the 7000 ms held answer in the last
// test.
constexpr int kRunWaitMs = 120000;

// Answers the damaged-photo question as the test says, later, on the GUI thread, the way the
// dialog's buttons do; counts the questions.
struct AnsweringDialog final : GRVOperationDialog {
    // Receives the answer through its event loop, so the thread it lives on must be processing
    // events while a delete runs.
    QObject *delegate = nullptr;
    // Looked up by name at run time, so it must match an invokable method of the delegate exactly.
    // Only the pointer is kept, which is fine for the string literals the tests pass.
    const char *answer = nullptr;   // "removePhoto" or "cancelBtnOperation"
    // Shared with the fixture because the maker builds a new dialog each time, while the count has
    // to add up across dialogs and outlive them.
    std::shared_ptr<int> questions;
    void loadViewType(GRVPanelCode) override {}
    void showCleanBeforeStatus2(const QString &, const QString &, const QString &) override
    {
        ++*questions;
        // Queued, so this call returns first and the answer arrives in a later turn of the event
        // loop, never from inside the question itself.
        QMetaObject::invokeMethod(delegate, answer, Qt::QueuedConnection);
    }
};

using pagestest::deviceFilesBelow;
const auto filesBelow = deviceFilesBelow;

// The record's path relative to the media folder, for example "DCIM/100APPLE" and "IMG_0001.JPG"
// give "DCIM/100APPLE/IMG_0001.JPG". The tests use it to identify a photo across reloads, since
// load() replaces the record lists and pointers from an earlier load cannot be looked up in the
// new ones.
QString pathOf(const GRVPhotoEntityPtr &record)
{
    return record->photoPath() + QLatin1Char('/') + record->photoName();
}

// Gives each test one paired simulated device with a generated library, a directory camera over
// its media folder, and one synced photo already marked as changed. Tests pick records with
// cameraPhotos() and syncedPhotos(), delete them with runDelete(), then compare the lists, the
// files on disk and the device's own library.
class PhotoDeleteDeviceTest : public devicesim::DeviceSimFixture
{
protected:
    void SetUp() override
    {
        DeviceSimFixture::SetUp();
        ASSERT_TRUE(home.isValid() && work.isValid());
        qputenv("CORVO_HOME", home.path().toUtf8());
        // The token returned here has to equal the scenario's grappa set further down; change both
        // together.
        GRVATHSync::setHostGrappaLoader([](QString *) { return std::optional<QByteArray>(QByteArray("test-token")); });
        atc = std::make_unique<AtcServiceHost>(sim());
        dev = &addDevice(QStringLiteral("iphone-9.3.5"));
        sim().presetPairing(dev->udid());

        // The library has to hold enough photos for the test that takes the most:
        // FailuresAreReportedPerItemAndNeverCalledDeleted picks two camera photos and one plain
        // synced photo per case, and some of them are really deleted along the way.
        const auto manifest = generateLibrary(*dev, {.iosVersion = QStringLiteral("9.3"), .assets = 150, .seed = 11});
        ASSERT_TRUE(manifest);
        QString error;
        AtcScenario scenario;
        scenario.grappa = "test-token";
        atc->serviceFor(*dev).setScenario(scenario);

        ipod = pagestest::simulatedIPod(dev->udid(), QStringLiteral("SIMDELETE1"), work.filePath("support"), &amDevice, &error);
        ASSERT_TRUE(ipod) << error.toStdString();
        ipod->setUniqueKey(dev->udid());
        // Kept as a template: load() copies it and gives each copy its own session folder, while
        // runDelete() passes it on as it is.
        source = GRVIPodSyncDevice::fromIPod(ipod)->photoSource(work.filePath("session"));

        ASSERT_TRUE(diskPort.isValid());
        // The directory camera serves the whole media area, the metadata area's mirror of the
        // camera folders too (same folder and file names below "PhotoData/Metadata"): only
        // the camera folders at the root are the camera's.
        ASSERT_TRUE(QDir(dev->mediaPath() + QStringLiteral("/PhotoData/Metadata/DCIM")).exists());
        // The order matters here: load() fills the library list, the check guards front() against
        // an empty list, and damage() needs a loaded record for its database key.
        useCameraAt(cameraView());
        load();
        ASSERT_FALSE(library.empty());
        damage(library.front());
    }
    void TearDown() override
    {
        // The dialog maker and the camera port override are set outside the fixture object, so
        // they are cleared here to keep them from reaching the next test. The device objects and
        // the sync host then go before the base class takes down the simulator they were built on.
        GRVOperationDialog::setMaker({});
        UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("CameraPortOverride"));
        ipod.reset();
        amDevice.reset();
        atc.reset();
        DeviceSimFixture::TearDown();
    }

    // The device library's records as the device holds them: synced photos and camera files.
    std::pair<QSet<QString>, QList<QPair<qint64, QString>>> libraryRecords() const
    {
        // Reads straight from the media folder on disk, not over the file service, so the result
        // does not depend on the route the delete itself used. The first part is the set of synced
        // asset ids, the second the list of camera files.
        const AtcSyncLibrary library(dev->mediaPath(), QStringLiteral("9.3.5"));
        return {library.syncedAssetUUIDs(), library.cameraAssetFiles()};
    }
    QString cameraView() const { return dev->mediaPath(); }
    // Replaces any earlier override. Tests can point it at a folder that does not exist to
    // simulate a missing camera, and must then set it back to cameraView() before the next case.
    void useCameraAt(const QString &folder)
    {
        UserDefaults::standardUserDefaults().setObject(DiskCameraPortOnly::portFor(folder),
                                                       QStringLiteral("CameraPortOverride"));
    }
    void answerDamagedQuestionWith(const char *answer)
    {
        // The counter is captured as a shared pointer copy, so every dialog made from now on adds
        // to the fixture's one count. Calling this again replaces the maker but does not reset
        // that count.
        GRVOperationDialog::setMaker([answer, questions = questions](QObject *, QObject *delegate) {
            auto dialog = std::make_unique<AnsweringDialog>();
            dialog->delegate = delegate;
            dialog->answer = answer;
            dialog->questions = questions;
            return dialog;
        });
    }

    // Marks a synced photo as changed on the device since its sync (a fractional modification
    // time): a sync would replace it, so a delete asks first and saves it.
    void damage(const GRVPhotoEntityPtr &record)
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(dev->mediaPath() + "/PhotoData/Photos.sqlite").constData(), &db), SQLITE_OK);
        // The .5 is what marks the photo as changed; a whole number of seconds here would leave it
        // looking like a plain synced photo.
        const QByteArray sql = "UPDATE ZGENERICASSET SET ZMODIFICATIONDATE = 400000000.5 WHERE Z_PK = "
                               + QByteArray::number(record->photoZpk());
        EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        // Remembered by path rather than by record, so syncedPhotos() still recognises the photo
        // after a later load().
        damaged << pathOf(record);
    }

    // Reads the library over the file service, as the page's model does.
    void load()
    {
        GRVPhotoSource fresh = source;
        // Each load gets a folder of its own, load-1, load-2 and so on, so it cannot pick up a
        // database copy left by an earlier load.
        fresh.sessionFolderPath = work.filePath(QStringLiteral("load-%1").arg(++loads));
        GRVInformation info(fresh, work.filePath("config"));
        ASSERT_TRUE(info.loadphotoData().ok());
        // Either array may be null, which is taken as an empty list. Both members are overwritten,
        // so anything to be compared across a reload must be copied out beforehand.
        cameraRoll = info.camerarollArray() ? *info.camerarollArray() : GRVPhotoList{};
        library = info.photolibraryArray() ? *info.photolibraryArray() : GRVPhotoList{};
    }
    // Camera photos come first, then synced ones, each in list order. That fixed order lets a test
    // compare the lists before and after as joined text.
    QStringList listedPaths() const
    {
        QStringList paths;
        for (const GRVPhotoList *list : {&cameraRoll, &library})
            for (const auto &r : *list)
                paths << pathOf(r);
        return paths;
    }
    // Synced photos: a damaged one first when asked for, then plain ones.
    GRVPhotoList syncedPhotos(int count, bool withDamaged) const
    {
        // The count includes the damaged photo: (2, true) gives the damaged one and one plain, (1,
        // true) only the damaged one, (1, false) one plain photo that raises no question. When the
        // library runs short the result is shorter, so callers check its size where it matters.
        GRVPhotoList chosen;
        const auto isDamaged = [this](const GRVPhotoEntityPtr &r) { return damaged.contains(pathOf(r)); };
        if (withDamaged) {
            const auto first = std::find_if(library.begin(), library.end(), isDamaged);
            if (first != library.end())
                chosen.push_back(*first);
        }
        for (const auto &r : library)
            if (int(chosen.size()) < count && !isDamaged(r))
                chosen.push_back(r);
        return chosen;
    }
    GRVPhotoList cameraPhotos(int count) const
    {
        GRVPhotoList chosen;
        // Only records below DCIM/ are taken, since the camera roll list is not assumed to hold
        // nothing else. Fewer than the requested count may come back.
        for (const auto &r : cameraRoll)
            if (int(chosen.size()) < count && r->photoPath().startsWith(QLatin1String("DCIM/")))
                chosen.push_back(r);
        return chosen;
    }

    // Runs the plan on a worker thread while the calling thread keeps its event loop going.
    // Without that loop the dialog's queued answer would never be delivered and a delete that asks
    // a question could not go on.
    PhotoDelete::Report runDelete(const GRVPhotoList &records, const QString &rescueFolder,
                                  std::function<void(int)> progress = {})
    {
        GRVPhotoDeleteDevice device(ipod, source, rescueFolder);
        device.setProgress(std::move(progress));
        QObject host;
        // The lambda refers to the records, the device and the host on this stack frame. They stay
        // valid because result() below blocks until the run has finished, even when the wait above
        // it has already failed the test.
        QFuture<PhotoDelete::Report> run = QtConcurrent::run(
            [&] { return PhotoDelete::run(PhotoDelete::plan(records), device, &host).report; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return run.isFinished(); }, kRunWaitMs));
        return run.result();
    }
    // Looks at the file on disk only; whether the library still lists the photo is checked
    // separately through load() or libraryRecords().
    bool onDevice(const GRVPhotoEntityPtr &record) const
    {
        return QFileInfo::exists(dev->mediaPath() + QLatin1Char('/') + pathOf(record));
    }

    QTemporaryDir home, work, rescue;
    DiskCameraPortOnly diskPort;
    std::unique_ptr<AtcServiceHost> atc;
    // Points at the device held by the base fixture and is not owned here.
    devicesim::SimulatedDevice *dev = nullptr;
    std::shared_ptr<AMDevice> amDevice;
    std::shared_ptr<GRVIPod> ipod;
    GRVPhotoSource source;
    QStringList damaged;
    GRVPhotoList cameraRoll, library;
    // Starts at zero for each test, because GoogleTest builds a new fixture object per test. Cases
    // inside one test share it.
    std::shared_ptr<int> questions = std::make_shared<int>(0);
    int loads = 0;
};

// Three camera photos, one damaged synced photo and one plain synced photo go into a single
// delete, so both routes and the question are covered by one report of five items.
TEST_F(PhotoDeleteDeviceTest, ConfirmedDeleteRemovesCameraAndSyncedPhotosAndTheReloadNoLongerListsThem)
{
    answerDamagedQuestionWith("removePhoto");
    GRVPhotoList chosen = cameraPhotos(3);
    const GRVPhotoList synced = syncedPhotos(2, true);
    ASSERT_EQ(chosen.size(), 3u);
    ASSERT_EQ(synced.size(), 2u);
    chosen.insert(chosen.end(), synced.begin(), synced.end());
    // Taken before the delete because the later load() overwrites the lists it is built from.
    const QStringList before = listedPaths();

    // The delete runs on a worker thread and progress may be reported from there, so the list is
    // guarded while it is filled.
    std::mutex reportedMutex;
    QList<int> reported;
    const PhotoDelete::Report report = runDelete(chosen, rescue.path(), [&](int percent) {
        std::lock_guard lock(reportedMutex);
        reported << percent;
    });

    ASSERT_EQ(report.items.size(), 5u);
    for (const auto &item : report.items)
        EXPECT_EQ(int(item.outcome), int(PhotoDelete::Outcome::Deleted)) << pathOf(item.record).toStdString() << ": "
                                                               << item.reason.toStdString();
    EXPECT_EQ(*questions, 1) << "asked once, before anything was deleted";
    EXPECT_FALSE(filesBelow(rescue.path()).isEmpty()) << "the damaged photos were saved first";
    // The photo sync moves the panel's bar step by step; the camera's one request fills it.
    EXPECT_GE(reported.size(), 3);
    // The last value is left out of the order check because it belongs to the camera's request.
    // With 20, 60, 100, 100 the first three must rise, the second to last must be 100 for the
    // sync, and the last 100 is the camera's.
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.begin() + (reported.size() - 1)));
    EXPECT_EQ(reported.value(reported.size() - 2), 100) << "the photo sync got to its end";
    EXPECT_EQ(reported.value(reported.size() - 1), 100) << "then the camera's request";
    for (const auto &record : chosen)
        EXPECT_FALSE(onDevice(record)) << pathOf(record).toStdString();

    load();
    // Removing the chosen paths from the earlier list keeps the order of the rest, so the
    // comparison also catches a photo that vanished without being chosen or one that moved.
    QStringList expected = before;
    for (const auto &record : chosen)
        expected.removeAll(pathOf(record));
    EXPECT_EQ(listedPaths().join('\n').toStdString(), expected.join('\n').toStdString())
        << "exactly the confirmed photos are gone from the lists";
}

// Both cases work on the same device without restoring it, which holds only because neither may
// change anything. Each selection includes the damaged photo, as that is what raises the question
// and calls for the backup.
TEST_F(PhotoDeleteDeviceTest, DecliningOrAFailedBackupDeletesNothingAtAll)
{
    struct Case {
        const char *name;
        const char *answer;
        bool rescueFolderWritable;
    } cases[] = {
        {"declined", "cancelBtnOperation", true},
        {"the damaged photos cannot be saved", "removePhoto", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        answerDamagedQuestionWith(c.answer);
        GRVPhotoList chosen = cameraPhotos(2);
        const GRVPhotoList synced = syncedPhotos(1, true);
        chosen.insert(chosen.end(), synced.begin(), synced.end());
        const QMap<QString, QByteArray> deviceBefore = filesBelow(dev->mediaPath());
        const auto libraryBefore = libraryRecords();
        QTemporaryDir parent;
        const QString rescueFolder =
            c.rescueFolderWritable ? rescue.path() : parent.filePath(QStringLiteral("a-file-not-a-folder"));
        // A regular file is put where the rescue folder should be, so no folder can be created
        // there. The temporary parent lives until the end of the case and so outlasts the delete.
        if (!c.rescueFolderWritable) {
            QFile blocker(rescueFolder);
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }

        const PhotoDelete::Report report = runDelete(chosen, rescueFolder);

        EXPECT_EQ(report.count(PhotoDelete::Outcome::Deleted), 0);
        // Two camera photos and one damaged synced photo: all three must be reported as still
        // there, including the camera photos that needed no backup.
        EXPECT_EQ(report.count(PhotoDelete::Outcome::StillOnDevice), 3);
        const QMap<QString, QByteArray> deviceAfter = filesBelow(dev->mediaPath());
        QStringList changed;
        // The union of both path sets is compared, so a file that disappeared or was added is
        // looked at as well as one whose content changed. A path missing on one side yields an
        // empty value there.
        QSet<QString> paths(deviceBefore.keyBegin(), deviceBefore.keyEnd());
        paths.unite(QSet<QString>(deviceAfter.keyBegin(), deviceAfter.keyEnd()));
        for (const QString &path : std::as_const(paths))
            if (deviceBefore.value(path) != deviceAfter.value(path))
                changed << path;
        EXPECT_TRUE(changed.isEmpty()) << "changed on the device: " << changed.join(", ").toStdString();
        EXPECT_TRUE(libraryRecords() == libraryBefore) << "the device's library lists the same photos";
    }
}

TEST_F(PhotoDeleteDeviceTest, FailuresAreReportedPerItemAndNeverCalledDeleted)
{
    using O = PhotoDelete::Outcome;
    enum class Fault { CameraNeverReady, CameraRefuses, SyncRefused, Unplugged };
    struct Case {
        const char *name;
        Fault fault;
        O camera;   // the first camera photo (the second is deleted unless the fault is the camera's)
        O synced;
    } cases[] = {
        {"camera never ready", Fault::CameraNeverReady, O::StillOnDevice, O::Deleted},
        {"camera refuses one photo", Fault::CameraRefuses, O::StillOnDevice, O::Deleted},
        {"device refuses the sync", Fault::SyncRefused, O::Deleted, O::StillOnDevice},
        {"device unplugged", Fault::Unplugged, O::NotChecked, O::NotChecked},
    };
    answerDamagedQuestionWith("removePhoto");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier cases really delete photos, so each case selects from a fresh list. It runs
        // before the fault is set up, which keeps the fault out of the reading.
        load();
        GRVPhotoList chosen = cameraPhotos(2);
        const GRVPhotoList synced = syncedPhotos(1, false);
        ASSERT_EQ(chosen.size(), 2u);
        ASSERT_EQ(synced.size(), 1u);
        chosen.push_back(synced.front());
        // Declared outside the switch so the file stays undeletable through the whole run; it is
        // released explicitly before the next case.
        std::unique_ptr<Undeletable> refused;
        AtcScenario scenario;
        switch (c.fault) {
        case Fault::CameraNeverReady:
            useCameraAt(work.filePath(QStringLiteral("no-such-camera")));
            break;
        case Fault::CameraRefuses: {
            const QString file = dev->mediaPath() + QLatin1Char('/') + pathOf(chosen.front());
            refused = std::make_unique<Undeletable>(QFileInfo(file).path(), file);
            if (!refused->active()) {
                std::cout << "[   SKIP   ] " << c.name << ": no way to make a file undeletable here\n";
                // Leaving early skips the restoring steps at the end of the loop, which is fine
                // for this fault: the camera port and the connection were not touched, and the
                // pointer is released with the iteration.
                continue;
            }
            break;
        }
        case Fault::SyncRefused:
            scenario.ready = AtcScenario::Ready::SyncFailed;
            break;
        case Fault::Unplugged:
            dev->detach();
            break;
        }
        // Set in every case that runs, so a refusal from the previous case is replaced by the
        // default scenario.
        atc->serviceFor(*dev).setScenario(scenario);

        const PhotoDelete::Report report = runDelete(chosen, rescue.path());

        ASSERT_EQ(report.items.size(), 3u);
        // Items are found by record pointer, so the test does not depend on the report's order.
        // at() throws if a chosen record has no item, which fails the test.
        std::map<GRVPhotoEntity *, const PhotoDelete::ItemReport *> byRecord;
        for (const auto &item : report.items)
            byRecord[item.record.get()] = &item;
        const auto outcomeOf = [&](const GRVPhotoEntityPtr &r) { return int(byRecord.at(r.get())->outcome); };
        EXPECT_EQ(outcomeOf(chosen[0]), int(c.camera)) << byRecord.at(chosen[0].get())->reason.toStdString();
        EXPECT_EQ(outcomeOf(chosen[2]), int(c.synced)) << byRecord.at(chosen[2].get())->reason.toStdString();
        // This also covers the second camera photo, which has no expected outcome of its own:
        // whatever it is called, it must be gone if deleted and carry a reason if not.
        for (const auto &item : report.items) {
            if (item.outcome == O::Deleted) {
                EXPECT_FALSE(onDevice(item.record)) << "called deleted only when gone";
            } else {
                EXPECT_FALSE(item.reason.isEmpty());
            }
        }
        // Undoes all three kinds of change whichever fault was used, so the next load() finds a
        // connected device and a working camera folder.
        refused.reset();
        useCameraAt(cameraView());
        dev->attach();
    }
}

// The page's delete of a synced photo makes its sync list from the whole library, its log
// included: a question about the log answered late is asked again; one the device never answers
// deletes nothing and says why. The device's synced photos afterwards are exactly the expected.
TEST_F(PhotoDeleteDeviceTest, ASyncedPhotoIsDeletedFromTheWholeLibraryOrNothingIs)
{
    using O = PhotoDelete::Outcome;
    const QString log = QStringLiteral("PhotoData/Photos.sqlite-wal");
    // The phone's photo service holds its library open and has changed its camera photos' rows: they
    // live in the log until the phone closes it.
    sqlite3 *phone = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(dev->mediaPath() + "/PhotoData/Photos.sqlite").constData(), &phone), SQLITE_OK);
    // Closes the connection however the test ends, including an early return from a failed
    // assertion. It must stay open until then, because SQLite folds the log into the database and
    // removes it when the last connection closes.
    const auto closePhone = qScopeGuard([phone] { sqlite3_close(phone); });
    ASSERT_EQ(sqlite3_exec(phone,
                           "PRAGMA journal_mode=WAL; SELECT count(*) FROM ZGENERICASSET; "
                           "UPDATE ZGENERICASSET SET ZHEIGHT = ZHEIGHT + 1 WHERE ZDIRECTORY LIKE 'DCIM/%'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // The faults below act on the log's path, so they would prove nothing if the rows had not been
    // written to it.
    ASSERT_GT(QFileInfo(dev->mediaPath() + QLatin1Char('/') + log).size(), 0);
    const struct
    {
        const char *name;
        std::function<void(devicesim::DeviceControls &)> fault;   // as the photo sync makes its list
        bool deleted;
    } cases[] = {
        {"control", {}, true},
        {"the log's information answered late",
         [&](devicesim::DeviceControls &c) { c.holdAnswer("FILE_INFO " + log, std::chrono::milliseconds(7000)); }, true},
        {"the device refuses to say whether the log is there", [&](devicesim::DeviceControls &c) { c.refusePath(log); }, false},
    };
    answerDamagedQuestionWith("removePhoto");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        load();
        const GRVPhotoList chosen = syncedPhotos(1, false);
        ASSERT_EQ(chosen.size(), 1u);
        const QSet<QString> before = libraryRecords().first;
        bool armed = false;
        // The fault is armed from the progress callback at 20 percent, not before the run, so the
        // earlier steps work normally. exchange() returns the old flag: false the first time, so
        // the fault is set, and true if 20 is reported again. The control case has an empty
        // function and stops at the middle test.
        const PhotoDelete::Report report = runDelete(chosen, rescue.path(), [&](int percent) {
            if (percent == 20 && c.fault && !std::exchange(armed, true))
                c.fault(dev->controls());
        });
        // Cleared before the next case, whose load() would otherwise run into the same refusal.
        dev->controls().clearFaults();
        ASSERT_EQ(report.items.size(), 1u);
        const PhotoDelete::ItemReport &item = report.items.front();
        const QSet<QString> after = libraryRecords().first;
        if (c.deleted) {
            EXPECT_EQ(int(item.outcome), int(O::Deleted)) << item.reason.toStdString();
            // A subset that is smaller by one means exactly one photo went and none was added:
            // from {A, B, C}, {A, C} passes, while {A, D} has the right size but fails here.
            EXPECT_TRUE(before.contains(after));
            EXPECT_EQ(after.size(), before.size() - 1);
        } else {
            EXPECT_EQ(int(item.outcome), int(O::StillOnDevice)) << item.reason.toStdString();
            // Told as what the device said: it refused.
            EXPECT_TRUE(item.reason.contains(QStringLiteral("refused"))) << item.reason.toStdString();
            EXPECT_EQ(after, before);
        }
    }
}

} // namespace
