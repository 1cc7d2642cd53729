#include "PropertyList.h"

#include "FoundationLogging.h"
#include "PropertyListShape.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QTimeZone>
#include <QtEndian>

#include <plist/plist.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

void PlistDeleter::operator()(void *node) const
{
    if (node)
        plist_free(node);
}

namespace PropertyList {
namespace {

// Property-list dates count seconds from 2001-01-01T00:00:00Z.
const QDateTime &referenceDate()
{
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return date;
}

struct MallocedText {
    char *text = nullptr;
    uint32_t length = 0;
    bool binary = false;
    ~MallocedText()
    {
        if (!text)
            return;
        if (binary)
            plist_to_bin_free(text);
        else
            plist_to_xml_free(text);
    }
};

// A date as libplist keeps it: seconds from 2001 as a double. Its date getter hands them out
// as 32-bit seconds, which wraps the far past and future (a "distant future" of 9999-12-31
// comes back as 1932); its binary writer keeps the value whole, so it is read from there.
std::optional<double> rawDateSeconds(plist_t node)
{
    MallocedText bin;
    bin.binary = true;
    plist_to_bin(node, &bin.text, &bin.length);
    // "bplist00", then the one object: the date marker and a big-endian double.
    if (!bin.text || bin.length < 17 || std::memcmp(bin.text, "bplist00", 8) != 0 || uchar(bin.text[8]) != 0x33)
        return std::nullopt;
    const quint64 bits = qFromBigEndian<quint64>(bin.text + 9);
    double seconds = 0;
    std::memcpy(&seconds, &bits, sizeof seconds);
    if (!std::isfinite(seconds))
        return std::nullopt;
    return seconds;
}

// A date this program can read and write back unchanged: 32-bit seconds either side of 2001
// (1932-12-13 to 2069-01-19). Anything further out is a placeholder such as "distant past"
// or a damaged value, and counts as no date.
std::optional<QDateTime> dateValue(plist_t node)
{
    const std::optional<double> seconds = rawDateSeconds(node);
    if (!seconds || *seconds < double(std::numeric_limits<int32_t>::min())
        || *seconds >= double(std::numeric_limits<int32_t>::max()) + 1.0)
        return std::nullopt;
    return referenceDate().addMSecs(qint64(std::floor(*seconds * 1000.0)));
}

// libplist 2.2 keeps integers as 64 bits read as signed; only its XML reader makes the wider
// kind that is written back as unsigned.
PlistPtr newLargeUnsignedInteger(qulonglong value)
{
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><integer>"
                           + QByteArray::number(value) + "</integer></plist>";
    plist_t node = nullptr;
    plist_from_xml(xml.constData(), uint32_t(xml.size()), &node);
    return PlistPtr(node);
}

// An integer node with the top bit set is either a negative number or a large unsigned one;
// 2.2's API tells them apart only in the text it writes.
bool integerIsNegative(plist_t node)
{
    PlistPtr copy(plist_copy(node));
    MallocedText xml;
    plist_to_xml(copy.get(), &xml.text, &xml.length);
    return xml.text && QByteArray::fromRawData(xml.text, int(xml.length)).contains("<integer>-");
}

// libplist's own readers, behind the definitions at the end of this file.
using PlistReader = void (*)(const char *, uint32_t, plist_t *);
PlistReader libplistReader(const char *name)
{
    auto reader = reinterpret_cast<PlistReader>(dlsym(RTLD_NEXT, name));
    if (!reader)
        qFatal("libplist's %s cannot be found", name);
    return reader;
}

void parseMeasured(const char *name, const char *data, uint32_t length, plist_t *plist)
{
    if (!plist)
        return;
    *plist = nullptr;
    if (const std::optional<QString> refused = PropertyListShape::refusal(data, length)) {
        qCWarning(lcFoundation).noquote() << "property list refused:" << *refused;
        return;
    }
    static const PlistReader fromBin = libplistReader("plist_from_bin");
    static const PlistReader fromXml = libplistReader("plist_from_xml");
    static const PlistReader fromMemory = libplistReader("plist_from_memory");
    const PlistReader reader = std::strcmp(name, "plist_from_bin") == 0   ? fromBin
                               : std::strcmp(name, "plist_from_xml") == 0 ? fromXml
                                                                          : fromMemory;
    reader(data, length, plist);
}

} // namespace

QVariant fromPlist(plist_t node)
{
    if (!node)
        return {};
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return bool(value);
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        if (value <= uint64_t(std::numeric_limits<qint64>::max()))
            return qlonglong(value);
        if (integerIsNegative(node))
            return qlonglong(qint64(value));
        return qulonglong(value);
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return value;
    }
    case PLIST_STRING: {
        // By length: libplist's copying getter aborts on text holding a NUL.
        uint64_t length = 0;
        const char *text = plist_get_string_ptr(node, &length);
        return text ? QString::fromUtf8(text, qsizetype(length)) : QString(QLatin1String(""));
    }
    case PLIST_KEY: {
        char *text = nullptr;
        plist_get_key_val(node, &text);
        const QString value = QString::fromUtf8(text ? text : "");
        std::free(text);
        return value;
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t count = plist_array_get_size(node);
        list.reserve(int(count));
        for (uint32_t i = 0; i < count; ++i)
            list.append(fromPlist(plist_array_get_item(node, i)));
        return list;
    }
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        for (;;) {
            char *key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, it, &key, &item);
            if (!item) {
                std::free(key);
                break;
            }
            // A date out of range is left out, as if the device had not given it.
            if (plist_get_node_type(item) != PLIST_DATE || dateValue(item))
                map.insert(QString::fromUtf8(key ? key : ""), fromPlist(item));
            std::free(key);
        }
        std::free(it);
        return map;
    }
    case PLIST_DATE: {
        const std::optional<QDateTime> date = dateValue(node);
        return date ? QVariant(*date) : QVariant();
    }
    case PLIST_DATA: {
        char *bytes = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &bytes, &length);
        const QByteArray value(bytes, qsizetype(length));
        std::free(bytes);
        return value;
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

PlistPtr toPlist(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        PlistPtr dict(plist_new_dict());
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            PlistPtr item = toPlist(it.value());
            if (!item)
                return {};
            plist_dict_set_item(dict.get(), it.key().toUtf8().constData(), item.release());
        }
        return dict;
    }
    case QMetaType::QVariantHash: {
        QVariantMap map;
        const QVariantHash hash = value.toHash();
        for (auto it = hash.cbegin(); it != hash.cend(); ++it)
            map.insert(it.key(), it.value());
        return toPlist(map);
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        PlistPtr array(plist_new_array());
        for (const QVariant &element : value.toList()) {
            PlistPtr item = toPlist(element);
            if (!item)
                return {};
            plist_array_append_item(array.get(), item.release());
        }
        return array;
    }
    case QMetaType::QString:
        return PlistPtr(plist_new_string(value.toString().toUtf8().constData()));
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return PlistPtr(plist_new_data(bytes.constData(), uint64_t(bytes.size())));
    }
    case QMetaType::Bool:
        return PlistPtr(plist_new_bool(value.toBool() ? 1 : 0));
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar: {
        return PlistPtr(plist_new_uint(uint64_t(value.toLongLong())));
    }
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar: {
        const qulonglong number = value.toULongLong();
        if (number > qulonglong(std::numeric_limits<qint64>::max()))
            return newLargeUnsignedInteger(number);
        return PlistPtr(plist_new_uint(uint64_t(number)));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return PlistPtr(plist_new_real(value.toDouble()));
    case QMetaType::QDateTime: {
        const QDateTime date = value.toDateTime();
        if (!date.isValid())
            return {};
        const qint64 ms = referenceDate().msecsTo(date);
        qint64 seconds = ms / 1000;
        qint64 remainder = ms % 1000;
        if (remainder < 0) {
            seconds -= 1;
            remainder += 1000;
        }
        if (seconds < std::numeric_limits<int32_t>::min() || seconds > std::numeric_limits<int32_t>::max())
            return {};
        return PlistPtr(plist_new_date(int32_t(seconds), int32_t(remainder * 1000)));
    }
    default:
        return {};
    }
}

std::optional<QVariant> fromData(const QByteArray &data, QString *error)
{
    auto fail = [error](const QString &message) -> std::optional<QVariant> {
        if (error)
            *error = message;
        return std::nullopt;
    };
    if (data.isEmpty())
        return fail(QStringLiteral("empty property list"));
    if (data.size() > std::numeric_limits<int32_t>::max())
        return fail(QStringLiteral("property list too large"));
    if (std::optional<QString> refused = PropertyListShape::refusal(data.constData(), std::size_t(data.size())))
        return fail(*refused);
    plist_t node = nullptr;
    if (plist_is_binary(data.constData(), uint32_t(data.size())))
        plist_from_bin(data.constData(), uint32_t(data.size()), &node);
    else
        plist_from_xml(data.constData(), uint32_t(data.size()), &node);
    PlistPtr owned(node);
    if (!owned)
        return fail(QStringLiteral("malformed property list"));
    return fromPlist(owned.get());
}

QByteArray toData(const QVariant &value, Format format)
{
    PlistPtr node = toPlist(value);
    if (!node)
        return {};
    MallocedText out;
    out.binary = format == Format::Binary;
    if (out.binary)
        plist_to_bin(node.get(), &out.text, &out.length);
    else
        plist_to_xml(node.get(), &out.text, &out.length);
    if (!out.text)
        return {};
    return QByteArray(out.text, qsizetype(out.length));
}

std::optional<QVariant> readFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot open %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    QString parseError;
    auto value = fromData(file.readAll(), &parseError);
    if (!value && error)
        *error = QStringLiteral("%1: %2").arg(path, parseError);
    return value;
}

bool writeFile(const QString &path, const QVariant &value, Format format, QString *error)
{
    const QByteArray data = toData(value, format);
    if (data.isEmpty()) {
        if (error)
            *error = QStringLiteral("%1: the value can't be written as a property list").arg(path);
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace PropertyList

// Every property list a device sends is parsed by libimobiledevice and libusbmuxd themselves
// (lockdown and service replies, usbmuxd records) before any of our code sees the bytes, and
// libplist's binary reader and its free recurse once per level: a reply nested deeply enough
// overflows the stack inside the library. These definitions take the place of libplist's
// readers for the whole process (the executable's symbols come first in the dynamic lookup),
// measure the input and hand it to libplist only when it is within bounds. Refused input
// reads as malformed: the library reports its usual parse error.
extern "C" {

void plist_from_bin(const char *plist_bin, uint32_t length, plist_t *plist)
{
    PropertyList::parseMeasured("plist_from_bin", plist_bin, length, plist);
}

void plist_from_xml(const char *plist_xml, uint32_t length, plist_t *plist)
{
    PropertyList::parseMeasured("plist_from_xml", plist_xml, length, plist);
}

void plist_from_memory(const char *plist_data, uint32_t length, plist_t *plist)
{
    PropertyList::parseMeasured("plist_from_memory", plist_data, length, plist);
}

} // extern "C"
