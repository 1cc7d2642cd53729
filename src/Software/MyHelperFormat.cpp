// The formatting family of MyHelper: sizes, dates, texts and system versions.
#include "MyHelper.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ExtendTool.h"
#include "SoftwareLogging.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLocale>
#include <QSysInfo>
#include <QTimeZone>

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <charconv>

namespace {

// printf's "%.<decimals>f" in the C locale, whatever locale the process runs under.
QString fixedText(double value, int decimals)
{
    // A double needs at most 309 digits before the point, so the handful of decimals asked for in
    // this file fits easily. If a caller asks for more than the buffer holds, to_chars reports an
    // error and the text becomes "0".
    char buffer[512];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return QStringLiteral("0");
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QDateTime base2001()
{
    return QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
}

// Midnight here is local time, while base2001 is midnight UTC. The two bases must not be swapped
// or mixed: a count taken from one gives a wrong moment when added to the other.
QDateTime base1904()
{
    return QDateTime(QDate(1904, 1, 1), QTime(0, 0), Qt::LocalTime);
}

icu::UnicodeString toIcu(const QString &text)
{
    // This constructor copies the characters, so the result stays valid after the QString is gone.
    return icu::UnicodeString(reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

} // namespace

QString MyHelper::getFileSizeString(qint64 bytes, int decimals)
{
    // Negative counts take this branch as well and come out as plain bytes, for example "-5 B".
    if (bytes < 1024)
        return fixedText(double(bytes), 0) + QStringLiteral(" B");   // spaced as every other unit
    const double n = double(bytes);
    // The comparisons are strict, so a value exactly on a boundary keeps the smaller unit:
    // 1073741824 bytes read "1024.00 MB", and one step of the same kind lower, 1048576 bytes read
    // "1024.00 KB".
    if (n / 1048576.0 > 1024.0)
        return Rounding(n / 1073741824.0, decimals, QStringLiteral("GB"));
    if (n / 1024.0 > 1024.0)
        return Rounding(n / 1048576.0, decimals, QStringLiteral("MB"));
    return Rounding(n / 1024.0, decimals, QStringLiteral("KB"));
}

QString MyHelper::Rounding(double value, int decimals, const QString &unit)
{
    // Just 1, 3 and 4 are taken as given; any other request, 0 included, is shown with 2 decimals.
    const int shown = (decimals == 1 || decimals == 3 || decimals == 4) ? decimals : 2;
    return fixedText(value, shown) + QLatin1Char(' ') + unit;
}

int MyHelper::getDeviceCapcityType(qint64 bytes)
{
    // The division drops the fraction before the nominal size is looked for: 14.9 GB counts as 14
    // and becomes 16, while 17 GB becomes 32.
    const qint64 g = bytes / 1073741824LL;
    if (g < 1)
        return 8;
    // Nominal sizes double from 8 GB; devices above 256 GB keep doubling (512, 1024, ...).
    qint64 capacity = 8;
    // The second condition stops the doubling at 2^30, which keeps the result inside an int
    // however large the byte count is.
    while (capacity < g && capacity < (qint64(1) << 30))
        capacity *= 2;
    return int(capacity);
}

qint64 MyHelper::saturatingAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    // An addition can overflow only when both operands have the same sign, so the sign of b alone
    // tells which limit was crossed.
    return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

qint64 MyHelper::saturatingSubtract(qint64 a, qint64 b)
{
    qint64 difference = 0;
    if (!__builtin_sub_overflow(a, b, &difference))
        return difference;
    // Here the test is reversed: taking away a negative b pushes the result up, so overflow then
    // means the maximum, and with a positive b the minimum.
    return b < 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

std::optional<qint64> MyHelper::wholeNumber(double value)
{
    // 2^63 is exactly representable; every double below it (and at or above -2^63) fits.
    constexpr double kLimit = 9223372036854775808.0;
    // Converting a double outside the target range is undefined behaviour, so the range is tested
    // before the cast. NaN would pass both comparisons and is caught by isfinite. The upper limit
    // is excluded because 2^63 itself does not fit.
    if (!std::isfinite(value) || value >= kLimit || value < -kLimit)
        return std::nullopt;
    // The cast cuts toward zero: 3.9 gives 3 and -3.9 gives -3.
    return qint64(value);
}

QDateTime MyHelper::getDateTimeFromTimeStamp2001(qint64 seconds)
{
    // A device's time far outside any calendar would overflow the date's milliseconds.
    constexpr qint64 kMaxSeconds = std::numeric_limits<qint64>::max() / 1000 - 1000LL * 365 * 86400;
    // The limit leaves about a thousand years of milliseconds free, which covers the distance
    // between 2001 and Qt's own 1970 epoch. The seconds are added in UTC and converted afterwards,
    // so daylight saving changes do not shift the sum.
    return base2001().addSecs(std::clamp(seconds, -kMaxSeconds, kMaxSeconds)).toLocalTime();
}

QString MyHelper::longToDateString(qint64 seconds, int mode)
{
    // The mode is an index into this table, so the order is part of the interface: dateToString
    // relies on entry 2. New formats belong at the end.
    static const char *const formats[] = {"yyyy/MM/dd", "yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss",
                                          "yyyy-MM-dd HH:mm", "MM-dd HH:mm", "dddd yy/MM/dd"};
    if (mode < 0 || mode >= int(std::size(formats)))
        return QString();
    // The C locale keeps the weekday name of mode 5 in English whatever the user's language is.
    return QLocale::c().toString(getDateTimeFromTimeStamp2001(seconds), QLatin1String(formats[mode]));
}

QString MyHelper::dateToString(qint64 seconds)
{
    return longToDateString(seconds, 2);
}

qint64 MyHelper::getTimeStampFromDate2001(const QDateTime &date)
{
    // An invalid date gives 0, the same number as the first moment of 2001 in UTC, so callers that
    // must tell them apart have to check the date first. Earlier dates give negative counts.
    if (!date.isValid())
        return 0;
    return base2001().secsTo(date);
}

quint64 MyHelper::getTimeStampFromDate(const QDateTime &date)
{
    if (!date.isValid())
        return 0;
    const qint64 seconds = base1904().secsTo(date);
    // The result is unsigned, so a date before 1904 is held at 0 instead of wrapping to a huge
    // number.
    return seconds < 0 ? 0 : quint64(seconds);
}

QDateTime MyHelper::getDateTimeFromTimeStamp(quint64 seconds)
{
    // The count is capped before the cast, because a larger unsigned value would turn negative and
    // move the date backwards.
    return base1904().addSecs(qint64(qMin<quint64>(seconds, quint64(std::numeric_limits<qint64>::max()))));
}

QString MyHelper::getTimeString(int milliseconds)
{
    // Anything under a second, negative values included, gives an empty text rather than "00:00".
    if (milliseconds < 1000)
        return QString();
    const int hours = milliseconds / 3600000;
    const int minutes = (milliseconds / 60000) % 60;
    const int seconds = (milliseconds / 1000) % 60;
    // Hours appear once there is at least one: 65000 gives "01:05" and 3725000 gives "01:02:05".
    // Fractions of a second are cut off, not rounded.
    if (milliseconds >= 3600000)
        return QString::asprintf("%02d:%02d:%02d", hours, minutes, seconds);
    return QString::asprintf("%02d:%02d", minutes, seconds);
}

QRectF MyHelper::calcuTextBounds(const QString &text, double fontSize)
{
    // Font metrics need the GUI application object, and a plain QCoreApplication is not enough.
    // The cast also yields null when no application exists at all.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        qCWarning(lcSoftware) << "text measuring needs a QGuiApplication";
        return QRectF();
    }
    QFont font;
    font.setFamilies({QStringLiteral("Helvetica Neue"), QStringLiteral("Helvetica"), QStringLiteral("sans-serif")});
    font.setStyleHint(QFont::SansSerif);
    // Qt refuses pixel sizes of zero or less, so small and negative sizes are raised to 1.
    font.setPixelSize(qMax(1, qRound(fontSize)));
    const QFontMetricsF metrics(font);
    const QRectF bounds = metrics.boundingRect(QRectF(), Qt::AlignCenter | Qt::TextSingleLine, text);
    // The rectangle is moved to the origin, since only its size matters here, and it is at least
    // one line high, so an empty text still has a height.
    return QRectF(0, 0, bounds.width(), qMax(bounds.height(), metrics.height()));
}

AttributedString MyHelper::setSingleTextAttributedString(const QString &text, const QFont &font, const QColor &color)
{
    QTextCharFormat format;
    format.setFont(font);
    format.setForeground(color);
    format.setBackground(QColor(Qt::transparent));
    return AttributedString(text, format);
}

QString MyHelper::flattenHTML(const QString &html, bool trimWhiteSpace)
{
    // Three sweeps work on this copy in turn: tags, then non-breaking spaces, then breaks. The
    // piece handed to the replacement function lacks its closing character, which comes back as
    // the suffix. "a<div>b" thus becomes "a" and "b" on two lines, while other tags, a div with
    // attributes among them, vanish without a line break.
    QString result = html;
    // Each piece is found in the text as given and then removed from the result everywhere.
    auto sweep = [](const QString &source, QString &target, QLatin1String open, QLatin1Char close,
                    auto replacement) {
        qsizetype pos = 0;
        while ((pos = source.indexOf(open, pos)) >= 0) {
            const qsizetype end = source.indexOf(close, pos);
            const QString piece = end < 0 ? source.mid(pos) : source.mid(pos, end - pos);
            const auto [suffix, with] = replacement(piece);
            // The replacement works on the whole target, so a tag that occurs twice is gone after
            // the first round and the second round finds nothing to change.
            target.replace(piece + suffix, with);
            // The search goes on from the closing character. An unclosed piece runs to the end of
            // the source, so the position is set there and the loop ends.
            pos = end < 0 ? source.size() : end;
        }
    };
    sweep(QString(html), result, QLatin1String("<"), QLatin1Char('>'), [](const QString &piece) {
        return std::make_pair(QStringLiteral(">"), piece == QLatin1String("<div") ? QStringLiteral("\n") : QString());
    });
    // The source is passed as a copy because the sweep edits the target while it still holds
    // positions in the source.
    sweep(QString(result), result, QLatin1String("&nbsp"), QLatin1Char(';'), [](const QString &) {
        return std::make_pair(QStringLiteral(";"), QStringLiteral(" "));
    });
    sweep(QString(result), result, QLatin1String("<br"), QLatin1Char('>'), [](const QString &) {
        return std::make_pair(QStringLiteral(">;"), QStringLiteral("\n"));
    });
    return trimWhiteSpace ? result.trimmed() : result;
}

// Gives capture group 1 of the first match, not the whole match. A bad pattern, no match, a
// pattern without groups and a group that took no part in the match all give nothing; only the bad
// pattern is logged.
std::optional<QString> MyHelper::getStringWithRegEx(const QString &text, const QString &pattern)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(toIcu(pattern), 0, status));
    if (U_FAILURE(status) || !compiled) {
        qCWarning(lcSoftware) << "bad regular expression" << pattern << u_errorName(status);
        return std::nullopt;
    }
    // The matcher refers to this string instead of copying it, so it has to be a named variable
    // that lives as long as the matcher does.
    const icu::UnicodeString subject = toIcu(text);
    std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(subject, status));
    if (U_FAILURE(status) || !matcher || !matcher->find(status) || U_FAILURE(status))
        return std::nullopt;
    // ICU reports a start of -1 for a group that did not take part in the match, which is
    // different from a group that matched an empty text.
    if (matcher->groupCount() < 1 || matcher->start(1, status) < 0 || U_FAILURE(status))
        return std::nullopt;
    const icu::UnicodeString group = matcher->group(1, status);
    if (U_FAILURE(status))
        return std::nullopt;
    return fromIcu(group);
}

std::optional<QString> MyHelper::osVersion()
{
    // The version text the pattern expects ("Version 10.9.5 (Build 13F34)") does not exist here.
    return std::nullopt;
}

std::optional<QString> MyHelper::osVersion(const QString &systemVersionText)
{
    // Group 1 is the outer pair of parentheses, so "Version 10.9.5 (Build 13F34)" gives "10.9.5".
    // The group may match nothing, in which case the answer is an empty text and not a missing
    // one.
    return getStringWithRegEx(systemVersionText, QStringLiteral("[V|v]ersion ((\\d+|\\.)*)"));
}

QString MyHelper::osKernelVersion()
{
    return QSysInfo::kernelVersion();
}

int MyHelper::judgeVersion(const QString &version)
{
    using ExtendTool::isVersionAscending;
    using ExtendTool::isVersionMajorEqual;
    if (isVersionMajorEqual(version, QStringLiteral("8.0")))
        return 8;
    // Candidates are tried from the highest down, and each must pass two comparisons: for 7 these
    // are against "7.0" and "8.0". A version that none of them accepts gives 1.
    for (int major : {7, 6, 5}) {
        if (isVersionMajorEqual(version, QString::number(major) + QStringLiteral(".0"))
            && isVersionAscending(version, QString::number(major + 1) + QStringLiteral(".0")))
            return major;
    }
    return 1;
}
