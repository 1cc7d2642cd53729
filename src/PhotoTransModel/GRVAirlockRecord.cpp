#include "GRVAirlockRecord.h"

#include "GRVLibraryCopy.h"
#include "GRVSyncDevice.h"
#include "MyHelper.h"
#include "PhotoTransModelLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

GRVAirlockRecord::GRVAirlockRecord(const QString &deviceKey)
{
    if (const std::optional<QString> name = MyHelper::safePathComponent(deviceKey))
        file_ = MyHelper::getAppSupportPath() + QStringLiteral("/AirlockLeftovers/") + *name;
}

std::mutex &GRVAirlockRecord::mutex()
{
    static std::mutex m;
    return m;
}

bool GRVAirlockRecord::isOurs(const QString &devicePath)
{
    static const QRegularExpression shape(QStringLiteral("^/Airlock/Photo/[0-9A-Fa-f]{8}(-[0-9A-Fa-f]{4}){3}-[0-9A-Fa-f]{12}$"));
    return shape.match(devicePath).hasMatch();
}

QStringList GRVAirlockRecord::paths() const
{
    std::lock_guard lock(mutex());
    QFile f(file_);
    if (file_.isEmpty() || !f.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    // A record is small; anything beyond a sane size is not ours.
    for (const QByteArray &line : f.read(1 << 20).split('\n'))
        if (!line.isEmpty())
            out << QString::fromUtf8(line);
    return out;
}

void GRVAirlockRecord::write(const QStringList &paths) const
{
    if (paths.isEmpty()) {
        QFile::remove(file_);
        return;
    }
    QDir().mkpath(QFileInfo(file_).absolutePath());
    QSaveFile out(file_);
    if (!out.open(QIODevice::WriteOnly) || out.write(paths.join(QLatin1Char('\n')).toUtf8()) < 0 || !out.commit())
        qCWarning(lcPhotoModel).noquote() << "could not keep the record of Airlock files" << file_;
}

void GRVAirlockRecord::note(const QString &devicePath)
{
    if (file_.isEmpty())
        return;
    QStringList now = paths();
    std::lock_guard lock(mutex());
    if (!now.contains(devicePath)) {
        now << devicePath;
        write(now);
    }
}

void GRVAirlockRecord::forget(const QString &devicePath)
{
    if (file_.isEmpty())
        return;
    QStringList now = paths();
    std::lock_guard lock(mutex());
    if (now.removeAll(devicePath) > 0)
        write(now);
}

int GRVAirlockRecord::tidy(GRVSyncDevice &device)
{
    GRVAirlockRecord record(device.uniqueKey());
    int removed = 0;
    for (const QString &path : record.paths()) {
        if (!isOurs(path)) {
            record.forget(path);
            continue;
        }
        const std::optional<bool> there = GRVLibraryCopy::whetherThere(device, path);
        if (!there)
            continue;   // asked again next time
        if (*there && !device.removeFile(path)) {
            qCWarning(lcPhotoModel).noquote() << "could not remove the leftover" << path << "; tried again next time";
            continue;
        }
        if (*there) {
            ++removed;
            qCInfo(lcPhotoModel).noquote() << "removed the leftover" << path;
        }
        record.forget(path);
    }
    return removed;
}
