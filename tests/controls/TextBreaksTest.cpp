#include "TextBreaks.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

// Where the lines of a message laid out as a word-wrapping label lays it out begin, counted in
// the text as the user reads it (without the invisible break marks).
QList<qsizetype> lineStarts(const QString &marked, const QFont &font, qreal width)
{
    QTextDocument document;
    document.setDefaultFont(font);
    document.setDocumentMargin(0);
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(option);
    document.setPlainText(marked);
    document.setTextWidth(width);
    (void)document.size();   // lays the text out
    QList<qsizetype> starts;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextLayout *layout = block.layout();
        for (int i = 1; i < layout->lineCount(); ++i) {
            const QString before = block.text().left(layout->lineAt(i).textStart());
            starts << block.position() + TextBreaks::withoutBreaks(before).size();
        }
    }
    return starts;
}

qreal widestName(const QString &path, const QFont &font)
{
    qreal widest = 0;
    for (const QString &name : path.split(QLatin1Char('/')))
        widest = std::max(widest, QFontMetricsF(font).horizontalAdvance(name));
    return widest;
}

} // namespace

// A folder path in a message wraps only after a separator: no line of the message ends inside
// one of the path's names, whatever the names hold (hyphens, spaces, dates, other scripts).
TEST(TextBreaks, APathWrapsOnlyAfterItsSeparators)
{
    struct Case
    {
        const char *name;
        QString text;
        QString path;
        bool pathKnown;   // the path is handed in (it may hold spaces)
    };
    const QString exportFolder = QStringLiteral("/home/someone/Pictures/CorvoPhoto-Export-2026-12-18");
    const QString spaced = QStringLiteral("/home/someone/My Pictures/Holiday by the sea 2026/CorvoPhoto-Export-2026-12-18-1");
    const QString other = QStringLiteral("/home/someone/写真フォルダ/書き出したもの/名前-2026");
    const Case cases[] = {
        {"the export's own folder", QStringLiteral("The device was disconnected after 3 of 9 items had been copied. They "
                                                    "are in %1. Start the export again for the rest.")
                                         .arg(exportFolder),
         exportFolder, false},
        {"names with spaces", QStringLiteral("They are in %1. Show in folder").arg(spaced), spaced, true},
        {"names in another script", QStringLiteral("A copy of them is in %1.").arg(other), other, false},
    };
    QLabel label;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString marked = c.pathKnown ? TextBreaks::atPathSeparators(TextBreaks::keepingPath(c.text, c.path))
                                           : TextBreaks::atPathSeparators(c.text);
        ASSERT_EQ(TextBreaks::withoutBreaks(marked), c.text) << "the marks are all it adds";
        const qsizetype pathStart = c.text.indexOf(c.path);
        ASSERT_GE(pathStart, 0);
        // From the narrowest width that holds each name on a line of its own, wider and wider.
        const qreal narrowest = widestName(c.path, label.font()) + 12;
        for (qreal width = narrowest; width < narrowest * 3; width += 7) {
            int insidePath = 0;
            for (const qsizetype start : lineStarts(marked, label.font(), width)) {
                if (start <= pathStart || start >= pathStart + c.path.size())
                    continue;
                ++insidePath;
                EXPECT_EQ(c.text.at(start - 1), QLatin1Char('/'))
                    << "at width " << width << " a line ends inside a name: ..."
                    << c.text.mid(start - 12, 12).toStdString() << "|" << c.text.mid(start, 12).toStdString() << "...";
            }
            if (width == narrowest) {
                EXPECT_GT(insidePath, 0) << "the narrowest lines part the path";
            }
        }
    }
}
