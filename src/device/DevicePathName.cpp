#include "DevicePathName.h"

#include "DeviceLog.h"

DevicePathName::Verdict DevicePathName::check(const QString &name, const QString &folder)
{
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return Verdict::Skip;
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QChar(0))) {
        qCWarning(lcDevice).noquote() << "refusing device entry name" << name.toUtf8().toPercentEncoding()
                                      << "in folder" << folder << ": it would leave the folder";
        return Verdict::Refuse;
    }
    return Verdict::Use;
}
