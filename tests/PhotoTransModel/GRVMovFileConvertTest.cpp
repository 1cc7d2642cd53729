/*
 * Runs GRVMovFileConvert, which copies a video from the device into the output folder, has an
 * external converter make a GIF of it and removes the copy. Small shell scripts play the converter
 * where outcomes, arguments and stopping matter; the real ffmpeg is used where the picture itself
 * matters, and those tests are skipped without it. Results are read from three places: the files
 * left in the output folder, the notifications recorded from the center and the entries in the
 * result log. CarmerdoProgress() does the work in the calling thread, while startProgress() needs
 * waitUntilFinished() before anything is checked.
 */
#include "FolderTransferFiles.h"
#include "GRVMediaInfo.h"
#include "GRVMovFileConvert.h"
#include "GRVResultSingleton.h"
#include "NotificationRecorder.h"
#include "TreeSnapshot.h"

#include <QDate>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <csignal>
#include <thread>
#include <sys/types.h>

#include <gtest/gtest.h>

namespace {

// Runs made from tracks put their files under this dated folder and then the track's name. Runs
// made from a plain list write straight into the output folder.
const QString kExportName = QStringLiteral("CorvoPhoto-Export-") + QDate::currentDate().toString("yyyy-MM-dd");

// Writes an executable shell script standing in for the converter. Its last argument is the output.
QString writeTool(const QString &folder, const QString &name, const QByteArray &body)
{
    const QString path = folder + "/" + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // The empty loop walks through all the arguments and leaves the last one in $last, where the
    // script bodies expect the output path.
    f.write("#!/bin/sh\nfor last; do :; done\n" + body + "\n");
    // The script must be closed before it is run: its text has to be on disk, and Linux refuses to
    // execute a file that is still open for writing.
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    return path;
}

class ConvertTest : public testing::Test
{
protected:
    void SetUp() override
    {
        files = std::make_shared<FolderTransferFiles>(device.path());
    }
    // The fixture owns the run, and the returned pointer is valid only until the next make() or
    // other assignment to run.
    GRVMovFileConvert *make(const QList<GRVTransferItem> &videos)
    {
        run = std::make_unique<GRVMovFileConvert>("SERIAL1", videos, out.path(), files);
        run->setNotificationCenter(&center);
        run->setTransResult(&log);
        return run.get();
    }
    // The order matters. The recorder is built from the center, so it follows it; run comes last
    // and is destroyed first, while the center and the log it was given still exist.
    QTemporaryDir device, out, tools;
    std::shared_ptr<FolderTransferFiles> files;
    NotificationCenter center;
    NotificationRecorder recorder{center};
    GRVResultSingleton log;
    std::unique_ptr<GRVMovFileConvert> run;
};

TEST_F(ConvertTest, FakeConverterOutcomes)
{
    struct Case {
        const char *label;
        QByteArray script; // empty: no converter at all
        int timeoutMs;
        bool success;
        const char *errorPart;
    };
    // The first script reads its input to the end, so it would hang if the converter were left
    // with an open standard input. The hanging one uses exec, so the sleep takes over the shell's
    // process and ending that process leaves no child behind. Only this case has a short limit,
    // 300 ms.
    const Case cases[] = {
        {"writes the GIF", "cat >/dev/null; printf GIF89a > \"$last\"; exit 0", 20000, true, ""},
        {"exit status 1 after a partial file", "printf GIF > \"$last\"; echo 'bad input' >&2; exit 1", 20000, false,
         "exited with status 1: bad input"},
        {"exit 0 without output", "exit 0", 20000, false, "wrote no file"},
        {"hangs past the time limit", "exec sleep 30", 300, false, "did not finish"},
        {"no converter", "", 20000, false, "not found"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh folder for each case keeps one case's leftovers out of the next one's tree.
        QTemporaryDir dest;
        const QByteArray video = files->put("DCIM/100APPLE/IMG_0001.MOV");
        run = std::make_unique<GRVMovFileConvert>("SERIAL1", QList<GRVTransferItem>{{"IMG_0001.MOV", "DCIM/100APPLE", {}}},
                                                  dest.path(), files);
        run->setNotificationCenter(&center);
        run->setTransResult(&log);
        // The log is shared by all the cases. Without the reset, the check for exactly one entry
        // would fail from the second failing case on.
        log.reInit();
        run->setConverterPath(c.script.isEmpty() ? tools.path() + "/absent" : writeTool(tools.path(), "conv", c.script));
        run->setConverterTimeoutMs(c.timeoutMs);
        run->CarmerdoProgress();

        const auto tree = treeSnapshot(dest.path());
        // The recorder is not cleared between cases, so the last Trans_Complete is the one of this
        // run.
        const auto complete = recorder.named("Trans_Complete").back();
        EXPECT_EQ(complete.userInfo.value("type").toString(), QStringLiteral("Convert"));
        if (c.success) {
            // The whole tree is compared, so a remaining copy of the video would fail the test as
            // well as a wrong GIF.
            EXPECT_EQ(tree, (QMap<QString, QByteArray>{{"IMG_0001.gif", "GIF89a"}}));
            EXPECT_EQ(complete.userInfo.value("successNum").toInt(), 1);
        } else {
            EXPECT_TRUE(tree.isEmpty()) << tree.keys().join(",").toStdString(); // no video copy, no part file
            EXPECT_EQ(complete.userInfo.value("successNum").toInt(), 0);
            EXPECT_EQ(complete.userInfo.value("transFaild").toInt(), 1);
            ASSERT_EQ(log.mediaResultInfoArray().size(), 1);
            EXPECT_EQ(log.mediaResultInfoArray().at(0).messageID(), QStringLiteral("MSG_TranResult_Failed_Convert"));
            EXPECT_TRUE(log.mediaResultInfoArray().at(0).reason().contains(c.errorPart))
                << log.mediaResultInfoArray().at(0).reason().toStdString();
        }
    }
}

TEST_F(ConvertTest, ArgumentsAndTakenNames)
{
    files->put("DCIM/100APPLE/A.MOV");
    files->put("DCIM/100APPLE/A.MP4");
    // The fake converter records its arguments next to the GIF it writes.
    make({{"A.MOV", "DCIM/100APPLE", {}}, {"A.MP4", "DCIM/100APPLE", {}}, {"NONE.MOV", "DCIM/100APPLE", {}}});
    // Each GIF then contains the command line that made it. A.MOV and A.MP4 both want A.gif; the
    // first gets it and the second becomes A(1).gif. NONE.MOV is not on the device and never
    // reaches the converter.
    run->setConverterPath(writeTool(tools.path(), "conv", "echo \"$@\" > \"$last\"; exit 0"));
    run->CarmerdoProgress();
    const auto tree = treeSnapshot(out.path());
    // The keys are sorted and '(' comes before '.', hence A(1).gif first.
    EXPECT_EQ(tree.keys(), (QStringList{"A(1).gif", "A.gif"}));
    const QString args = QString::fromUtf8(tree.value("A.gif")).trimmed();
    // With -n ffmpeg refuses to overwrite a file, and with -nostdin it does not wait for the
    // keyboard. The output name expected below starts with a dot although the result is A.gif, so
    // the converter writes under a temporary name and the file is renamed afterwards.
    EXPECT_TRUE(args.startsWith("-nostdin -n ")) << args.toStdString();
    // The first 10 seconds, fitted into 480 x 620 with the picture's own proportions and even sides.
    EXPECT_TRUE(args.contains(QStringLiteral("-ss 0 -t 10 -i %1/A.MOV -vf "
                                             "scale=w=480:h=620:force_original_aspect_ratio=decrease:force_divisible_by=2 "
                                             "-f gif %1/.")
                                  .arg(out.path())))
        << args.toStdString();
    EXPECT_EQ(log.mediaSuccessCount(), 2);
    EXPECT_EQ(log.mediaFaildCount(), 1);
    // The log keeps the order of the items, so index 2 is the missing video.
    EXPECT_EQ(log.mediaResultInfoArray().at(2).messageID(), QStringLiteral("MSG_TranResult_Failed_Not_Existed"));
}

// Closing the page (or pressing stop) while the converter works ends the converter, not only the
// run after it: the run's end must not wait for the converter's whole time limit.
TEST_F(ConvertTest, StoppingARunEndsTheRunningConverter)
{
    files->put("DCIM/100APPLE/IMG_0001.MOV");
    make({{"IMG_0001.MOV", "DCIM/100APPLE", {}}});
    const QString started = tools.path() + "/started";
    // $$ is the shell's process id, and exec keeps it for the sleep. The number in the file is
    // therefore the process that must be gone at the end.
    run->setConverterPath(writeTool(tools.path(), "conv", "echo $$ > " + started.toUtf8() + "; exec sleep 300"));
    // Both this limit (600 s) and the sleep (300 s) are far longer than the 60 s waited below, so
    // a run that ends in time was ended by the stop.
    run->setConverterTimeoutMs(600000);
    std::atomic<bool> done{false};
    // CarmerdoProgress() blocks until the run is over, so it needs a thread of its own for the
    // test to stop it from outside.
    std::thread worker([&] {
        run->CarmerdoProgress();
        done = true;
    });
    QFile pidFile(started);
    // The shell creates the file before echo fills it, so existence alone could mean reading an
    // empty id.
    const bool converting = QTest::qWaitFor([&] { return pidFile.exists() && pidFile.size() > 0; }, 60000);
    // The id stays 0 if the converter never started. It must not reach kill() then, because
    // process 0 means the test's own process group.
    const pid_t converter = converting && pidFile.open(QIODevice::ReadOnly)
        ? pid_t(pidFile.readAll().trimmed().toLongLong())
        : 0;

    run->setThreadBreak(true);
    const bool ended = QTest::qWaitFor([&] { return done.load(); }, 60000);
    if (!ended && converter > 0)
        ::kill(converter, SIGKILL);   // lets the test end
    // Joined before the first ASSERT: a failing ASSERT returns from the test, and destroying a
    // thread that is still joinable ends the whole program.
    worker.join();
    ASSERT_GT(converter, 0);
    EXPECT_TRUE(ended) << "the run waited for the converter";
    // Signal 0 sends nothing and only asks whether the process exists. One that has ended but was
    // not waited for still counts as existing, so the run must also have collected it.
    EXPECT_NE(::kill(converter, 0), 0) << "the converter still runs";
    EXPECT_TRUE(treeSnapshot(out.path()).isEmpty()) << "no video copy, no part file";
}

TEST_F(ConvertTest, RealConverterMakesAGifFromAGeneratedVideo)
{
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    if (ffmpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    const QString clip = tools.path() + "/clip.mp4";
    QProcess make;
    make.setStandardInputFile(QProcess::nullDevice());
    make.start(ffmpeg, {"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=duration=2:size=160x120:rate=10",
                        "-pix_fmt", "yuv420p", clip});
    ASSERT_TRUE(make.waitForFinished(60000));
    ASSERT_EQ(make.exitCode(), 0);
    QFile in(clip);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    files->put("DCIM/100APPLE/IMG_0007.MP4", in.readAll());

    // A track has a name and its items; the name becomes the folder below the dated one, giving
    // <output>/<dated folder>/Videos/IMG_0007.gif.
    GRVExportTracks tracks{{"Videos", {{"IMG_0007.MP4", "DCIM/100APPLE", {}}}}};
    GRVMovFileConvert convert("SERIAL1", tracks, out.path(), files);
    convert.setNotificationCenter(&center);
    convert.setTransResult(&log);
    convert.setConverterPath(ffmpeg);
    // Starts the work and returns, unlike CarmerdoProgress(). The tree and the notifications are
    // complete only after the wait below.
    convert.startProgress();
    ASSERT_TRUE(convert.waitUntilFinished(120000));

    const QString gif = out.path() + "/" + kExportName + "/Videos/IMG_0007.gif";
    EXPECT_EQ(treeSnapshot(out.path()).keys(), QStringList{kExportName + "/Videos/IMG_0007.gif"});
    GRVMediaInfo probe;
    probe.openWithFilePath(gif);
    EXPECT_EQ(probe.path(), QStringLiteral("GIF"));
    QFile g(gif);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    EXPECT_EQ(g.read(6), QByteArray("GIF89a"));
    // Pins the order for a run with one item: a message, the progress counter, another message,
    // then the completion.
    EXPECT_EQ(recorder.names(), (QStringList{"Trans_Current_Message", "Trans_CounterProgress", "Trans_Current_Message",
                                             "Trans_Complete"}));
    EXPECT_EQ(recorder.named("Trans_Complete").at(0).userInfo.value("successNum").toInt(), 1);
}

// A clip of the given size and length made with the converter's test source.
QByteArray generatedClip(const QString &ffmpeg, const QString &folder, const QSize &size, int seconds)
{
    // The size is part of the name because ffmpeg does not overwrite an existing file here: two
    // clips of one size in the same folder would make the second call fail. A failure returns an
    // empty array, which the caller has to check.
    const QString clip = QStringLiteral("%1/clip-%2x%3.mp4").arg(folder).arg(size.width()).arg(size.height());
    QProcess make;
    make.setStandardInputFile(QProcess::nullDevice());
    make.start(ffmpeg, {"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                        QStringLiteral("testsrc=duration=%1:size=%2x%3:rate=5").arg(seconds).arg(size.width()).arg(size.height()),
                        "-pix_fmt", "yuv420p", "-preset", "ultrafast", clip});
    // A full-size clip takes minutes to encode on a loaded machine.
    if (!make.waitForFinished(300000) || make.exitCode() != 0)
        return {};
    QFile in(clip);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

TEST_F(ConvertTest, GifKeepsTheVideosProportionsInsideTheBoundingSize)
{
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    const QString ffprobe = QStandardPaths::findExecutable("ffprobe");
    if (ffmpeg.isEmpty() || ffprobe.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    // The scale is the smaller of 480 / width and 620 / height. For 120 x 160 these are 4 and
    // 3.875, so the height decides: 120 * 3.875 = 465 and 160 * 3.875 = 620.
    struct Case {
        QSize video;
        int seconds;
        QSize gif;
    } const cases[] = {
        {{160, 120}, 2, {480, 360}},     // 4:3, scaled up to the width
        {{120, 160}, 2, {464, 620}},     // 3:4, up to the height; 465 rounds to an even 464
        {{1920, 1080}, 12, {480, 270}},  // 16:9, down to the width; only the first 10 seconds
        {{480, 620}, 1, {480, 620}},     // the bounding shape itself
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(c.video.width()).arg(c.video.height()).toStdString());
        const QByteArray clip = generatedClip(ffmpeg, tools.path(), c.video, c.seconds);
        ASSERT_FALSE(clip.isEmpty());
        QTemporaryDir dest;
        files->put("DCIM/100APPLE/IMG_0009.MP4", clip);
        GRVMovFileConvert convert("SERIAL1", QList<GRVTransferItem>{{"IMG_0009.MP4", "DCIM/100APPLE", {}}}, dest.path(),
                                  files);
        convert.setNotificationCenter(&center);
        convert.setTransResult(&log);
        convert.setConverterPath(ffmpeg);
        convert.setConverterTimeoutMs(600000);   // a loaded machine, not a stuck converter
        convert.CarmerdoProgress();

        QProcess probe;
        probe.setStandardInputFile(QProcess::nullDevice());
        // With these options ffprobe prints plain key=value lines, such as width=480, without
        // section headings.
        probe.start(ffprobe, {"-v", "error", "-show_entries", "stream=width,height:format=duration", "-of",
                              "default=noprint_wrappers=1", dest.path() + "/IMG_0009.gif"});
        ASSERT_TRUE(probe.waitForFinished(60000));
        ASSERT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
        QVariantMap facts;
        // The output ends with a line break, so the last piece is empty; requiring eq > 0 skips
        // it.
        for (const QByteArray &line : probe.readAllStandardOutput().split('\n'))
            if (const int eq = line.indexOf('='); eq > 0)
                facts.insert(QString::fromLatin1(line.left(eq)), QString::fromLatin1(line.mid(eq + 1)));
        EXPECT_EQ(QSize(facts.value("width").toInt(), facts.value("height").toInt()), c.gif);
        // The 12-second clip must be cut to 10 seconds, with a little room for the rounding of
        // frame times.
        EXPECT_LE(facts.value("duration").toDouble(), 10.05);
        // The lower bound follows the shorter of clip and limit: 9.5 for the 12-second clip, 1.5
        // for the 2-second ones and 0.5 for the 1-second one. The half second allows for the
        // length of the last frames.
        EXPECT_GE(facts.value("duration").toDouble(), std::min(c.seconds, 10) - 0.5);
    }
}

} // namespace
