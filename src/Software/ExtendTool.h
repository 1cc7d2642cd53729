#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>
#include <utility>

class AttributedString;
class QUrl;

// Small operations on texts, byte buffers and dictionaries. Versions are compared as numeric
// texts: digit runs by their value ("10" after "9"), other characters by code, and a text that
// is a leading part of the other is the smaller one ("8.0" < "8.0.0").
namespace ExtendTool {

// Negative, zero or positive as r is smaller than, equal to or greater than a.
int compareVersion(const QString &r, const QString &a);

bool isVersionAscending(const QString &r, const QString &a);        // r < a
bool isVersionAscendingEqual(const QString &r, const QString &a);   // r <= a
bool isVersionAscendingOrEqual(const QString &r, const QString &a); // r <= a
bool isVersionLessEqual(const QString &r, const QString &a);        // r <= a
bool isVersionLess(const QString &r, const QString &a);             // r > a: greater, despite the name
bool isVersionMajorEqual(const QString &r, const QString &a);       // r >= a ("at least")
bool isGreaterThan(const QString &r, const QString &a);             // r > a
bool isGreaterThanOrEqual(const QString &r, const QString &a);      // r >= a
bool isLessThan(const QString &r, const QString &a);                // r < a
bool isLessThanOrEqual(const QString &r, const QString &a);         // r <= a

bool isNilOrEmpty(const QString &text);
// The needle occurs in r; false for an empty needle.
bool contains(const QString &r, const QString &needle);

enum SearchOption : unsigned {
    CaseInsensitiveSearch = 1,
    LiteralSearch = 2,
    BackwardsSearch = 4,
    AnchoredSearch = 8,
    NumericSearch = 64,
};
bool containsString(const QString &r, const QString &needle, unsigned options = 0);
bool startWithString(const QString &r, const QString &needle, unsigned options = 0);
// Position and length of the n-th (from 1) non-overlapping occurrence, or nothing.
std::optional<std::pair<qsizetype, qsizetype>> rangeOfString(const QString &r, const QString &needle, int occurrence);

// A new random UUID, 36 characters, upper case.
QString generateGUID();
// SHA-1 of the text's UTF-8 bytes, and of a byte buffer (20 bytes each).
QByteArray sha1(const QString &text);
QByteArray sha1(const QByteArray &data);
// The text in "UTF-8", "UTF-16", "ISO-8859-1" (also "Latin1") or "US-ASCII"; nothing when a
// character cannot be encoded or the encoding is unknown.
std::optional<QByteArray> toDataByEncoding(const QString &text, const QString &encoding);
// Four-character code of what is at the path ('regu', 'dire', 'link', 'fifo', 'char', 'blck',
// 'sock', 'unkn'), links not followed.
quint32 typeOfPath(const QString &path);

// Two hex characters per byte from the start; an odd last character is ignored and a
// character that is not a hex digit counts as 0.
QByteArray hexToBytes(const QString &hex);
// Two upper-case hex digits per byte.
QString stringToHex(const char *bytes, qsizetype length);
QString dataToHex(const QByteArray &data);
// Both absent: equal; one absent: not equal; else same length and bytes.
bool bytesEqual(const std::optional<QByteArray> &a, const std::optional<QByteArray> &b);

// The value parsed from a property list (XML or binary, any root), or nothing.
std::optional<QVariant> dataToDictionary(const QByteArray &data);
// The dictionary as an XML property list; nothing for an absent dictionary.
std::optional<QByteArray> dictionaryToData(const std::optional<QVariantMap> &dictionary);
// Qt's containers copy on write, so a copy is already independent of its source.
QVariantMap mutableDeepCopy(const QVariantMap &dictionary);

// The whole text in pure red, single underline, linked to the URL.
AttributedString hyperlinkFromString(const QString &text, const QUrl &url);

} // namespace ExtendTool
