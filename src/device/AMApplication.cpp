/*
 * Reads an application's identifier and name out of its attribute map once, at construction;
 * lookups, ordering and hashing then work from those stored copies.
 */
#include "AMApplication.h"

#include <QHash>

AMApplication::AMApplication(const QVariantMap &info)
    : info_(info)
    , bundleid_(info.value(QStringLiteral("CFBundleIdentifier")).toString())
{
    // The first non-empty text wins: an empty display name with CFBundleName "Notes" gives
    // "Notes". With none, the name stays empty.
    for (const char *key : {"CFBundleDisplayName", "CFBundleName", "CFBundleExecutable"}) {
        const QString name = info.value(QLatin1String(key)).toString();
        if (!name.isEmpty()) {
            appname_ = name;
            break;
        }
    }
}

QVariant AMApplication::valueForKey(const QString &key) const
{
    if (key == QLatin1String("appname"))
        return appname_;
    if (key == QLatin1String("bundleid"))
        return bundleid_;
    return info_.value(key);
}

QString AMApplication::description() const
{
    return QStringLiteral("<AMApplication name=%1 id=%2>").arg(appname_, bundleid_);
}

std::size_t AMApplication::hash() const
{
    return qHash(bundleid_);
}

int AMApplication::compare(const AMApplication &other) const
{
    return appname_.compare(other.appname_, Qt::CaseInsensitive);
}
