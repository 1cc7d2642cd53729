/*
 * Keeps a text with a list of format ranges that may overlap, and resolves the overlaps only when
 * a format is needed. formatAt merges the ranges in list order, so a property set by a later range
 * wins, and fillDocument relies on it to write a document piece by piece.
 */
#include "AttributedString.h"

#include <QTextCursor>
#include <QTextDocument>

AttributedString::AttributedString(const QString &text, const QTextCharFormat &format)
    : m_text(text)
{
    if (!text.isEmpty())
        m_formats.append({0, int(text.size()), format});
}

QTextCharFormat AttributedString::formatAt(qsizetype position) const
{
    QTextCharFormat merged;
    for (const QTextLayout::FormatRange &range : m_formats) {
        if (position >= range.start && position < range.start + range.length)
            merged.merge(range.format);
    }
    return merged;
}

void AttributedString::addAttributes(qsizetype start, qsizetype length, const QTextCharFormat &format)
{
    // Clamped to the text: with 5 characters, start 3 and length 10 become 3 and 2.
    start = qBound(qsizetype(0), start, m_text.size());
    length = qBound(qsizetype(0), length, m_text.size() - start);
    if (length > 0)
        m_formats.append({int(start), int(length), format});
}

void AttributedString::append(const AttributedString &other)
{
    // Taken before the text grows: after "abc", a range at 0 moves to 3.
    const int offset = int(m_text.size());
    m_text += other.m_text;
    for (QTextLayout::FormatRange range : other.m_formats) {
        range.start += offset;
        m_formats.append(range);
    }
}

void AttributedString::fillDocument(QTextDocument &document) const
{
    document.clear();
    QTextCursor cursor(&document);
    cursor.setBlockFormat(m_paragraph);
    // Cut the text at every format boundary and insert each piece with its merged format.
    QList<qsizetype> cuts = {0, m_text.size()};
    for (const QTextLayout::FormatRange &range : m_formats) {
        cuts.append(range.start);
        cuts.append(range.start + range.length);
    }
    std::sort(cuts.begin(), cuts.end());
    // Neighbouring cuts now bound pieces of one format: 5 characters with a range at 1 of length 2
    // give the cuts 0, 1, 3, 5.
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    for (qsizetype i = 0; i + 1 < cuts.size(); ++i) {
        const qsizetype from = cuts[i];
        const qsizetype to = cuts[i + 1];
        if (to > from)
            cursor.insertText(m_text.mid(from, to - from), formatAt(from));
    }
}
