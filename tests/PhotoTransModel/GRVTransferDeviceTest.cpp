// Export and conversion against the simulated device, over the real file-service path.
#include "AFCConnection.h"
#include "AFCMediaDirectory.h"
#include "AMDevice.h"
#include "DeviceSimFixture.h"
#include "GRVAMFileSystem.h"
#include "GRVDeviceTransferFiles.h"
#include "GRVFileSystemAccess.h"
#include "GRVFolderFileAccess.h"
#include "GRVInformation.h"
#include "GRVMediaInfo.h"
#include "GRVMovFileConvert.h"
#include "GRVPhotoFileExport.h"
#include "GRVRunNotices.h"
#include "GRVResultSingleton.h"
#include "MyHelper.h"
#include "NotificationRecorder.h"
#include "StringTable.h"
#include "TreeSnapshot.h"

#include "../support/GeneratedLibrary.h"

#include <QDate>
#include <QImage>
#include <QBuffer>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Taken from the local date once at start-up; the tests expect the run to create exactly this
// folder under its destination.
const QString kExportName = QStringLiteral("CorvoPhoto-Export-") + QDate::currentDate().toString("yyyy-MM-dd");

// The seed changes both the width and the hue, so different small seeds give different files: seed
// 1 is 65x48 with hue 37, seed 2 is 66x48 with hue 74. A file exported under the wrong name
// therefore fails the byte comparison.
QByteArray jpeg(int seed)
{
    QImage image(64 + seed, 48, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((seed * 37) % 360, 200, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

// Filled in whole 32-bit words from a seeded generator, so the filled part repeats from run to
// run. Random content makes a lost, repeated or shifted block visible when the copy is compared.
QByteArray noise(qint64 size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator gen(seed);
    gen.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

// Holds one simulated device, a file-service connection to it and the objects that listen to a
// run. The device layer and the run post to the same center, so the recorder sees both kinds of
// notification in one sequence.
class TransferDeviceTest : public devicesim::DeviceSimFixture
{
protected:
    // The English table is loaded because several tests compare parts of the message text. The
    // device has to be added before connect(), which looks it up by its udid.
    void SetUp() override
    {
        DeviceSimFixture::SetUp();
        ASSERT_TRUE(out.isValid());
        ASSERT_TRUE(StringTable::loadLanguage(QStringLiteral("en")));
        dev = &addDevice("iphone-9.3.5");
        files = connect();
        ASSERT_TRUE(files);
    }

    // Opens a new media connection and replaces the device and fileSystem members; the result is
    // for the caller to store in files. It returns null on failure instead of asserting, because
    // GoogleTest's fatal assertions need a function returning void, so callers assert on the
    // result.
    std::shared_ptr<GRVDeviceTransferFiles> connect()
    {
        device = AMDevice::deviceFrom(AMDeviceRef(dev->udid()));
        if (!device)
            return nullptr;
        AMServiceRef service = device->startService(AFCMediaDirectory::kServiceName);
        auto connection = AFCConnection::AFCConnectionOpen(std::move(service));
        if (!connection.ok())
            return nullptr;
        auto media = std::make_unique<AFCMediaDirectory>(connection.value);
        // Without the center here the copy notifications of the device layer would not reach the
        // recorder, nor the observers that cut or disturb a copy half way.
        media->setNotificationCenter(&center);
        media->setDeviceKey(dev->udid());
        fileSystem = std::make_shared<GRVAMFileSystem>(std::move(media), nullptr, nullptr);
        return std::make_shared<GRVDeviceTransferFiles>(fileSystem);
    }

    // Hands back the bytes it wrote, so a test can place a file and note its expected content in
    // one statement.
    QByteArray put(const QString &devicePath, const QByteArray &bytes)
    {
        writeMediaFile(*dev, devicePath, bytes);
        return bytes;
    }

    // Five pictures on the device, exported as the album "Roll".
    GRVExportTracks fivePhotoRoll()
    {
        // The entries are IMG_0.JPG to IMG_4.JPG in that order. Tests rely on it: item 2 of the
        // run is IMG_1.JPG, and the result at index 2 belongs to IMG_2.JPG.
        GRVExportTracks tracks;
        for (int i = 0; i < 5; ++i) {
            const QString name = QStringLiteral("IMG_%1.JPG").arg(i);
            put("DCIM/100APPLE/" + name, jpeg(i));
            tracks["Roll"].append({name, "DCIM/100APPLE", {}});
        }
        return tracks;
    }

    // Call this before startProgress(), or the opening notifications are missed. It empties the
    // result log but not the recorder, so a test with several runs has to take the last completion
    // or compare counts.
    template <typename Run>
    void wire(Run &run)
    {
        run.setNotificationCenter(&center);
        run.setTransResult(&log);
        log.reInit();
    }

    devicesim::SimulatedDevice *dev = nullptr;
    std::shared_ptr<AMDevice> device;
    std::shared_ptr<GRVAMFileSystem> fileSystem;
    std::shared_ptr<GRVDeviceTransferFiles> files;
    QTemporaryDir out;
    NotificationCenter center;
    // Bound to center, so it must stay declared after it: members are built in order of
    // declaration and destroyed in reverse.
    NotificationRecorder recorder{center};
    GRVResultSingleton log;
};

TEST_F(TransferDeviceTest, ExportsAlbumsToAnExactTreeOfIdenticalFiles)
{
    // Maps each path below the export folder to its bytes, so one comparison finds missing,
    // surplus, misnamed and damaged files.
    QMap<QString, QByteArray> expected;
    GRVExportTracks tracks;
    // The file under PhotoData/Metadata is the side file of the photo of the same name. The
    // original keeps the plain name and the side file becomes IMG_0001(1).JPG; their different
    // seeds would reveal a swap.
    expected["Camera Roll/IMG_0001(1).JPG"] = put("PhotoData/Metadata/DCIM/100APPLE/IMG_0001.JPG", jpeg(1));
    expected["Camera Roll/IMG_0001.JPG"] = put("DCIM/100APPLE/IMG_0001.JPG", jpeg(2));
    // The odd 17 bytes keep the size off a round block boundary, so the copy has to handle a short
    // last read.
    expected["Camera Roll/IMG_0002.MOV"] = put("DCIM/100APPLE/IMG_0002.MOV", noise(3 * 1024 * 1024 + 17, 2));
    tracks["Camera Roll"] = {{"IMG_0001.JPG", "DCIM/100APPLE", {}}, {"IMG_0002.MOV", "DCIM/100APPLE", {}}};
    expected["Trip/IMG_0100.JPG"] = put("DCIM/101APPLE/IMG_0100.JPG", jpeg(3));
    // Nothing is put at DCIM/101APPLE/IMG_0101.JPG, so this item can succeed only through the
    // alternative path given as its third value.
    expected["Trip/IMG_0101.JPG"] = put("PhotoData/CPLAssets/group1/IMG_0101.JPG", jpeg(4));
    tracks["Trip"] = {{"IMG_0100.JPG", "DCIM/101APPLE", {}},
                      {"IMG_0101.JPG", "DCIM/101APPLE", "PhotoData/CPLAssets/group1/IMG_0101.JPG"}};
    // Album titles that are unfit as folder names: "../x" must become ".._x", "/" must become "_",
    // and an empty title must become "Album". Taken literally, the first would lead out of the
    // export folder.
    expected[".._x/IMG_0200.JPG"] = put("DCIM/102APPLE/IMG_0200.JPG", jpeg(5));
    expected["_/IMG_0201.JPG"] = put("DCIM/102APPLE/IMG_0201.JPG", jpeg(6));
    expected["Album/IMG_0202.JPG"] = put("DCIM/102APPLE/IMG_0202.JPG", jpeg(7));
    tracks["../x"] = {{"IMG_0200.JPG", "DCIM/102APPLE", {}}};
    tracks["/"] = {{"IMG_0201.JPG", "DCIM/102APPLE", {}}};
    tracks[""] = {{"IMG_0202.JPG", "DCIM/102APPLE", {}}};

    GRVPhotoFileExport run(dev->udid(), tracks, out.path(), files);
    wire(run);
    run.startProgress();
    ASSERT_TRUE(run.waitUntilFinished(60000));

    // Hidden entries are listed too, so a leftover temporary file or a second folder beside the
    // export would fail the check.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{kExportName});
    EXPECT_EQ(treeSnapshot(out.path() + "/" + kExportName), expected);

    // What the progress view gets: the opening message, one counter step per copied file
    // (side file included), then the completion with the true figures.
    QStringList transfer;
    // The device layer's own notifications arrive in the same recorder, so the names are filtered
    // before their order is compared.
    for (const QString &name : recorder.names())
        if (name.startsWith("Trans_"))
            transfer << name;
    QStringList expectedNames{"Trans_Current_Message"};
    for (int i = 0; i < 8; ++i)
        expectedNames << "Trans_CounterProgress";
    expectedNames << "Trans_Complete";
    EXPECT_EQ(transfer, expectedNames);
    const QVariantMap done = recorder.named("Trans_Complete").at(0).userInfo;
    // Items and files are counted apart: the three kinds of album hold 2 + 2 + 3 = 7 items, while
    // the side file of IMG_0001.JPG makes 8 files. The completion gives items; the result log and
    // the copy notifications give files.
    EXPECT_EQ(done.value("successNum").toInt(), 7);
    EXPECT_EQ(done.value("transFaild").toInt(), 0);
    EXPECT_EQ(done.value("type").toString(), QStringLiteral("export"));
    EXPECT_EQ(done.value("ExprotPath").toString(), out.path() + "/" + kExportName);
    EXPECT_EQ(log.mediaSuccessCount(), 8);
    // The device layer reported the byte copies too.
    EXPECT_EQ(recorder.named("AFCFileCopyDone").size(), 8u);
}

TEST_F(TransferDeviceTest, DeviceFaultsAreItemFailuresWithoutPartialFiles)
{
    // A count of -1 means the split between successes and failures is not fixed, because it
    // depends on where the lost connection strikes. Such a case is held to the general rules and
    // to at least one failure.
    struct Case {
        const char *label;
        std::function<void(devicesim::SimulatedDevice &)> fault;
        int successes;
        int failures;
    };
    const Case cases[] = {
        {"refused path", [](devicesim::SimulatedDevice &d) { d.controls().refusePath("/DCIM/100APPLE/B.MOV"); }, 2, 1},
        {"read fails after 1 MB", [](devicesim::SimulatedDevice &d) { d.controls().failReadAfter(1024 * 1024, "/DCIM/100APPLE/B.MOV"); }, 2, 1},
        {"connection dropped during a copy", [](devicesim::SimulatedDevice &d) { d.controls().dropAfcConnectionAfter(12); }, -1, -1},
    };
    const QByteArray a = put("DCIM/100APPLE/A.JPG", jpeg(1));
    // Four times the 1 MB after which the second case fails its reads, so that copy is well under
    // way and a partial file would be there to find.
    const QByteArray b = put("DCIM/100APPLE/B.MOV", noise(4 * 1024 * 1024, 9));
    const QByteArray c = put("DCIM/100APPLE/C.JPG", jpeg(3));
    for (const Case &k : cases) {
        SCOPED_TRACE(k.label);
        // The order matters: old faults go first so that connecting succeeds, and the new fault is
        // set after it so that it strikes the run and not the opening of the service.
        dev->controls().clearFaults();
        files = connect();
        ASSERT_TRUE(files);
        k.fault(*dev);
        // A fresh folder for each case; files from the case before would take the plain names and
        // be counted in the tree.
        QTemporaryDir dest;
        GRVPhotoFileExport run(dev->udid(), GRVExportTracks{{"A", {{"A.JPG", "DCIM/100APPLE", {}}, {"B.MOV", "DCIM/100APPLE", {}},
                                                                   {"C.JPG", "DCIM/100APPLE", {}}}}},
                               dest.path(), files);
        wire(run);
        run.startProgress();
        ASSERT_TRUE(run.waitUntilFinished(60000));
        // The recorder still holds the completions of earlier cases, so the last one belongs to
        // this run.
        const QVariantMap done = recorder.named("Trans_Complete").back().userInfo;
        const auto tree = treeSnapshot(dest.path());
        // Every file that is there is whole; every item is one success or one failure.
        for (auto it = tree.cbegin(); it != tree.cend(); ++it) {
            const QString name = QFileInfo(it.key()).fileName();
            EXPECT_EQ(it.value(), name == "A.JPG" ? a : name == "B.MOV" ? b : c) << name.toStdString();
        }
        // None of the three photos has a side file, so a successful item leaves exactly one file
        // and the two numbers can be compared directly.
        EXPECT_EQ(done.value("successNum").toInt(), tree.size());
        EXPECT_EQ(done.value("successNum").toInt() + done.value("transFaild").toInt(), 3);
        EXPECT_EQ(log.mediaResultInfoArray().size(), 3);
        if (k.successes >= 0) {
            EXPECT_EQ(done.value("successNum").toInt(), k.successes);
            EXPECT_EQ(done.value("transFaild").toInt(), k.failures);
            // For the refused path and the broken read, B.MOV must be absent altogether, while
            // A.JPG and C.JPG before and after it are still exported.
            EXPECT_FALSE(tree.contains(kExportName + "/A/B.MOV"));
        } else {
            EXPECT_GE(done.value("transFaild").toInt(), 1);
        }
    }
}

// Unplugged mid-run: the file under way fails, the rest are not tried, and one message says
// how far the run got; it is kept for when the device is shown again.
TEST_F(TransferDeviceTest, UnplugMidExportEndsTheRunWithOneMessage)
{
    GRVExportTracks tracks;
    for (int i = 0; i < 4; ++i) {
        const QString name = QStringLiteral("IMG_%1.MOV").arg(i);
        put("DCIM/100APPLE/" + name, noise(2 * 1024 * 1024, i));
        tracks["Videos"].append({name, "DCIM/100APPLE", {}});
    }
    GRVPhotoFileExport run(dev->udid(), tracks, out.path(), files);
    wire(run);
    // Pull the cable in the middle of the second file's copy.
    int progress = 0;
    // The counter runs over the whole export, not per file, and the test for equality makes the
    // device detach once, however many notifications follow.
    center.addObserver("AFCFileCopyProgress", [&](const Notification &) {
        if (++progress == 3)
            dev->detach();
    });
    (void)GRVRunNotices::singleton().take(dev->udid());
    run.startProgress();
    ASSERT_TRUE(run.waitUntilFinished(60000));
    const QVariantMap done = recorder.named("Trans_Complete").at(0).userInfo;
    const auto tree = treeSnapshot(out.path());
    // The success figure must match what is on disk, so a file cut by the unplug may neither be
    // counted nor left behind.
    EXPECT_EQ(done.value("successNum").toInt(), tree.size());
    EXPECT_EQ(done.value("transFaild").toInt(), 1) << "the file under way; the rest were not tried";
    // With one failure and at least one item not tried, at most two of the four can have
    // succeeded.
    EXPECT_LT(done.value("successNum").toInt(), 3);
    const auto errors = recorder.named("Trans_Error");
    ASSERT_EQ(errors.size(), 1u);
    const QString message = errors.at(0).object.toString();
    // Only the files copied whole count, never the one the unplug cut.
    const QString howFar = QStringLiteral("disconnected after %1 of 4 items had been copied").arg(done.value("successNum").toInt());
    EXPECT_TRUE(message.contains(howFar)) << message.toStdString();
    // The notices live in a singleton shared by the whole process, which is why take() is also
    // called before the run: a notice left by an earlier test would upset this count. The kept
    // text must be the one posted as Trans_Error.
    const QList<GRVRunNotice> notices = GRVRunNotices::singleton().take(dev->udid());
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.front().text, message);
    // Told on the device's next page, once it is back: the export is to be started again.
    EXPECT_TRUE(message.endsWith(StringTable::localizedString(QStringLiteral("Export_Cut_Again_Txt")))) << message.toStdString();
    // All four videos have the same length, so a size check is enough to show that none was cut
    // short.
    for (auto it = tree.cbegin(); it != tree.cend(); ++it)
        EXPECT_EQ(it.value().size(), 2 * 1024 * 1024) << it.key().toStdString();
}

// A device that freezes mid-run: the copy that waits in vain ends the run with one clear
// message; the files after it are not tried (each would fail at once).
TEST_F(TransferDeviceTest, ADeviceThatStopsAnsweringEndsTheExportWithOneMessage)
{
    // The outcome follows from item numbers that start at 1: the device freezes at item 2, so
    // IMG_0.JPG is whole, IMG_1.JPG fails, and IMG_2.JPG to IMG_4.JPG are neither copied nor
    // counted as failures.
    GRVPhotoFileExport run(dev->udid(), fivePhotoRoll(), out.path(), files);
    wire(run);
    // Frozen as the second file starts.
    center.addObserver("Trans_CounterProgress", [&](const Notification &n) {
        if (n.userInfo.value("CurItemIndex").toInt() == 2)
            dev->controls().setFrozen(true);
    });
    run.startProgress();
    ASSERT_TRUE(run.waitUntilFinished(120000));
    // Thawed before the checks, since a failing ASSERT leaves the test at once and would skip it.
    dev->controls().setFrozen(false);
    const auto errors = recorder.named("Trans_Error");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.at(0).object.toString().contains("stopped answering")) << errors.at(0).object.toString().toStdString();
    // The file under way when it froze is not counted: one was copied whole.
    EXPECT_TRUE(errors.at(0).object.toString().contains("after 1 of 5 items had been copied"))
        << errors.at(0).object.toString().toStdString();
    // Told on the page of a device that is still there: start again, and plug it in again if it
    // still does not answer.
    EXPECT_TRUE(errors.at(0).object.toString().endsWith(StringTable::localizedString(QStringLiteral("Export_Cut_Replug_Txt"))))
        << errors.at(0).object.toString().toStdString();
    const QVariantMap done = recorder.named("Trans_Complete").at(0).userInfo;
    EXPECT_EQ(done.value("successNum").toInt(), 1);
    EXPECT_EQ(done.value("transFaild").toInt(), 1) << "the file under way; the rest were not tried";
    // Compared as joined strings, so a mismatch prints the file names that were found.
    EXPECT_EQ(treeSnapshot(out.path()).keys().join(',').toStdString(), QString(kExportName + "/Roll/IMG_0.JPG").toStdString());
}

// A busy phone holds its answer about one file's information past the limit: the device still
// answers its quick question, so the file is asked about again, and it is copied (or converted),
// never told missing.
TEST_F(TransferDeviceTest, AFileInformationHeldPastTheLimitIsAskedAgain)
{
    using namespace std::chrono_literals;
    const GRVExportTracks roll = fivePhotoRoll();
    put("DCIM/100APPLE/IMG_0010.MOV", "not a video");
    // Each case names the request whose answer is held, builds its run and gives the expected
    // result. The exports hold an answer about IMG_2.JPG; the conversion holds the one about its
    // single video.
    const struct
    {
        const char *name;
        const char *held;
        // A factory and not a ready run, because the lambdas capture files by reference: each run
        // must pick up the connection made in its own pass of the loop, which does not exist yet
        // when the table is built.
        std::function<std::unique_ptr<GRVPhotoFileExport>(const QString &dest)> run;
        int successes;
        const char *lastMessage;   // the result of the held item
    } cases[] = {
        {"an export", "FILE_INFO /DCIM/100APPLE/IMG_2.JPG",
         [&](const QString &dest) { return std::make_unique<GRVPhotoFileExport>(dev->udid(), roll, dest, files); }, 5,
         "MSG_Transfer_Success"},
        // The copy's own open held: the copy is made once more on the device that answers.
        {"an export whose open of a photo is late", "OPEN /DCIM/100APPLE/IMG_2.JPG",
         [&](const QString &dest) { return std::make_unique<GRVPhotoFileExport>(dev->udid(), roll, dest, files); }, 5,
         "MSG_Transfer_Success"},
        {"a conversion", "FILE_INFO /DCIM/100APPLE/IMG_0010.MOV",
         [&](const QString &dest) {
             auto convert = std::make_unique<GRVMovFileConvert>(
                 dev->udid(), GRVExportTracks{{"Live", {{"IMG_0010.MOV", "DCIM/100APPLE", {}}}}}, dest, files);
             // With no program at this path the conversion is bound to fail, and that is the
             // point: a "failed to convert" result shows that the late file was found, where a
             // missing file gives MSG_TranResult_Failed_Not_Existed.
             convert->setConverterPath(out.path() + "/no-converter-here");
             return convert;
         },
         0, "MSG_TranResult_Failed_Convert"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Errors from earlier cases stay in the recorder, so the check after the run is that this
        // number has not grown.
        const size_t errorsBefore = recorder.named("Trans_Error").size();
        // The media area as the device object opens it: a connection cut by a slow answer is
        // followed by a fresh one.
        std::unique_ptr<AFCMediaDirectory> media = AFCMediaDirectory::initWithAMDevice(*device);
        ASSERT_TRUE(media);
        media->setNotificationCenter(&center);
        fileSystem = std::make_shared<GRVAMFileSystem>(std::move(media), nullptr, nullptr);
        files = std::make_shared<GRVDeviceTransferFiles>(fileSystem);
        QTemporaryDir dest;
        // Set after the media area has been opened, so the delay falls on the run's requests.
        dev->controls().holdAnswer(QLatin1String(c.held), 6s);
        const std::unique_ptr<GRVPhotoFileExport> run = c.run(dest.path());
        wire(*run);
        run->startProgress();
        ASSERT_TRUE(run->waitUntilFinished(120000));
        // Proves that the named request was really made and delayed; otherwise the case could pass
        // without testing anything.
        EXPECT_TRUE(dev->controls().holdReport().startsWith(QStringLiteral("held")))
            << dev->controls().holdReport().toStdString();
        const QVariantMap done = recorder.named("Trans_Complete").back().userInfo;
        EXPECT_EQ(done.value("successNum").toInt(), c.successes);
        EXPECT_EQ(recorder.named("Trans_Error").size(), errorsBefore);
        const auto entries = log.mediaResultInfoArray();
        ASSERT_FALSE(entries.isEmpty());
        // Results follow the order of the items, so index 2 is IMG_2.JPG in the exports. The
        // conversion has one item, hence the last entry.
        const auto held = c.successes == 5 ? entries[2] : entries.last();
        EXPECT_EQ(held.messageID(), QLatin1String(c.lastMessage)) << held.messageID().toStdString();
    }
}

TEST_F(TransferDeviceTest, StopMidRunEndsCleanly)
{
    GRVPhotoFileExport run(dev->udid(), fivePhotoRoll(), out.path(), files);
    wire(run);
    center.addObserver("Trans_CounterProgress", [&](const Notification &n) {
        if (n.userInfo.value("CurItemIndex").toInt() == 2)
            run.setThreadBreak(true);
    });
    run.startProgress();
    ASSERT_TRUE(run.waitUntilFinished(60000));
    EXPECT_EQ(treeSnapshot(out.path()).keys(), (QStringList{kExportName + "/Roll/IMG_0.JPG", kExportName + "/Roll/IMG_1.JPG"}));
    const QVariantMap done = recorder.named("Trans_Complete").at(0).userInfo;
    EXPECT_EQ(done.value("successNum").toInt(), 2);
    EXPECT_EQ(done.value("transFaild").toInt(), 0);
}

// Covers three outcomes in one run: a real video, a file that is no video, and one that is not on
// the device. The real video is made by ffmpeg on the spot, so the test is skipped where ffmpeg is
// not installed.
TEST_F(TransferDeviceTest, ConvertsAGeneratedVideoFromTheDevice)
{
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    if (ffmpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    const QString clip = out.path() + "/clip.mov";
    QProcess make;
    // Together with -nostdin this keeps ffmpeg from reading the terminal or waiting for input.
    make.setStandardInputFile(QProcess::nullDevice());
    // Makes a small test pattern of 3 seconds at 10 frames a second, 30 frames in all, so the
    // conversion stays quick.
    make.start(ffmpeg, {"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=duration=3:size=160x120:rate=10",
                        "-pix_fmt", "yuv420p", "-f", "mov", clip});
    ASSERT_TRUE(make.waitForFinished(60000));
    ASSERT_EQ(make.exitCode(), 0);
    QFile in(clip);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    put("DCIM/100APPLE/IMG_0009.MOV", in.readAll());
    in.close();
    QFile::remove(clip);
    put("DCIM/100APPLE/IMG_0010.MOV", "not a video");

    QTemporaryDir dest;
    // IMG_0011.MOV is listed here but was never put on the device; it provides the "not existed"
    // result.
    GRVMovFileConvert run(dev->udid(), GRVExportTracks{{"Live", {{"IMG_0009.MOV", "DCIM/100APPLE", {}},
                                                                {"IMG_0010.MOV", "DCIM/100APPLE", {}},
                                                                {"IMG_0011.MOV", "DCIM/100APPLE", {}}}}},
                          dest.path(), files);
    wire(run);
    run.setConverterPath(ffmpeg);
    run.startProgress();
    ASSERT_TRUE(run.waitUntilFinished(120000));
    const QString gif = dest.path() + "/" + kExportName + "/Live/IMG_0009.gif";
    // The GIF must be the only file left, so neither the copied videos nor anything from the two
    // failed items may remain.
    EXPECT_EQ(treeSnapshot(dest.path()).keys(), QStringList{kExportName + "/Live/IMG_0009.gif"});
    EXPECT_EQ(GRVMediaInfo::probeFormat(gif), QStringLiteral("GIF"));
    const QVariantMap done = recorder.named("Trans_Complete").at(0).userInfo;
    EXPECT_EQ(done.value("successNum").toInt(), 1);
    EXPECT_EQ(done.value("transFaild").toInt(), 2);
    const auto entries = log.mediaResultInfoArray();
    ASSERT_EQ(entries.size(), 3);
    // The two failures must be told apart: entry 1 was read but could not be converted, entry 2
    // was not found.
    EXPECT_EQ(entries[1].messageID(), QStringLiteral("MSG_TranResult_Failed_Convert"));
    EXPECT_EQ(entries[2].messageID(), QStringLiteral("MSG_TranResult_Failed_Not_Existed"));
}

} // namespace

namespace {

// A generated library on the simulated device: the model is read from it, a selection of
// several albums is exported over the file service, and the tree on disk is exactly the one
// the naming rules give, byte for byte.
TEST_F(TransferDeviceTest, ExportsASelectionOfAGeneratedLibrary)
{
    // The fixed seed keeps the generated library the same between runs, so a failure can be
    // repeated.
    const GeneratedLibrary library{.iosVersion = QStringLiteral("9.3"), .assets = 60, .seed = 5};
    ASSERT_TRUE(generateLibrary(*dev, library));

    QTemporaryDir work;
    GRVPhotoSource source;
    source.uniqueKey = dev->udid();
    source.productVersion = library.iosVersion;
    source.sessionFolderPath = work.filePath("session");
    // The model reads the simulated media folder directly on the host; the export further down
    // goes through the file service in files.
    source.files = std::make_shared<GRVFolderFileAccess>(dev->mediaPath());
    GRVInformation info(source, work.filePath("config"));
    ASSERT_TRUE(info.loadphotoData().ok());

    // The camera roll and every user album with photos, as the photo page hands them over.
    GRVPhotoTracks selection;
    if (info.camerarollArray() && !info.camerarollArray()->empty())
        selection.insert(QStringLiteral("Camera Roll"), *info.camerarollArray());
    const auto albums = info.myAlbumsArray();
    const auto albumsDic = info.albumsDic();
    ASSERT_TRUE(albums && albumsDic);
    for (const auto &album : *albums) {
        const auto photos = albumsDic->value(album->albumZpk());
        // The selection is keyed by title, so an album whose title is already taken is left out;
        // inserting it would replace the photos of the first.
        if (photos && !photos->empty() && !selection.contains(album->albumTitle()))
            selection.insert(album->albumTitle(), *photos);
    }
    ASSERT_GE(selection.size(), 2);

    // The expected tree from the naming rules: the original under its plain name, its side file
    // after it; a taken name gets "(n)" before its extension.
    const auto deviceBytes = [&](const QString &path) -> std::optional<QByteArray> {
        // An absent file gives nullopt and an empty file gives empty bytes. The difference matters
        // below, where only an absent one counts as a failure.
        QFile f(mediaFile(*dev, path));
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        return f.readAll();
    };
    QMap<QString, QByteArray> expected;
    // Counted per album entry, so a photo that is in two albums is two items and is expected in
    // both folders.
    int items = 0;
    int failures = 0;
    for (auto album = selection.cbegin(); album != selection.cend(); ++album) {
        // The folder name comes from the export class itself, so this test does not judge it; the
        // exact names for awkward titles are checked in
        // ExportsAlbumsToAnExactTreeOfIdenticalFiles.
        const QString folder = GRVPhotoFileExport::albumFolderName(album.key());
        QSet<QString> used;
        // Tries the name itself, then (1), (2) and so on until one is free. For a taken
        // IMG_0001.JPG the dot is at 8, which gives "IMG_0001" + "(1)" + ".JPG". A name without a
        // dot gets the number and a closing dot: "photo" becomes "photo(1).".
        const auto freeName = [&used](const QString &name) {
            QString candidate = name;
            const int dot = name.lastIndexOf('.');
            for (int n = 1; used.contains(candidate); ++n)
                candidate = dot < 0 ? QStringLiteral("%1(%2).").arg(name).arg(n)
                                    : QStringLiteral("%1(%2)%3").arg(name.left(dot)).arg(n).arg(name.mid(dot));
            used.insert(candidate);
            return candidate;
        };
        for (const auto &photo : album.value()) {
            ++items;
            // A name that is not a single safe path component is refused (the generator makes some).
            if (!MyHelper::safePathComponent(photo->photoName())) {
                ++failures;
                continue;
            }
            const QString dir = photo->photoPath();
            auto main = deviceBytes(dir + "/" + photo->photoName());
            // The alternative path is tried only when the original is not in its folder, and the
            // file still gets the photo's own name.
            if (!main && !photo->icloudPath().isEmpty())
                main = deviceBytes(photo->icloudPath());
            if (main)
                expected.insert(folder + "/" + freeName(photo->photoName()), *main);
            else
                ++failures;
            // The side file never takes the plain name, even when the original is missing.
            if (dir == QLatin1String("DCIM/100APPLE")) {
                if (auto side = deviceBytes("PhotoData/Metadata/" + dir + "/" + photo->photoName())) {
                    // Reserving the plain name first makes freeName() start at "(1)". If the
                    // original was exported, the name is in the set already and this changes
                    // nothing.
                    used.insert(photo->photoName());
                    expected.insert(folder + "/" + freeName(photo->photoName()), *side);
                }
            }
        }
    }

    GRVPhotoFileExport run(dev->udid(), selection, out.path(), files);
    wire(run);
    run.startProgress();
    ASSERT_TRUE(run.waitUntilFinished(120000));
    EXPECT_EQ(treeSnapshot(out.path() + "/" + kExportName), expected);
    const QVariantMap done = recorder.named("Trans_Complete").at(0).userInfo;
    // Guards against an empty success: the comparisons would also hold for a selection in which
    // almost nothing could be exported.
    EXPECT_GT(items - failures, 20);
    EXPECT_EQ(done.value("successNum").toInt(), items - failures);
    EXPECT_EQ(done.value("transFaild").toInt(), failures);
    // The log has one entry per file written and one per failed item. A photo whose original is
    // missing but whose side file exists adds to both numbers.
    EXPECT_EQ(log.mediaResultInfoArray().size(), expected.size() + failures);
    // Nothing lands outside the export folder, whatever the titles and names.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{kExportName});
    // Steps are counted per copied file, while the total they carry is the number of items, so
    // side files can make the steps outnumber the successful items.
    EXPECT_EQ(int(recorder.named("Trans_CounterProgress").size()), int(expected.size()));
    EXPECT_EQ(recorder.named("Trans_CounterProgress").back().userInfo.value("TotalItemCount").toInt(), items);
}

} // namespace

namespace {

// Another program takes the target name while the copy is running. A name found free at the start
// may not be trusted at the end: the foreign file must stay as it is and the photo must land
// beside it as A(1).JPG.
TEST_F(TransferDeviceTest, ANameTakenMeanwhileByAnotherRunGivesTheNextFreeName)
{
    const QByteArray a = put("DCIM/100APPLE/A.JPG", noise(2 * 1024 * 1024, 4));
    const QByteArray theirs("another run's finished photo");
    const QString target = out.path() + "/" + kExportName + "/Trip/A.JPG";
    bool written = false;
    center.addObserver("AFCFileCopyProgress", [&](const Notification &) {
        // std::exchange returns the old flag and sets it, so only the first progress notification
        // writes the foreign file. Opening it also needs the album folder to exist by then, as
        // QFile does not create folders.
        if (!std::exchange(written, true)) {
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(theirs);
        }
    });
    GRVPhotoFileExport run(dev->udid(), GRVExportTracks{{"Trip", {{"A.JPG", "DCIM/100APPLE", {}}}}}, out.path(), files);
    wire(run);
    run.startProgress();
    ASSERT_TRUE(run.waitUntilFinished(60000));

    const QMap<QString, QByteArray> expected{{kExportName + "/Trip/A.JPG", theirs}, {kExportName + "/Trip/A(1).JPG", a}};
    EXPECT_EQ(treeSnapshot(out.path()), expected);
    const QVariantMap done = recorder.named("Trans_Complete").back().userInfo;
    EXPECT_EQ(done.value("successNum").toInt(), 1);
    EXPECT_EQ(done.value("transFaild").toInt(), 0);
}

TEST_F(TransferDeviceTest, APhotoDatabaseThatDoesNotEndIsNotCopied)
{
    // The entry must exist before it is made endless. Its recorded size is 0 bytes, which is the
    // figure the error message is expected to name.
    put("PhotoData/Photos.sqlite", QByteArray());
    dev->controls().makeFileEndless("/PhotoData/Photos.sqlite");
    GRVPhotoSource source;
    source.uniqueKey = dev->udid();
    source.productVersion = QStringLiteral("9.3.5");
    source.sessionFolderPath = out.filePath("session");
    // Here the model reads through the simulated file service, not from the host folder, so the
    // endless file is met by the real copying code.
    source.files = std::make_shared<GRVFileSystemAccess>(fileSystem);
    GRVInformation information(source, out.filePath("config"));
    const GRVPhotoLoadResult result = information.loadphotoData();
    EXPECT_EQ(result.status, GRVPhotoLoadResult::Status::CopyFailed);
    EXPECT_TRUE(result.message.contains("more than its 0 bytes")) << result.message.toStdString();
    // The part copied before the limit was noticed must be gone as well; an unfinished database
    // left here could be taken for a good one.
    EXPECT_TRUE(QDir(source.sessionFolderPath).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

} // namespace
