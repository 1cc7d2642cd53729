#pragma once

#include <QList>
#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextLayout>

class QTextDocument;

// A text with character formats over ranges and one paragraph format: what labels and text
// views are filled with. Later formats over the same range merge into earlier ones.
class AttributedString
{
public:
    AttributedString() = default;
    explicit AttributedString(const QString &text, const QTextCharFormat &format = {});

    const QString &string() const { return m_text; }
    qsizetype length() const { return m_text.size(); }
    const QList<QTextLayout::FormatRange> &formats() const { return m_formats; }
    const QTextBlockFormat &paragraphFormat() const { return m_paragraph; }

    // The merged character format at a position.
    QTextCharFormat formatAt(qsizetype position) const;

    void addAttributes(qsizetype start, qsizetype length, const QTextCharFormat &format);
    void setParagraphFormat(const QTextBlockFormat &format) { m_paragraph = format; }
    void append(const AttributedString &other);

    // Replaces the document's content with this text.
    void fillDocument(QTextDocument &document) const;

private:
    QString m_text;
    QList<QTextLayout::FormatRange> m_formats;
    QTextBlockFormat m_paragraph;
};
