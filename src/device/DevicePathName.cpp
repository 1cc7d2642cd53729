/*
 * Judges the names a device lists before they are joined to a path, and makes and recognises the
 * temporary names of uploads; maker and recogniser must keep to one pattern.
 */
#include "DevicePathName.h"

#include "DeviceLog.h"

#include <QRandomGenerator>
#include <QRegularExpression>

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

bool DevicePathName::isTransferTemporary(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.[0-9a-f]{8}\\.partial$"));
    // The cheap suffix test spares most names the regular expression.
    return name.endsWith(QLatin1String(".partial")) && pattern.match(name).hasMatch();
}

QString DevicePathName::transferTemporaryName(const QString &targetName)
{
    // Zero-padded to eight digits: a random 255 for "a.jpg" gives ".a.jpg.000000ff.partial".
    return QStringLiteral(".%1.%2.partial")
        .arg(targetName)
        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}
