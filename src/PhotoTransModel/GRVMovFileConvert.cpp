/*
 * Turns device videos into GIFs on the computer, one item at a time, inside the run that the base
 * class drives through exportItem. convertPhoto copies the video over, has startConvert make the
 * GIF, deletes the copy and records the result. startConvert lets runFFMpeg write to a temporary
 * name and renames it once all checks pass. Errors travel back up as a false return with a text,
 * which convertPhoto puts into the item's failure record.
 */
#include "GRVMovFileConvert.h"

#include "GRVTransferFiles.h"
#include "PhotoTransModelLog.h"
#include "MyHelper.h"
#include "StringTable.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

constexpr int kStopCheckMs = 100;
const QString kConvertFailed = QStringLiteral("MSG_TranResult_Failed_Convert");
const QString kNotExisted = QStringLiteral("MSG_TranResult_Failed_Not_Existed");

// Trimming first drops the final newline, so "a\nb\n" gives "b" rather than an empty string.
QString lastLine(const QByteArray &output)
{
    const QList<QByteArray> lines = output.trimmed().split('\n');
    return lines.isEmpty() ? QString() : QString::fromUtf8(lines.last()).trimmed();
}

} // namespace

GRVMovFileConvert::GRVMovFileConvert(const QString &iPodKey, const GRVExportTracks &tracks,
                                     const QString &exportFolder, std::shared_ptr<GRVTransferFiles> files)
    : GRVPhotoFileExport(iPodKey, tracks, exportFolder, std::move(files))
{
}

GRVMovFileConvert::GRVMovFileConvert(const QString &iPodKey, const QList<GRVTransferItem> &photos,
                                     const QString &exportFolder, std::shared_ptr<GRVTransferFiles> files)
    : GRVPhotoFileExport(iPodKey, photos, exportFolder, true, std::move(files))
{
}

GRVMovFileConvert::GRVMovFileConvert(const QString &iPodKey, const GRVPhotoTracks &tracks,
                                     const QString &exportFolder, std::shared_ptr<GRVTransferFiles> files)
    : GRVMovFileConvert(iPodKey, tracksOf(tracks), exportFolder, std::move(files))
{
}

GRVMovFileConvert::GRVMovFileConvert(const QString &iPodKey, const GRVPhotoList &photos, const QString &exportFolder,
                                     std::shared_ptr<GRVTransferFiles> files)
    : GRVMovFileConvert(iPodKey, itemsOf(photos), exportFolder, std::move(files))
{
}

GRVMovFileConvert::~GRVMovFileConvert()
{
    // Waited for here, while this class's overrides and members still exist: once this body ends,
    // a virtual call from a running item would no longer reach exportItem above the base class.
    waitForQueue();
}

QString GRVMovFileConvert::defaultConverterPath()
{
    // applicationDirPath needs an application object; without one only PATH is searched.
    if (QCoreApplication::instance()) {
        const QFileInfo beside(QCoreApplication::applicationDirPath() + QStringLiteral("/ffmpeg"));
        if (beside.isFile() && beside.isExecutable())
            return beside.absoluteFilePath();
    }
    return QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
}

QString GRVMovFileConvert::converterPath() const
{
    return m_converterPath.isEmpty() ? defaultConverterPath() : m_converterPath;
}

void GRVMovFileConvert::convertPhoto(const GRVTransferItem &photo, const QString &photoExportPath)
{
    // Counted before any early return, so skipped and failed items also move the progress on.
    ++m_currItemIndex;
    const auto name = localNameFor(photo);
    if (!name)
        return;
    const QString source = devicePathOf(photo.photoPath, *name);
    // A run without a device file object treats each item as not there, and nothing is copied.
    if (const DeviceFileAnswer answer = m_files ? askWhetherThere(source) : DeviceFileAnswer::NotThere;
        answer != DeviceFileAnswer::There) {
        recordNotThere(*name, answer);
        return;
    }

    const QString localPath = MyHelper::getFilePathAlias(photoExportPath + QLatin1Char('/') + *name);
    postCounterProgress();
    post(GRVTransferNotification::CurrentMessage, StringTable::localizedString(QStringLiteral("Convert_Transfer_Txt2")));
    if (!copyToHost(*name, source, localPath, true))
        return;

    // The GIF is named after the record; a taken name gets a free one, never overwritten.
    const QString gifPath = MyHelper::getFilePathAlias(photoExportPath + QLatin1Char('/')
                                                       + QFileInfo(*name).completeBaseName() + QStringLiteral(".gif"));
    // The GIF keeps everything before the last dot: "a.b.mov" becomes "a.b.gif". The video copy is
    // removed before the result is recorded, whether or not the conversion worked; a failed
    // removal is only logged and does not change the item's result.
    QString error;
    const bool converted = startConvert(localPath, gifPath, &error);
    if (!QFile::remove(localPath))
        qCWarning(lcPhotoModel) << "could not remove the video copy" << localPath;
    if (converted)
        recordSuccess(*name, true);
    else
        recordFailure(*name, kConvertFailed, error, true);
}

bool GRVMovFileConvert::startConvert(const QString &videoPath, const QString &gifPath, QString *error)
{
    qCInfo(lcPhotoModel) << "start Convert";
    const QFileInfo gifInfo(gifPath);
    // A hidden name beside the target; the converter refuses to overwrite ("-n").
    QString partPath;
    // The temporary file shares the GIF's folder, so the final rename stays within one directory.
    // Names are drawn until one is free, because "-n" would make the converter refuse an existing
    // file.
    do {
        partPath = gifInfo.absolutePath() + QStringLiteral("/.") + MyHelper::getRandomFileName(8)
            + QStringLiteral(".gif.part");
    } while (QFileInfo::exists(partPath));

    // Each argument is its own list entry, so paths with spaces need no quoting. "-ss" and "-t"
    // stand before "-i" and so limit what is read of the input. A 1920 x 1080 video is scaled by
    // 480/1920 = 0.25 to 480 x 270. "-f gif" is needed because the ".part" ending does not tell
    // the converter the format.
    const QStringList arguments{
        QStringLiteral("-nostdin"), QStringLiteral("-n"), QStringLiteral("-loglevel"), QStringLiteral("error"),
        QStringLiteral("-ss"), QStringLiteral("0"), QStringLiteral("-t"), QStringLiteral("10"),
        QStringLiteral("-i"), QFileInfo(videoPath).absoluteFilePath(),
        // Fitted into 480 x 620 with the picture's own proportions and even sides.
        QStringLiteral("-vf"), QStringLiteral("scale=w=480:h=620:force_original_aspect_ratio=decrease:force_divisible_by=2"),
        QStringLiteral("-f"), QStringLiteral("gif"), partPath,
    };
    bool ok = runFFMpeg(arguments, error);
    // Each check from here on runs only while the earlier ones passed, so the error text names the
    // first failure.
    if (ok && !QFileInfo(partPath).isFile()) {
        ok = false;
        if (error)
            *error = QStringLiteral("the converter wrote no file");
    }
    // Asked again because the name chosen before the conversion may have been taken while it ran.
    if (ok && QFileInfo::exists(gifPath)) {
        ok = false;
        if (error)
            *error = QStringLiteral("%1 appeared during the conversion").arg(gifPath);
    }
    if (ok && !QFile::rename(partPath, gifPath)) {
        ok = false;
        if (error)
            *error = QStringLiteral("could not rename the GIF into place");
    }
    // Covers every failure above, including a converter killed halfway through its output.
    if (!ok)
        QFile::remove(partPath);
    return ok;
}

bool GRVMovFileConvert::runFFMpeg(const QStringList &arguments, QString *error)
{
    qCInfo(lcPhotoModel) << "ffmpeg Start";
    // Logs the reason, hands it to the caller if wanted and returns false, so each failure can be
    // a single return.
    auto fail = [error](const QString &why) {
        qCWarning(lcPhotoModel).noquote() << "ConvertMov failed:" << why;
        if (error)
            *error = why;
        return false;
    };
    if (arguments.isEmpty())
        return fail(QStringLiteral("no converter arguments"));
    const QString tool = converterPath();
    if (tool.isEmpty() || !QFileInfo(tool).isExecutable())
        return fail(QStringLiteral("the converter \"ffmpeg\" was not found"));

    qCDebug(lcPhotoModel) << "params:" << arguments;
    QProcess process;
    process.setProgram(tool);
    process.setArguments(arguments);
    // A converter that asks a question must get end-of-file, never wait on an open pipe.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(10000))
        return fail(QStringLiteral("the converter could not be started: %1").arg(process.errorString()));
    // Waited for in slices: a stopped run (or a closed page) ends the converter at once rather
    // than after its whole time limit.
    QElapsedTimer clock;
    clock.start();
    // waitForFinished also returns false for a process that has already ended, hence the state
    // test. With 100 ms slices, a stop is noticed about a tenth of a second after it is requested.
    while (!process.waitForFinished(kStopCheckMs) && process.state() != QProcess::NotRunning) {
        const bool stopped = threadBreak();
        if (!stopped && clock.elapsed() < m_converterTimeoutMs)
            continue;
        // After the kill, up to 5 s are allowed for the process to end, so that startConvert
        // normally removes the partial file after its writer is gone. A stop is reported as such
        // even when the time limit has passed too.
        process.kill();
        process.waitForFinished(5000);
        if (stopped)
            return fail(QStringLiteral("the conversion was stopped"));
        return fail(QStringLiteral("the converter did not finish within %1 s").arg(m_converterTimeoutMs / 1000.0));
    }
    // Standard error is the one stream not sent to the null device; its last line goes into the
    // failure text.
    const QString lastError = lastLine(process.readAllStandardError());
    // Tested before the exit code, which means nothing after a crash.
    if (process.exitStatus() != QProcess::NormalExit)
        return fail(QStringLiteral("the converter crashed"));
    // The converter's own text is filled in last, so a "%1" inside it is not taken for a
    // placeholder.
    if (process.exitCode() != 0)
        return fail(QStringLiteral("the converter exited with status %1%2")
                        .arg(process.exitCode())
                        .arg(lastError.isEmpty() ? QString() : QStringLiteral(": ") + lastError));
    qCInfo(lcPhotoModel) << "ConvertMov succeeded";
    return true;
}
