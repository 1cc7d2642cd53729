#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <cstddef>
#include <functional>

// One installed application as the installation service describes it. A value: ordering is
// by name, for display; equality and hash are both taken from the bundle identifier (two
// applications may share a display name).
class AMApplication
{
public:
    AMApplication() = default;
    explicit AMApplication(const QVariantMap &info);
    static AMApplication initWithDictionary(const QVariantMap &info) { return AMApplication(info); }

    const QVariantMap &info() const { return info_; }
    const QString &bundleid() const { return bundleid_; }
    // "CFBundleDisplayName" when not empty, else "CFBundleName", else "CFBundleExecutable".
    const QString &appname() const { return appname_; }
    // The application's data folder on the device.
    QString appdir() const { return info_.value(QStringLiteral("Container")).toString(); }

    // "appname" and "bundleid" give the fields; any other key the attribute, or an invalid
    // value when the application has none.
    QVariant valueForKey(const QString &key) const;
    QString description() const;
    std::size_t hash() const;
    // Case-insensitive order of the names.
    int compare(const AMApplication &other) const;
    bool isEqual(const AMApplication &other) const { return bundleid_ == other.bundleid_; }

    friend bool operator==(const AMApplication &a, const AMApplication &b) { return a.isEqual(b); }

private:
    QVariantMap info_;
    QString bundleid_;
    QString appname_;
};

template <>
struct std::hash<AMApplication> {
    std::size_t operator()(const AMApplication &app) const { return app.hash(); }
};
