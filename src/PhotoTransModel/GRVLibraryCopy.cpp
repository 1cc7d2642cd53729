#include "GRVLibraryCopy.h"

#include "GRVDeviceFiles.h"
#include "PhotoTransModelLog.h"

#include <QFile>
#include <QFileInfo>

#include <array>

namespace {

const QStringList kLocalSuffixes = {QString(), QStringLiteral("-shm"), QStringLiteral("-wal"), QStringLiteral("-journal")};

// A question or a copy that went without an answer is asked again only of a device that still
// answers: an unplugged or silent one fails at once anyway.
bool worthAskingAgain(GRVDeviceFiles &files)
{
    return !files.hasLeft() && !files.hasStoppedAnswering();
}

void removeLocal(const QString &localPath)
{
    for (const QString &suffix : kLocalSuffixes)
        QFile::remove(localPath + suffix);
}

// What the device says of a file of its library, asked a second time when the first question got
// no answer (or a refusal, a busy moment's) from a device that still answers.
DevicePathAnswer askAbout(GRVDeviceFiles &files, const QString &devicePath)
{
    DevicePathAnswer answer = files.pathAnswer(devicePath);
    if (!answer.answered() && worthAskingAgain(files)) {
        qCInfo(lcPhotoModel).noquote() << "no answer about" << devicePath << "; asking again";
        answer = files.pathAnswer(devicePath);
    }
    return answer;
}

}   // namespace

std::optional<bool> GRVLibraryCopy::whetherThere(GRVDeviceFiles &files, const QString &devicePath)
{
    const DevicePathAnswer answer = askAbout(files, devicePath);
    if (!answer.answered())
        return std::nullopt;
    return answer.isThere();
}

bool GRVLibraryCopy::copyOne(GRVDeviceFiles &files, const QString &devicePath, const QString &hostPath, QString *error)
{
    if (files.copyFileToHost(devicePath, hostPath, error))
        return true;
    if (!worthAskingAgain(files))
        return false;
    qCInfo(lcPhotoModel).noquote() << "copying" << devicePath << "failed:" << *error << "; copying again";
    return files.copyFileToHost(devicePath, hostPath, error);
}

QString GRVLibraryCopy::keptChangingWords()
{
    return QStringLiteral("the phone was busy writing its photo library; try again in a moment");
}

namespace {

// Whether two answers about one file of the library tell the same content. A log that is not
// there and an empty one both hold no write: a reader leaves an empty log behind, the phone's
// last connection removes it as it closes.
bool sameContent(bool isLog, const DevicePathAnswer &a, const DevicePathAnswer &b)
{
    const auto holdsNothing = [](const DevicePathAnswer &x) { return x.isNotThere() || (x.isThere() && x.state.size == 0); };
    if (isLog && holdsNothing(a) && holdsNothing(b))
        return true;
    return a.kind == b.kind && a.state.size == b.state.size && a.state.modifiedNs == b.state.modifiedNs;
}

QString describe(const DevicePathAnswer &a)
{
    return a.isThere() ? QStringLiteral("%1 bytes, modified %2 ns").arg(a.state.size).arg(a.state.modifiedNs)
                       : QStringLiteral("absent");
}

}   // namespace

GRVLibraryCopy::Result GRVLibraryCopy::copy(GRVDeviceFiles &files, const QString &localPath)
{
    // A fresh copy never sits beside companions of an earlier one: SQLite would replay them.
    for (const QString &suffix : kLocalSuffixes) {
        if (QFileInfo::exists(localPath + suffix) && !QFile::remove(localPath + suffix))
            return {Outcome::Failed, QStringLiteral("cannot remove the earlier copy %1").arg(localPath + suffix)};
    }
    const auto noAnswer = [&](const QString &devicePath, const DevicePathAnswer &answer) {
        removeLocal(localPath);
        const QString why = files.hasLeft() ? QStringLiteral("the device was disconnected")
            : answer.kind == DevicePathAnswer::Kind::Refused ? QStringLiteral("the device refused to say whether it is there")
                                                             : QStringLiteral("the device did not answer");
        qCWarning(lcPhotoModel).noquote() << "the photo library was not copied whole:" << why << "about" << devicePath
                                          << answer.why;
        return Result{Outcome::NoAnswer, QStringLiteral("%1 (%2)").arg(why, devicePath)};
    };
    const QStringList devicePaths{kDevicePath, kDevicePath + QStringLiteral("-wal"), kDevicePath + QStringLiteral("-shm")};
    constexpr qsizetype kLog = 1, kIndex = 2;
    // The phone uses its library between our questions: it writes, checkpoints its log into the
    // database, closes the library (its log removed). A copy that saw any of that is made again.
    constexpr int kTries = 4;
    QString change;
    for (int attempt = 1; attempt <= kTries; ++attempt) {
        // Every file is answered for before any is read: a library is copied as the device has
        // it, with the log and the index it holds, or not at all.
        std::array<DevicePathAnswer, 3> before;
        for (qsizetype i = 0; i < devicePaths.size(); ++i) {
            before[i] = askAbout(files, devicePaths[i]);
            if (!before[i].answered())
                return noAnswer(devicePaths[i], before[i]);
        }
        if (before[0].isNotThere())
            return {Outcome::NoLibrary, QStringLiteral("the device has no photo database (%1)").arg(kDevicePath)};
        change.clear();
        for (qsizetype i = 0; i < devicePaths.size() && change.isEmpty(); ++i) {
            if (!before[i].isThere())
                continue;
            const QString hostPath = localPath + devicePaths[i].mid(kDevicePath.size());
            QString error;
            if (copyOne(files, devicePaths[i], hostPath, &error)) {
                // A file that grew or shrank while it was read is one the phone wrote to.
                const qint64 got = QFileInfo(hostPath).size();
                if (i != kIndex && before[i].state.size > 0 && got != before[i].state.size)
                    change = QStringLiteral("%1 had %2 bytes, its copy %3").arg(devicePaths[i]).arg(before[i].state.size).arg(got);
                continue;
            }
            const DevicePathAnswer now = askAbout(files, devicePaths[i]);
            if (!now.answered())
                return noAnswer(devicePaths[i], now);
            if (sameContent(i == kLog, before[i], now) && now.isThere()) {
                removeLocal(localPath);
                qCWarning(lcPhotoModel).noquote() << "the photo library was not copied whole:" << error;
                return {Outcome::Failed, QStringLiteral("%1 could not be read whole: %2").arg(devicePaths[i], error)};
            }
            change = QStringLiteral("%1 changed while it was read (%2)").arg(devicePaths[i], error);
        }
        // The database and its log after their reads must be what they were before them; the index
        // changes under every reader of the library and is no evidence of a write.
        for (qsizetype i = 0; i < kIndex && change.isEmpty(); ++i) {
            const DevicePathAnswer after = askAbout(files, devicePaths[i]);
            if (!after.answered())
                return noAnswer(devicePaths[i], after);
            if (!sameContent(i == kLog, before[i], after))
                change = QStringLiteral("%1 was %2 before the copy and %3 after it")
                             .arg(devicePaths[i], describe(before[i]), describe(after));
        }
        if (change.isEmpty())
            return {Outcome::Whole, QString()};
        removeLocal(localPath);
        qCInfo(lcPhotoModel).noquote() << "the photo library changed on the device while it was copied:" << change;
    }
    qCWarning(lcPhotoModel).noquote() << "the photo library kept changing while it was copied:" << change;
    return {Outcome::KeptChanging, keptChangingWords()};
}
