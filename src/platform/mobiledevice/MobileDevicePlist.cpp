/*
 * Converts whole property-list trees to Qt values and back by recursion, one node at a time.
 * Reading borrows the caller's tree and copies everything out, freeing the buffers the library
 * allocates on the way. Writing builds a new tree that the returned NodePtr owns, and one value
 * without a property-list form makes the whole conversion null. Dates in both directions are
 * offsets from the same reference date.
 */
#include "MobileDevicePlist.h"

#include <QDateTime>
#include <QTimeZone>

#include <cstdlib>
#include <limits>

namespace MobileDevicePlist {

namespace {
// Property-list dates count from 2001-01-01 00:00:00 UTC.
const QDateTime &referenceDate()
{
    // Built once, on first use; initialisation of a local static is thread-safe.
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return date;
}
}

QVariant toVariant(plist_t node)
{
    if (!node)
        return {};
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return bool(value);
    }
    // The limit is 9223372036854775807: that value comes back as qlonglong, and one more comes
    // back as qulonglong.
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        // The library keeps signed values as their 64-bit pattern.
        if (value > uint64_t(std::numeric_limits<qint64>::max()))
            return qulonglong(value);
        return qlonglong(value);
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return value;
    }
    case PLIST_STRING: {
        char *value = nullptr;
        plist_get_string_val(node, &value);
        // The text is copied before the library's buffer is freed; a null buffer gives a null
        // QString.
        const QString text = value ? QString::fromUtf8(value) : QString();
        std::free(value);
        return text;
    }
    case PLIST_DATA: {
        char *value = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &value, &length);
        const QByteArray bytes = value ? QByteArray(value, qsizetype(length)) : QByteArray();
        std::free(value);
        return bytes;
    }
    case PLIST_DATE: {
        int32_t seconds = 0;
        int32_t microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        // Widening to 64 bits comes before the multiplication, since 32 bits would overflow beyond
        // 2147483 seconds, about 25 days. Microseconds are cut to whole milliseconds: 1 s and
        // 250999 µs add 1250 ms. Dates before 2001 have negative seconds.
        return referenceDate().addMSecs(qint64(seconds) * 1000 + microseconds / 1000);
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t count = plist_array_get_size(node);
        // Items still belong to the array, so they are converted in place and not freed here.
        for (uint32_t i = 0; i < count; ++i)
            list.append(toVariant(plist_array_get_item(node, i)));
        return list;
    }
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        // Each pass starts with a null key, and a key still null after the call marks the end. The
        // key is an allocated copy that must be freed, while the item stays with the dictionary.
        // QVariantMap sorts by key, so the dictionary's own order is not kept.
        for (;;) {
            char *key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, it, &key, &item);
            if (!key)
                break;
            map.insert(QString::fromUtf8(key), toVariant(item));
            std::free(key);
        }
        std::free(it);
        return map;
    }
    case PLIST_KEY: {
        char *value = nullptr;
        plist_get_key_val(node, &value);
        const QString text = value ? QString::fromUtf8(value) : QString();
        std::free(value);
        return text;
    }
    case PLIST_UID: {
        uint64_t value = 0;
        plist_get_uid_val(node, &value);
        return qulonglong(value);
    }
    case PLIST_NONE:
        break;
    }
    return {};
}

NodePtr fromVariant(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return NodePtr(plist_new_bool(value.toBool() ? 1 : 0));
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        return NodePtr(plist_new_uint(uint64_t(value.toLongLong())));
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::ULong:
    case QMetaType::UShort:
        return NodePtr(plist_new_uint(value.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return NodePtr(plist_new_real(value.toDouble()));
    case QMetaType::QString:
        return NodePtr(plist_new_string(value.toString().toUtf8().constData()));
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        // The length is passed along, so zero bytes inside the data survive.
        return NodePtr(plist_new_data(bytes.constData(), uint64_t(bytes.size())));
    }
    case QMetaType::QDateTime: {
        const qint64 ms = referenceDate().msecsTo(value.toDateTime());
        // Splits milliseconds into seconds and microseconds: 1500 becomes 1 and 500000. Before
        // 2001 both parts are negative, so -1500 becomes -1 and -500000, which toVariant() adds up
        // to -1500 again.
        return NodePtr(plist_new_date(int32_t(ms / 1000), int32_t((ms % 1000) * 1000)));
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        NodePtr array(plist_new_array());
        for (const QVariant &item : value.toList()) {
            NodePtr node = fromVariant(item);
            // Returning here frees the array together with the items already appended.
            if (!node)
                return {};
            // The array takes ownership of the node, hence release(); keeping it in the NodePtr as
            // well would free it twice.
            plist_array_append_item(array.get(), node.release());
        }
        return array;
    }
    case QMetaType::QVariantMap: {
        NodePtr dict(plist_new_dict());
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            NodePtr node = fromVariant(it.value());
            if (!node)
                return {};
            // As with arrays, the dictionary owns the node from here on. The temporary UTF-8 key
            // lives until the call returns.
            plist_dict_set_item(dict.get(), it.key().toUtf8().constData(), node.release());
        }
        return dict;
    }
    default:
        // An invalid QVariant also ends up here, so a single empty entry in a list or map makes
        // the whole result null.
        break;
    }
    return {};
}

} // namespace MobileDevicePlist
