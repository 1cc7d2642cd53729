/*
 * Compares version texts, searches strings, converts between texts, bytes, hex and property lists,
 * and tells what kind of thing a path is. The functions are independent of each other's results
 * and keep no state between calls. The version predicates are sign tests on compareVersion, and
 * the searches that take options share findWithOptions. Failures come back as an empty optional or
 * a fallback value.
 */
#include "ExtendTool.h"

#include "AttributedString.h"
#include "PropertyList.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStringEncoder>
#include <QUrl>
#include <QUuid>

#include <sys/stat.h>

namespace ExtendTool {

namespace {

int hexValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return 0;
}

bool isDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

// Compares digit runs by value without converting them, so runs of any length work.
int compareDigitRuns(QStringView a, QStringView b)
{
    // Leading zeros are skipped, but the last digit stays, so "007" becomes "7" and "000" becomes
    // "0".
    qsizetype i = 0;
    while (i + 1 < a.size() && a[i] == QLatin1Char('0'))
        ++i;
    qsizetype j = 0;
    while (j + 1 < b.size() && b[j] == QLatin1Char('0'))
        ++j;
    a = a.mid(i);
    b = b.mid(j);
    // With the leading zeros gone, the longer run is the larger number, so "10" is above "9" by
    // length alone. Runs of equal length are decided by their first differing digit.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (qsizetype k = 0; k < a.size(); ++k) {
        if (a[k] != b[k])
            return a[k] < b[k] ? -1 : 1;
    }
    return 0;
}

} // namespace

// Walks both texts in step, taking a whole digit run at a time where both have one. For "1.10" and
// "1.9" the "1" and the "." match, then the runs 10 and 9 give 1.
int compareVersion(const QString &r, const QString &a)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < r.size() && j < a.size()) {
        if (isDigit(r[i]) && isDigit(a[j])) {
            qsizetype ie = i;
            while (ie < r.size() && isDigit(r[ie]))
                ++ie;
            qsizetype je = j;
            while (je < a.size() && isDigit(a[je]))
                ++je;
            const int c = compareDigitRuns(QStringView(r).mid(i, ie - i), QStringView(a).mid(j, je - j));
            if (c != 0)
                return c;
            // Runs equal in value can differ in length, so each index moves past its own run:
            // "1.02" and "1.2" compare as equal.
            i = ie;
            j = je;
            continue;
        }
        // Also reached when only one side is at a digit; the character codes decide then, which
        // puts "." below the digits.
        if (r[i] != a[j])
            return r[i] < a[j] ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < r.size())
        return 1;
    if (j < a.size())
        return -1;
    return 0;
}

bool isVersionAscending(const QString &r, const QString &a) { return compareVersion(r, a) < 0; }
bool isVersionAscendingEqual(const QString &r, const QString &a) { return compareVersion(r, a) <= 0; }
bool isVersionAscendingOrEqual(const QString &r, const QString &a) { return compareVersion(r, a) <= 0; }
bool isVersionLessEqual(const QString &r, const QString &a) { return compareVersion(r, a) <= 0; }
bool isVersionLess(const QString &r, const QString &a) { return compareVersion(r, a) > 0; }
bool isVersionMajorEqual(const QString &r, const QString &a) { return compareVersion(r, a) >= 0; }
bool isGreaterThan(const QString &r, const QString &a) { return compareVersion(r, a) > 0; }
bool isGreaterThanOrEqual(const QString &r, const QString &a) { return compareVersion(r, a) >= 0; }
bool isLessThan(const QString &r, const QString &a) { return compareVersion(r, a) < 0; }
bool isLessThanOrEqual(const QString &r, const QString &a) { return compareVersion(r, a) <= 0; }

bool isNilOrEmpty(const QString &text) { return text.isEmpty(); }

bool contains(const QString &r, const QString &needle)
{
    // Qt finds an empty needle in any string, so that case has to be ruled out first.
    return !needle.isEmpty() && r.contains(needle);
}

namespace {

// Index of the first match under the options, or -1.
qsizetype findWithOptions(const QString &r, const QString &needle, unsigned options)
{
    if (needle.isEmpty())
        return -1;
    const Qt::CaseSensitivity cs = (options & CaseInsensitiveSearch) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // An anchored search looks at one end only. At the back the index is the difference of the
    // lengths: ".JPG" in "IMG_1.JPG" gives 9 - 4 = 5. LiteralSearch and NumericSearch change
    // nothing in this function.
    if (options & AnchoredSearch) {
        if (options & BackwardsSearch)
            return r.endsWith(needle, cs) ? r.size() - needle.size() : -1;
        return r.startsWith(needle, cs) ? 0 : -1;
    }
    return (options & BackwardsSearch) ? r.lastIndexOf(needle, -1, cs) : r.indexOf(needle, 0, cs);
}

} // namespace

bool containsString(const QString &r, const QString &needle, unsigned options)
{
    return findWithOptions(r, needle, options) >= 0;
}

bool startWithString(const QString &r, const QString &needle, unsigned options)
{
    // Only a match at index 0 counts, so the backward flag is removed: searching "abab" backwards
    // for "ab" would give 2 and miss the match at the start.
    return findWithOptions(r, needle, options & ~unsigned(BackwardsSearch)) == 0;
}

std::optional<std::pair<qsizetype, qsizetype>> rangeOfString(const QString &r, const QString &needle, int occurrence)
{
    if (occurrence < 1 || needle.isEmpty())
        return std::nullopt;
    qsizetype from = 0;
    for (int n = 1;; ++n) {
        const qsizetype at = r.indexOf(needle, from);
        if (at < 0)
            return std::nullopt;
        if (n == occurrence)
            return std::make_pair(at, needle.size());
        // Goes on behind the match, so occurrences never overlap: the second "aa" in "aaaa" is at
        // 2, not at 1.
        from = at + needle.size();
    }
}

QString generateGUID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QByteArray sha1(const QString &text)
{
    return sha1(text.toUtf8());
}

QByteArray sha1(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha1);
}

std::optional<QByteArray> toDataByEncoding(const QString &text, const QString &encoding)
{
    const QString name = encoding.toUpper();
    // ASCII is checked by hand, because toLatin1 does not report characters it cannot hold. Up to
    // 0x7f the Latin-1 and ASCII bytes are the same.
    if (name == QLatin1String("US-ASCII") || name == QLatin1String("ASCII")) {
        for (QChar c : text) {
            if (c.unicode() > 0x7f)
                return std::nullopt;
        }
        return text.toLatin1();
    }
    std::optional<QStringConverter::Encoding> known = QStringConverter::encodingForName(encoding.toLatin1().constData());
    if (!known)
        return std::nullopt;
    // Characters beyond Latin-1, such as the euro sign 0x20AC, are refused before the encoder
    // runs.
    if (*known == QStringConverter::Latin1) {
        for (QChar c : text) {
            if (c.unicode() > 0xff)
                return std::nullopt;
        }
    }
    QStringEncoder encoder(*known);
    QByteArray bytes = encoder.encode(text);
    // Errors are known only once the text has been turned into bytes, so this test must follow the
    // encoding.
    if (encoder.hasError())
        return std::nullopt;
    return bytes;
}

quint32 typeOfPath(const QString &path)
{
    // Packs four letters with the first in the highest byte: "regu" becomes 0x72656775. The array
    // type takes exactly four letters and the terminator, so a code of another length does not
    // compile.
    auto code = [](const char (&c)[5]) {
        return quint32(uchar(c[0])) << 24 | quint32(uchar(c[1])) << 16 | quint32(uchar(c[2])) << 8 | quint32(uchar(c[3]));
    };
    struct stat st;
    // A path that cannot be examined, such as a missing one, gets the same code as an unknown
    // kind. A link whose target is gone still counts as a link.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return code("unkn");
    if (S_ISREG(st.st_mode))
        return code("regu");
    if (S_ISDIR(st.st_mode))
        return code("dire");
    if (S_ISLNK(st.st_mode))
        return code("link");
    if (S_ISFIFO(st.st_mode))
        return code("fifo");
    if (S_ISCHR(st.st_mode))
        return code("char");
    if (S_ISBLK(st.st_mode))
        return code("blck");
    if (S_ISSOCK(st.st_mode))
        return code("sock");
    return code("unkn");
}

QByteArray hexToBytes(const QString &hex)
{
    QByteArray bytes;
    bytes.reserve(hex.size() / 2);
    // The bound needs a full pair, so "4A5" gives the single byte 0x4A.
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2)
        bytes.append(char(hexValue(hex[i]) << 4 | hexValue(hex[i + 1])));
    return bytes;
}

QString stringToHex(const char *bytes, qsizetype length)
{
    // A negative length would make QByteArray measure the bytes up to a terminating zero, so it is
    // caught here together with null.
    if (!bytes || length <= 0)
        return QString();
    return QString::fromLatin1(QByteArray(bytes, length).toHex().toUpper());
}

QString dataToHex(const QByteArray &data)
{
    return QString::fromLatin1(data.toHex().toUpper());
}

bool bytesEqual(const std::optional<QByteArray> &a, const std::optional<QByteArray> &b)
{
    // An empty buffer is not an absent one; the two compare as unequal.
    if (!a || !b)
        return !a && !b;
    return *a == *b;
}

std::optional<QVariant> dataToDictionary(const QByteArray &data)
{
    return PropertyList::fromData(data);
}

std::optional<QByteArray> dictionaryToData(const std::optional<QVariantMap> &dictionary)
{
    if (!dictionary)
        return std::nullopt;
    const QByteArray xml = PropertyList::toData(*dictionary, PropertyList::Format::Xml);
    // Empty output is treated as a failed conversion, so a returned buffer always has content.
    if (xml.isEmpty())
        return std::nullopt;
    return xml;
}

QVariantMap mutableDeepCopy(const QVariantMap &dictionary)
{
    return dictionary;
}

// The link is a character format over the whole text. With an empty text the AttributedString
// constructor adds no range, so the URL is dropped.
AttributedString hyperlinkFromString(const QString &text, const QUrl &url)
{
    QTextCharFormat format;
    format.setForeground(QColor::fromRgbF(1, 0, 0, 1));
    format.setFontUnderline(true);
    format.setUnderlineStyle(QTextCharFormat::SingleUnderline);
    format.setAnchor(true);
    format.setAnchorHref(url.toString(QUrl::FullyEncoded));
    return AttributedString(text, format);
}

} // namespace ExtendTool
