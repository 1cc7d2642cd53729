#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <plist/plist.h>

#include <memory>
#include <optional>

namespace devicesim {

struct PlistDeleter {
    void operator()(void *node) const { plist_free(static_cast<plist_t>(node)); }
};

// Owns one libplist node tree.
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

// Conversions between libplist nodes and Qt values, and the XML/binary codecs.
// Strings are UTF-8, integers are unsigned on the wire unless negative, data becomes
// QByteArray, dictionaries QVariantMap and arrays QVariantList.
class PlistValue
{
public:
    // A new node for value; unsupported types give a string node with the value's text.
    [[nodiscard]] static plist_t fromVariant(const QVariant &value);
    [[nodiscard]] static QVariant toVariant(plist_t node);

    // Parses XML or binary plist bytes; nullptr for anything else.
    [[nodiscard]] static PlistPtr parse(const QByteArray &bytes);
    [[nodiscard]] static QByteArray toXml(plist_t node);

    // Dictionary helpers that tolerate missing keys and wrong node types.
    [[nodiscard]] static std::optional<QString> string(plist_t dict, const char *key);
    [[nodiscard]] static std::optional<quint64> uint(plist_t dict, const char *key);
    [[nodiscard]] static std::optional<QByteArray> data(plist_t dict, const char *key);
    static void setString(plist_t dict, const char *key, const QString &value);
    static void setUInt(plist_t dict, const char *key, quint64 value);
    static void setBool(plist_t dict, const char *key, bool value);
    static void setData(plist_t dict, const char *key, const QByteArray &value);
};

} // namespace devicesim
