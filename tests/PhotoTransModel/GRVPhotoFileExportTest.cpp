/*
 * Runs photo exports from a folder that plays the device into a temporary host folder, then
 * compares three records of each run: the files written, the notifications posted and the result
 * log. Runs built from album tracks make a dated export folder with one folder per album, while
 * runs built from a plain list write straight into the destination. The fixture's notification
 * center and log are shared by all runs of one test, so they have to be wired to a run before it
 * starts. Faults, unplugging and stops are set on the fake device or from a callback during the
 * run.
 */
#include "FolderTransferFiles.h"
#include "GRVPhotoFileExport.h"
#include "GRVResultSingleton.h"
#include "GRVRunNotices.h"
#include "GRVTransResultState.h"
#include "NotificationRecorder.h"
#include "StringTable.h"
#include "TreeSnapshot.h"

#include <QDate>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Expected name of the folder that an album export makes inside its destination; the flat runs
// have no such level.
const QString kExportName = QStringLiteral("CorvoPhoto-Export-") + QDate::currentDate().toString("yyyy-MM-dd");

// Fresh folders, notification center and log for each test. The runs receive plain pointers to the
// center and the log; since a run is a local of the test body, the fixture's members outlive it.
class ExportTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A cut run's notice is read in the user's words.
        ASSERT_TRUE(StringTable::loadLanguage(QStringLiteral("en")));
        ASSERT_TRUE(device.isValid());
        ASSERT_TRUE(host.isValid());
        files = std::make_shared<FolderTransferFiles>(device.path());
        destination = host.path() + "/dest";
        QDir().mkpath(destination);
    }

    // Connects a run to the fixture and clears the log, so that counts read afterwards belong to
    // this run alone. A test that needs earlier log entries to survive has to connect its run by
    // hand, as the rescue case does.
    template <typename Run>
    void wire(Run &run)
    {
        run.setNotificationCenter(&center);
        run.setTransResult(&log);
        log.reInit();
    }

    QTemporaryDir device;
    QTemporaryDir host;
    QString destination;
    std::shared_ptr<FolderTransferFiles> files;
    NotificationCenter center;
    // Built from the center, so it has to be declared after it: members are initialised in the
    // order of their declaration.
    NotificationRecorder recorder{center};
    GRVResultSingleton log;
};

// Takes the folder before the name, while the struct is filled with the name first. An empty cloud
// path means the item has no second place to be read from.
GRVTransferItem item(const QString &folder, const QString &name, const QString &icloud = {})
{
    return GRVTransferItem{name, folder, icloud};
}

TEST_F(ExportTest, AlbumsBecomeFoldersWithIdenticalFilesAndHostileTitlesStayInside)
{
    // Maps each path below the export folder to the bytes expected there. put() returns the
    // content it stored, so a file that was cut or mixed up with another shows as a difference.
    QMap<QString, QByteArray> expected;
    expected["Trip/IMG_0002.JPG"] = files->put("DCIM/101APPLE/IMG_0002.JPG");
    expected["Trip/IMG_0003.MOV"] = files->put("DCIM/101APPLE/IMG_0003.MOV", QByteArray(300000, 'v'));
    expected[".._x/IMG_0004.JPG"] = files->put("DCIM/101APPLE/IMG_0004.JPG");
    expected["_/IMG_0005.JPG"] = files->put("DCIM/101APPLE/IMG_0005.JPG");
    expected["Album/IMG_0006.JPG"] = files->put("DCIM/101APPLE/IMG_0006.JPG");
    expected["Trip/IMG_0002(1).JPG"] = expected["Trip/IMG_0002.JPG"]; // the same photo twice in one album

    GRVExportTracks tracks;
    // The same device folder is written plain, with a slash at its end and with one at its start;
    // all three have to reach the same files. The third item repeats the first, and its copy takes
    // the name IMG_0002(1).JPG instead of replacing it.
    tracks["Trip"] = {item("DCIM/101APPLE", "IMG_0002.JPG"), item("DCIM/101APPLE/", "IMG_0003.MOV"),
                      item("/DCIM/101APPLE", "IMG_0002.JPG")};
    // Titles that would be paths if used as they stand. "../x" has to become ".._x", "/" becomes
    // "_" and the empty title becomes "Album", so each stays one folder below the export folder.
    tracks["../x"] = {item("DCIM/101APPLE", "IMG_0004.JPG")};
    tracks["/"] = {item("DCIM/101APPLE", "IMG_0005.JPG")};
    tracks[""] = {item("DCIM/101APPLE", "IMG_0006.JPG")};

    GRVPhotoFileExport run("SERIAL1", tracks, destination, files);
    wire(run);
    run.startProgress();
    ASSERT_TRUE(run.waitUntilFinished(60000));

    // A title that climbed out of the destination would leave a second entry beside "dest". Hidden
    // entries are listed too, because a name such as ".._x" starts with a dot.
    EXPECT_EQ(QDir(host.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"dest"});
    EXPECT_EQ(QDir(destination).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{kExportName});
    EXPECT_EQ(treeSnapshot(destination + "/" + kExportName), expected);

    // The whole sequence is compared, not just its members: one message first, then one counter
    // for each of the 3 + 1 + 1 + 1 items, and the completion last.
    QStringList expectedNames{"Trans_Current_Message"};
    for (int i = 0; i < 6; ++i)
        expectedNames << "Trans_CounterProgress";
    expectedNames << "Trans_Complete";
    EXPECT_EQ(recorder.names(), expectedNames);
    const auto counters = recorder.named("Trans_CounterProgress");
    for (int i = 0; i < int(counters.size()); ++i) {
        // The index starts at 1 and runs on across the albums, and the total is that of the whole
        // run, not of the current album.
        EXPECT_EQ(counters[i].userInfo.value("CurItemIndex").toInt(), i + 1);
        EXPECT_EQ(counters[i].userInfo.value("TotalItemCount").toInt(), 6);
    }
    const Notification complete = recorder.named("Trans_Complete").at(0);
    EXPECT_EQ(complete.userInfo.value("successNum").toInt(), 6);
    EXPECT_EQ(complete.userInfo.value("type").toString(), QStringLiteral("export"));
    EXPECT_EQ(complete.userInfo.value("ExprotPath").toString(), destination + "/" + kExportName);
    EXPECT_EQ(complete.userInfo.value("transFaild").toInt(), 0);
    EXPECT_FALSE(complete.userInfo.value("stopped").toBool());
    EXPECT_EQ(log.mediaSuccessCount(), 6);
    EXPECT_EQ(log.mediaResultInfoArray().size(), 6);
}

TEST_F(ExportTest, CameraPhotoKeepsItsOwnNameAndItsSideFileTakesTheFreeName)
{
    const QByteArray side = files->put("PhotoData/Metadata/DCIM/100APPLE/IMG_0001.JPG", "side");
    const QByteArray photo = files->put("DCIM/100APPLE/IMG_0001.JPG");
    // IMG_0002 is not put under DCIM, so its original can come only from the cloud path that its
    // item names. IMG_0003 has neither, just a side file.
    const QByteArray cloud = files->put("PhotoData/CPLAssets/IMG_0002.JPG", "cloud original");
    const QByteArray cloudSide = files->put("PhotoData/Metadata/DCIM/100APPLE/IMG_0002.JPG", "cloud side");
    const QByteArray goneSide = files->put("PhotoData/Metadata/DCIM/100APPLE/IMG_0003.JPG", "gone side");
    GRVPhotoFileExport run("SERIAL1",
                           QList<GRVTransferItem>{item("DCIM/100APPLE", "IMG_0001.JPG"),
                                                  item("DCIM/100APPLE", "IMG_0002.JPG", "PhotoData/CPLAssets/IMG_0002.JPG"),
                                                  item("DCIM/100APPLE", "IMG_0003.JPG")},
                           destination, true, files);
    wire(run);
    // Works on the calling thread: the files and notifications are checked right after the call,
    // with no wait.
    run.CarmerdoProgress();
    // The plain name is always the original's; a preview never passes for it, not even when
    // the original is missing.
    EXPECT_EQ(treeSnapshot(destination), (QMap<QString, QByteArray>{{"IMG_0001.JPG", photo},
                                                                    {"IMG_0001(1).JPG", side},
                                                                    {"IMG_0002.JPG", cloud},
                                                                    {"IMG_0002(1).JPG", cloudSide},
                                                                    {"IMG_0003(1).JPG", goneSide}}));
    // The log counts files while the completion counts photos. Two originals and three side files
    // make 5 entries, yet only 2 photos succeeded; IMG_0003 counts as failed although its side
    // file was copied.
    EXPECT_EQ(log.mediaTransSucceedArray()->size(), 5);
    const Notification complete = recorder.named("Trans_Complete").at(0);
    EXPECT_EQ(complete.userInfo.value("successNum").toInt(), 2);
    EXPECT_EQ(complete.userInfo.value("transFaild").toInt(), 1);
    EXPECT_EQ(complete.userInfo.value("transferType").toInt(), 3);
    // With no dated folder in a flat run, the path reported is the destination itself.
    EXPECT_EQ(complete.userInfo.value("ExprotPath").toString(), destination);
}

TEST_F(ExportTest, ItemFailuresAreRecordedAndLeaveNoFiles)
{
    // One bad item, exported ahead of a good one in the same album, so that each case also shows
    // whether the run goes on after the failure.
    struct Case {
        const char *label;
        // Prepares the fake device for the case; left empty where the item itself is enough to
        // fail.
        std::function<void(FolderTransferFiles &)> fault;
        GRVTransferItem photo;
        QString messageID;
        // True when the bad item gets as far as a copy and so posts a counter of its own. An item
        // that is missing, badly named or met on an unplugged device posts none.
        bool copyTried;
    };
    // The last two cases differ from plain copy errors. An unplugged device is logged as a failed
    // copy, not as a missing file, and a name holding a path is refused for the name itself.
    const Case cases[] = {
        {"missing on the device and in the cloud cache", {}, item("DCIM/101APPLE", "GONE.JPG", "PhotoData/CPLAssets/GONE.JPG"),
         "MSG_TranResult_Failed_Not_Existed", false},
        {"refused path", [](FolderTransferFiles &f) { f.refusedPaths.insert("DCIM/101APPLE/BAD.JPG"); },
         item("DCIM/101APPLE", "BAD.JPG"), "MSG_TranResult_Failed_Copy", true},
        {"read fails half way", [](FolderTransferFiles &f) { f.failingReads.insert("DCIM/101APPLE/BAD.JPG"); },
         item("DCIM/101APPLE", "BAD.JPG"), "MSG_TranResult_Failed_Copy", true},
        {"unplugged: not a missing file, and the run ends", [](FolderTransferFiles &f) { f.unplugged = true; },
         item("DCIM/101APPLE", "BAD.JPG"), "MSG_TranResult_Failed_Copy", false},
        {"file name leaving the folder", {}, item("DCIM/101APPLE", "../BAD.JPG"), "MSG_TranResult_Failed_Invalid_Name", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir dev, out;
        auto device = std::make_shared<FolderTransferFiles>(dev.path());
        const QByteArray good = device->put("DCIM/101APPLE/OK.JPG");
        device->put("DCIM/101APPLE/BAD.JPG");
        // This is where "../BAD.JPG" would lead from DCIM/101APPLE. As the file does exist, the
        // last case can't pass just because nothing was found there.
        device->put("DCIM/BAD.JPG");
        if (c.fault)
            c.fault(*device);
        // The fault may have unplugged the device already. It is attached again while the run is
        // built and wired, and the flag is put back just before the start, so the loss meets the
        // run at work and not its construction.
        const bool unplugged = device->unplugged;
        device->unplugged = false;
        // The center serves all cases, so each gets a recorder of its own that holds only what was
        // posted during that case.
        NotificationRecorder seen(center);
        {
            GRVPhotoFileExport run("SERIAL1", GRVExportTracks{{"A", {c.photo, item("DCIM/101APPLE", "OK.JPG")}}},
                                   out.path(), device);
            // Also empties the log, without which the failure at index 0 could be that of an
            // earlier case.
            wire(run);
            device->unplugged = unplugged;
            run.startProgress();
            ASSERT_TRUE(run.waitUntilFinished(60000));
        }
        const QMap<QString, QByteArray> tree = treeSnapshot(out.path());
        // Other failures cost one item and OK.JPG still arrives, with no partial BAD.JPG beside
        // it. Once the device is gone the run ends, so OK.JPG is not copied either.
        if (unplugged) {
            EXPECT_TRUE(tree.isEmpty());
        } else {
            EXPECT_EQ(tree, (QMap<QString, QByteArray>{{kExportName + "/A/OK.JPG", good}}));
        }
        const auto failures = log.mediaTransSkippedArray();
        ASSERT_TRUE(failures.has_value());
        ASSERT_GE(failures->size(), 1);
        EXPECT_EQ(failures->at(0).resultState(), int(GRVTransResultStateError));
        EXPECT_EQ(failures->at(0).messageID(), c.messageID);
        const Notification complete = seen.named("Trans_Complete").at(0);
        // When unplugged, the two items give 0 successes and 1 failure: the item the run never
        // reached is not counted as failed.
        EXPECT_EQ(complete.userInfo.value("successNum").toInt(), unplugged ? 0 : 1);
        EXPECT_EQ(complete.userInfo.value("transFaild").toInt(), 1);
        // The result names each item left out with the reason its log holds.
        const QStringList leftOut = complete.userInfo.value("leftOut").toStringList();
        ASSERT_EQ(leftOut.size(), failures->size());
        EXPECT_EQ(leftOut.at(0), QStringLiteral("%1: %2").arg(failures->at(0).itemName(), failures->at(0).reason()));
        EXPECT_FALSE(failures->at(0).reason().isEmpty());
        // One counter for the bad item if its copy was tried, plus one for OK.JPG unless the run
        // ended early. A refused path gives 1 + 1 = 2, a missing file 0 + 1 = 1, an unplugged
        // device 0.
        EXPECT_EQ(int(seen.named("Trans_CounterProgress").size()), (c.copyTried ? 1 : 0) + (unplugged ? 0 : 1));
        const auto errors = seen.named("Trans_Error");
        // A single item's failure stays in the log and the result. Only the loss of the device,
        // which ends the run, is posted as an error.
        EXPECT_EQ(errors.size(), unplugged ? 1u : 0u);
        if (unplugged) {
            EXPECT_TRUE(errors.at(0).object.toString().contains(QStringLiteral("disconnected after 0 of 2 items had been copied")))
                << errors.at(0).object.toString().toStdString();
        }
    }
}

TEST_F(ExportTest, StopFinishesTheCurrentItemAndStillCompletes)
{
    GRVExportTracks tracks;
    // Two albums of three, so the stop has to end both the loop over an album's items and the one
    // over the albums.
    for (const char *album : {"A", "B"})
        for (int i = 0; i < 3; ++i) {
            const QString name = QStringLiteral("%1_%2.JPG").arg(album).arg(i);
            files->put("DCIM/101APPLE/" + name);
            tracks[album].append(item("DCIM/101APPLE", name));
        }
    GRVPhotoFileExport run("SERIAL1", tracks, destination, files);
    wire(run);
    // Asks for the stop from inside the first counter notification, while A_0.JPG is the current
    // item. That item is still finished and kept; A_1.JPG is not begun.
    center.addObserver("Trans_CounterProgress", [&run](const Notification &) { run.setThreadBreak(true); });
    run.startProgress();
    ASSERT_TRUE(run.waitUntilFinished(60000));
    EXPECT_EQ(treeSnapshot(destination).keys(), QStringList{kExportName + "/A/A_0.JPG"});
    const auto complete = recorder.named("Trans_Complete");
    ASSERT_EQ(complete.size(), 1u);
    // The five items left undone are neither successes nor failures; the flag below is what tells
    // this result from a full run.
    EXPECT_EQ(complete[0].userInfo.value("successNum").toInt(), 1);
    EXPECT_EQ(complete[0].userInfo.value("transFaild").toInt(), 0);
    EXPECT_TRUE(complete[0].userInfo.value("stopped").toBool()) << "the result is titled as stopped";
}

// The window lets the page go when its device is unplugged, which stops the run; on a busy
// machine that can come right after a copy, before any copy fails. The run still tells the
// device's next page how far it got, and a Stop of a device still attached leaves nothing.
TEST_F(ExportTest, ARunStoppedByItsDevicesUnplugStillLeavesItsNotice)
{
    for (const bool unplug : {true, false}) {
        // Notices are kept in one object for the whole process, so one left under this serial by
        // an earlier run has to be taken out before any are counted.
        SCOPED_TRACE(unplug ? "unplugged, then stopped" : "stopped with the device attached");
        (void)GRVRunNotices::singleton().take("SERIAL1");
        GRVExportTracks tracks;
        for (int i = 0; i < 3; ++i) {
            const QString name = QStringLiteral("U_%1.JPG").arg(i);
            files->put("DCIM/101APPLE/" + name);
            tracks["A"].append(item("DCIM/101APPLE", name));
        }
        GRVPhotoFileExport run("SERIAL1", tracks, destination, files);
        wire(run);
        // Called by the fake device once a copy is done. The device is marked as gone before the
        // stop is asked for, so the run ends with no failed copy and has to notice the loss in
        // another way.
        files->afterCopy = [&] {
            files->unplugged = unplug;
            run.setThreadBreak(true);
        };
        run.startProgress();
        ASSERT_TRUE(run.waitUntilFinished(60000));
        // The hook refers to the run and to this pass's locals, while the fake device lives on in
        // the fixture; it has to go before they do. The device is then attached again for the next
        // pass.
        files->afterCopy = nullptr;
        files->unplugged = false;
        const QList<GRVRunNotice> notices = GRVRunNotices::singleton().take("SERIAL1");
        // Both passes stop after one of three items. Only the unplugged one may leave a notice,
        // since with the device attached the stop was the user's own wish.
        ASSERT_EQ(notices.size(), unplug ? 1 : 0);
        if (unplug) {
            EXPECT_TRUE(notices.front().text.contains(QStringLiteral("disconnected after 1 of 3 items had been copied")))
                << notices.front().text.toStdString();
            EXPECT_EQ(notices.front().folder, destination + QLatin1Char('/') + kExportName);
        }
    }
}

TEST_F(ExportTest, CompletionRules)
{
    files->put("DCIM/101APPLE/A.JPG");
    {
        SCOPED_TRACE("empty input still completes with an empty path");
        GRVPhotoFileExport run("SERIAL1", GRVExportTracks{}, destination, files);
        wire(run);
        run.startProgress();
        ASSERT_TRUE(run.waitUntilFinished(60000));
        // A run without items still posts its completion, as listeners wait for it, but names no
        // folder because no export was made.
        EXPECT_EQ(recorder.named("Trans_Complete").back().userInfo.value("ExprotPath").toString(), QString());
        EXPECT_TRUE(treeSnapshot(destination).isEmpty());
    }
    {
        SCOPED_TRACE("flat run without completion");
        // The flag before the files is false here and true in the camera photo test: it decides
        // whether the flat run posts a completion.
        GRVPhotoFileExport run("SERIAL1", QList<GRVTransferItem>{item("DCIM/101APPLE", "A.JPG")}, destination, false, files);
        wire(run);
        // The recorder still holds the completion of the block above, so the count is compared
        // with its earlier value, not with zero.
        const auto before = recorder.named("Trans_Complete").size();
        run.CarmerdoProgress();
        EXPECT_EQ(recorder.named("Trans_Complete").size(), before);
        EXPECT_TRUE(QFileInfo::exists(destination + "/A.JPG"));
    }
    {
        SCOPED_TRACE("rescue copy keeps the log of its caller and posts no message or completion");
        // Not connected through wire(), which would clear the log after the "earlier" entry is
        // made and so hide whether the run kept it.
        log.reInit();
        log.recordMediaResult("earlier", 1, "MSG_Transfer_Success");
        // The Lost tag picks another constructor for what are otherwise the arguments of an album
        // export.
        GRVPhotoFileExport run(GRVPhotoFileExport::Lost{}, "SERIAL1", GRVExportTracks{{"Lost", {item("DCIM/101APPLE", "A.JPG")}}},
                               destination, files);
        run.setNotificationCenter(&center);
        run.setTransResult(&log);
        const auto before = recorder.all().size();
        run.doBackUpDoProgress();
        const auto after = recorder.all();
        ASSERT_EQ(after.size(), before + 1);
        EXPECT_EQ(after.back().name, QStringLiteral("Trans_CounterProgress"));
        // The caller's "earlier" entry plus the one for A.JPG.
        EXPECT_EQ(log.mediaResultInfoArray().size(), 2);
        EXPECT_TRUE(QFileInfo::exists(run.exportFolderPath() + "/Lost/A.JPG"));
    }
}

TEST(ExportNamesTest, AlbumFolderNames)
{
    // Slash, backslash and tab each become one underscore, so "a/b\c" gives "a_b_c". Titles that
    // are empty or made of "." or ".." alone name no folder of their own and fall back to "Album".
    const struct { const char *title; const char *folder; } cases[] = {
        {"Holiday 2016", "Holiday 2016"}, {"../x", ".._x"}, {"/", "_"}, {"", "Album"}, {"..", "Album"},
        {".", "Album"}, {"a/b\\c", "a_b_c"}, {"tab\there", "tab_here"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GRVPhotoFileExport::albumFolderName(QString::fromUtf8(c.title)), QString::fromUtf8(c.folder)) << c.title;
}

} // namespace
