#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

using plist_t = void *;

struct PlistDeleter {
    void operator()(void *node) const;
};
// Owns one libplist node (and its children).
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

// Property lists in both encodings, as QVariant values:
//   dict -> QVariantMap, array -> QVariantList, string -> QString, integer -> qlonglong
//   (qulonglong above INT64_MAX), real -> double, boolean -> bool, date -> QDateTime (UTC),
//   data -> QByteArray.
namespace PropertyList {

enum class Format { Xml, Binary };

// XML or binary, told apart by the content. Nothing for malformed input.
std::optional<QVariant> fromData(const QByteArray &data, QString *error = nullptr);
// Empty when the value holds something a property list can't carry.
QByteArray toData(const QVariant &value, Format format = Format::Xml);

std::optional<QVariant> readFile(const QString &path, QString *error = nullptr);
// Written to a temporary file and renamed into place: a reader never sees half a file.
bool writeFile(const QString &path, const QVariant &value, Format format = Format::Xml, QString *error = nullptr);

// Null when the value can't be encoded.
PlistPtr toPlist(const QVariant &value);
// Does not take ownership. An invalid QVariant for a null node.
QVariant fromPlist(plist_t node);

} // namespace PropertyList
