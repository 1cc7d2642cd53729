#include "GRVLibraryCopy.h"

#include "GRVDeviceFiles.h"
#include "PhotoTransModelLog.h"

#include <QFile>
#include <QFileInfo>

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

}   // namespace

std::optional<bool> GRVLibraryCopy::whetherThere(GRVDeviceFiles &files, const QString &devicePath)
{
    DeviceFileAnswer answer = files.fileAnswer(devicePath);
    if (answer == DeviceFileAnswer::NoAnswer && worthAskingAgain(files)) {
        qCInfo(lcPhotoModel).noquote() << "no answer about" << devicePath << "; asking again";
        answer = files.fileAnswer(devicePath);
    }
    if (answer == DeviceFileAnswer::NoAnswer)
        return std::nullopt;
    return answer == DeviceFileAnswer::There;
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

GRVLibraryCopy::Result GRVLibraryCopy::copy(GRVDeviceFiles &files, const QString &localPath)
{
    // A fresh copy never sits beside companions of an earlier one: SQLite would replay them.
    for (const QString &suffix : kLocalSuffixes) {
        if (QFileInfo::exists(localPath + suffix) && !QFile::remove(localPath + suffix))
            return {Outcome::Failed, QStringLiteral("cannot remove the earlier copy %1").arg(localPath + suffix)};
    }
    const auto noAnswer = [&](const QString &devicePath, const QString &detail) {
        removeLocal(localPath);
        const QString why = files.hasLeft() ? QStringLiteral("the device was disconnected")
                                            : QStringLiteral("the device did not answer");
        qCWarning(lcPhotoModel).noquote() << "the photo library was not copied whole:" << why << "about" << devicePath << detail;
        return Result{Outcome::NoAnswer, QStringLiteral("%1 (%2)").arg(why, devicePath)};
    };
    // The phone uses its library between our questions: a log it checkpointed and removed
    // after it was answered for is gone when it is read. The copy then starts over, a few times.
    constexpr int kTries = 3;
    for (int attempt = 1;; ++attempt) {
        const std::optional<bool> main = whetherThere(files, kDevicePath);
        if (!main)
            return noAnswer(kDevicePath, QString());
        if (!*main)
            return {Outcome::NoLibrary, QStringLiteral("the device has no photo database (%1)").arg(kDevicePath)};
        // Every file is answered for before any is read: a library is copied as the device has
        // it, with the log and the index it holds, or not at all.
        QStringList present{kDevicePath};
        for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
            const std::optional<bool> there = whetherThere(files, kDevicePath + suffix);
            if (!there)
                return noAnswer(kDevicePath + suffix, QString());
            if (*there)
                present << kDevicePath + suffix;
        }
        bool changed = false;
        for (const QString &devicePath : std::as_const(present)) {
            QString error;
            const QString hostPath = localPath + devicePath.mid(kDevicePath.size());
            if (copyOne(files, devicePath, hostPath, &error))
                continue;
            const std::optional<bool> stillThere = whetherThere(files, devicePath);
            if (!stillThere)
                return noAnswer(devicePath, error);
            if (*stillThere || attempt == kTries) {
                removeLocal(localPath);
                qCWarning(lcPhotoModel).noquote() << "the photo library was not copied whole:" << error;
                return {Outcome::Failed, QStringLiteral("%1 could not be read whole: %2").arg(devicePath, error)};
            }
            qCInfo(lcPhotoModel).noquote() << devicePath << "went while the library was copied; copying it again";
            removeLocal(localPath);
            changed = true;
            break;
        }
        if (!changed)
            break;
    }
    return {Outcome::Whole, QString()};
}
