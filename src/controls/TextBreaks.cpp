#include "TextBreaks.h"

#include <QTextBoundaryFinder>

namespace TextBreaks {

namespace {

constexpr QChar kBreak(0x200B);   // zero-width space: a line may end here
constexpr QChar kJoin(0x2060);    // word joiner: no line ends here
constexpr QChar kSpace(0x00A0);   // a space no line ends after

bool isMark(QChar c)
{
    return c == kBreak || c == kJoin;
}

bool isSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

// Whether a path's name can end with c (so a separator after it parts two folders).
bool endsAName(QChar c)
{
    return c.isLetterOrNumber() || QStringView(u"-_.~)]").contains(c);
}

// One name of a path, whole: its spaces do not part lines, and a joiner sits at each other place
// where the line breaker could end a line inside it (after a hyphen, between the characters of
// many scripts).
QString wholeName(QString name)
{
    // Lines end after any space, whatever follows it.
    name.replace(QLatin1Char(' '), kSpace);
    QString out;
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, name);
    qsizetype from = 0;
    for (qsizetype at = lines.toNextBoundary(); at > 0 && at < name.size(); at = lines.toNextBoundary()) {
        out += QStringView(name).mid(from, at - from);
        if (!isMark(name[at - 1]) && !isMark(name[at]))
            out += kJoin;
        from = at;
    }
    out += QStringView(name).mid(from);
    return out;
}

// A path whose names are each kept whole, with a break after each separator between two names.
QString wholeNames(QStringView path)
{
    QString out;
    qsizetype from = 0;
    for (qsizetype i = 0; i <= path.size(); ++i) {
        if (i < path.size() && !isSeparator(path[i]))
            continue;
        out += wholeName(path.mid(from, i - from).toString());
        if (i == path.size())
            break;
        out += path[i];
        if (i > 0 && i + 1 < path.size() && endsAName(path[i - 1]) && !path[i + 1].isSpace() && !isMark(path[i + 1]))
            out += kBreak;
        from = i + 1;
    }
    return out;
}

// Whether a word (text without spaces) is a path: a separator in it parts two names.
bool isPath(QStringView word)
{
    for (qsizetype i = 1; i + 1 < word.size(); ++i) {
        if (isSeparator(word[i]) && endsAName(word[i - 1]))
            return true;
    }
    return false;
}

} // namespace

QString atPathSeparators(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    qsizetype from = 0;
    while (from < text.size()) {
        // Spaces as they are; each word between them as it is, or as a path when it is one.
        qsizetype end = from;
        const bool space = text[from].isSpace();
        while (end < text.size() && text[end].isSpace() == space)
            ++end;
        const QStringView part = QStringView(text).mid(from, end - from);
        if (!space && isPath(part))
            out += wholeNames(part);
        else
            out += part;
        from = end;
    }
    return out;
}

QString keepingPath(const QString &text, const QString &path)
{
    if (path.isEmpty())
        return text;
    const QString whole = wholeNames(path);
    QString out;
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(path); at >= 0; at = text.indexOf(path, from)) {
        out += QStringView(text).mid(from, at - from);
        out += whole;
        from = at + path.size();
    }
    out += QStringView(text).mid(from);
    return out;
}

QString withoutBreaks(QString text)
{
    return text.remove(kBreak).remove(kJoin).replace(kSpace, QLatin1Char(' '));
}

} // namespace TextBreaks
