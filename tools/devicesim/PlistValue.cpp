/*
 * Converts both ways between libplist node trees and Qt values, and reads and writes the
 * serialized forms. The two variant conversions recurse through dictionaries and arrays, while the
 * typed getters check the node's type before they read it. A node from fromVariant belongs to the
 * caller until it is put into a container, which then owns it; parse wraps its tree in a PlistPtr
 * that frees it. Nodes looked up in a container stay the container's and must not be freed.
 */
#include "PlistValue.h"

#include <QDateTime>
#include <QTimeZone>

#include <cstdlib>
#include <limits>

namespace devicesim {

plist_t PlistValue::fromVariant(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return plist_new_bool(value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short: {
        // The value is widened to 64 bits before the cast, so a Short of -1 is stored as
        // 18446744073709551615.
        const qint64 v = value.toLongLong();
        // libplist keeps negative integers as their two's complement in a uint node.
        return plist_new_uint(static_cast<uint64_t>(v));
    }
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::ULong:
    case QMetaType::UShort:
        return plist_new_uint(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return plist_new_real(value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return plist_new_data(bytes.constData(), static_cast<uint64_t>(bytes.size()));
    }
    case QMetaType::QVariantMap: {
        plist_t dict = plist_new_dict();
        const QVariantMap map = value.toMap();
        // The dictionary takes over each nested node, so freeing the outermost node frees the
        // whole tree.
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            plist_dict_set_item(dict, it.key().toUtf8().constData(), fromVariant(it.value()));
        return dict;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        plist_t array = plist_new_array();
        // toList also turns a QStringList into variants, so both types share this path; an empty
        // list gives an empty array node.
        for (const QVariant &item : value.toList())
            plist_array_append_item(array, fromVariant(item));
        return array;
    }
    // A QDateTime lands here too and becomes a string node, although toVariant reads a date node
    // as a QDateTime. An invalid variant becomes an empty string.
    default:
        return plist_new_string(value.toString().toUtf8().constData());
    }
}

QVariant PlistValue::toVariant(plist_t node)
{
    if (!node)
        return {};
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return bool(b);
    }
    case PLIST_UINT: {
        uint64_t v = 0;
        plist_get_uint_val(node, &v);
        // The sign is not restored: a -1 stored by fromVariant comes back as 18446744073709551615,
        // and the caller has to cast it to a signed type.
        return QVariant::fromValue<quint64>(v);
    }
    case PLIST_REAL: {
        double v = 0;
        plist_get_real_val(node, &v);
        return v;
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        // libplist allocates a copy of the text for the caller, which is why it is freed once the
        // QString holds its own.
        char *s = nullptr;
        if (plist_get_node_type(node) == PLIST_STRING)
            plist_get_string_val(node, &s);
        else
            plist_get_key_val(node, &s);
        const QString text = QString::fromUtf8(s ? s : "");
        std::free(s);
        return text;
    }
    case PLIST_DATA: {
        char *d = nullptr;
        uint64_t len = 0;
        plist_get_data_val(node, &d, &len);
        QByteArray bytes(d ? d : "", static_cast<qsizetype>(d ? len : 0));
        std::free(d);
        return bytes;
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // Property list dates count from the start of 2001 in UTC, so 86400 seconds is 2 January
        // 2001. Microseconds are cut down to whole milliseconds.
        const QDateTime epoch(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
        return epoch.addMSecs(qint64(sec) * 1000 + usec / 1000);
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t n = plist_array_get_size(node);
        for (uint32_t i = 0; i < n; ++i)
            list.append(toVariant(plist_array_get_item(node, i)));
        return list;
    }
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        while (it) {
            char *key = nullptr;
            plist_t value = nullptr;
            // The key is a copy to free, the value still belongs to the dictionary. A null key
            // marks the end.
            plist_dict_next_item(node, it, &key, &value);
            if (!key)
                break;
            map.insert(QString::fromUtf8(key), toVariant(value));
            std::free(key);
        }
        std::free(it);
        return map;
    }
    default:
        return {};
    }
}

PlistPtr PlistValue::parse(const QByteArray &bytes)
{
    // Eight bytes is the length of the binary header looked for below, and the upper bound keeps
    // the casts to uint32_t from cutting the size.
    if (bytes.size() < 8 || bytes.size() > std::numeric_limits<int32_t>::max())
        return PlistPtr{};
    plist_t node = nullptr;
    // The binary form is known by its first bytes, but the XML tag is searched for anywhere, as a
    // declaration and a doctype may precede it. When neither matches, node stays null and the
    // result is empty.
    if (bytes.startsWith("bplist00"))
        plist_from_bin(bytes.constData(), static_cast<uint32_t>(bytes.size()), &node);
    else if (bytes.contains("<plist"))
        plist_from_xml(bytes.constData(), static_cast<uint32_t>(bytes.size()), &node);
    return PlistPtr(node);
}

QByteArray PlistValue::toXml(plist_t node)
{
    char *xml = nullptr;
    uint32_t len = 0;
    plist_to_xml(node, &xml, &len);
    // The text is copied before libplist's buffer is released; without a buffer the result is an
    // empty array.
    QByteArray bytes(xml ? xml : "", static_cast<qsizetype>(xml ? len : 0));
    plist_to_xml_free(xml);
    return bytes;
}

std::optional<QString> PlistValue::string(plist_t dict, const char *key)
{
    if (!dict || plist_get_node_type(dict) != PLIST_DICT)
        return std::nullopt;
    plist_t node = plist_dict_get_item(dict, key);
    // A present key of another type counts as missing, so a number is not turned into text here.
    if (!node || plist_get_node_type(node) != PLIST_STRING)
        return std::nullopt;
    return toVariant(node).toString();
}

std::optional<quint64> PlistValue::uint(plist_t dict, const char *key)
{
    if (!dict || plist_get_node_type(dict) != PLIST_DICT)
        return std::nullopt;
    plist_t node = plist_dict_get_item(dict, key);
    if (!node || plist_get_node_type(node) != PLIST_UINT)
        return std::nullopt;
    uint64_t v = 0;
    plist_get_uint_val(node, &v);
    return v;
}

std::optional<QByteArray> PlistValue::data(plist_t dict, const char *key)
{
    if (!dict || plist_get_node_type(dict) != PLIST_DICT)
        return std::nullopt;
    plist_t node = plist_dict_get_item(dict, key);
    if (!node || plist_get_node_type(node) != PLIST_DATA)
        return std::nullopt;
    return toVariant(node).toByteArray();
}

void PlistValue::setString(plist_t dict, const char *key, const QString &value)
{
    // The dictionary takes over the new node and frees the one it replaces under the same key, as
    // in the other setters.
    plist_dict_set_item(dict, key, plist_new_string(value.toUtf8().constData()));
}

void PlistValue::setUInt(plist_t dict, const char *key, quint64 value)
{
    plist_dict_set_item(dict, key, plist_new_uint(value));
}

void PlistValue::setBool(plist_t dict, const char *key, bool value)
{
    plist_dict_set_item(dict, key, plist_new_bool(value ? 1 : 0));
}

void PlistValue::setData(plist_t dict, const char *key, const QByteArray &value)
{
    plist_dict_set_item(dict, key, plist_new_data(value.constData(), static_cast<uint64_t>(value.size())));
}

} // namespace devicesim
