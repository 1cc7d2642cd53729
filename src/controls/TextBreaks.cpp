#include "TextBreaks.h"

namespace TextBreaks {

namespace {

// Whether a path's name can end with c (so a separator after it parts two folders).
bool endsAName(QChar c)
{
    return c.isLetterOrNumber() || QStringView(u"-_.~)]").contains(c);
}

} // namespace

QString atPathSeparators(const QString &text)
{
    constexpr QChar kBreak(0x200B);
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        out += text[i];
        // Inside a path: a separator after a name, before the next one.
        const bool separator = text[i] == QLatin1Char('/') || text[i] == QLatin1Char('\\');
        if (separator && i > 0 && i + 1 < text.size() && endsAName(text[i - 1]) && !text[i + 1].isSpace()
            && text[i + 1] != kBreak)
            out += kBreak;
    }
    return out;
}

} // namespace TextBreaks
