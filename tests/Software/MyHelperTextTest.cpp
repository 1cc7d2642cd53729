/*
 * Covers text measuring and styled text. Bounds are compared with each other rather than with
 * fixed numbers, since glyph sizes depend on the installed fonts. The styled text is built up step
 * by step on one AttributedString, so later checks rely on the ranges and appended text of earlier
 * steps, and it ends up in a QTextDocument.
 */
#include "AttributedString.h"
#include "ExtendTool.h"
#include "MyHelper.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

TEST(MyHelperText, TextBoundsGrowWithTextAndSize)
{
    const QRectF empty = MyHelper::calcuTextBounds("", 14);
    const QRectF small = MyHelper::calcuTextBounds("Export", 12);
    const QRectF large = MyHelper::calcuTextBounds("Export", 24);
    const QRectF longer = MyHelper::calcuTextBounds("Export to PC", 12);
    EXPECT_EQ(small.topLeft(), QPointF(0, 0));
    EXPECT_GT(small.width(), 0);
    EXPECT_GT(small.height(), 0);
    EXPECT_GT(large.width(), small.width());
    EXPECT_GT(large.height(), small.height());
    EXPECT_GT(longer.width(), small.width());
    // Height follows the font size, not the length of the text.
    EXPECT_DOUBLE_EQ(longer.height(), small.height());
    EXPECT_EQ(empty.width(), 0);
    // One line only, whatever the text holds.
    EXPECT_DOUBLE_EQ(MyHelper::calcuTextBounds("a\nb", 12).height(), small.height());
}

TEST(MyHelperText, StyledTextCarriesFontColourAndClearBackground)
{
    QFont font("Helvetica Neue");
    font.setPixelSize(14);
    AttributedString text = MyHelper::setSingleTextAttributedString("Hello", font, QColor(115, 115, 115));
    EXPECT_EQ(text.string(), "Hello");
    const QTextCharFormat format = text.formatAt(2);
    // Only the size is checked, as the font family may be missing and substituted.
    EXPECT_EQ(format.font().pixelSize(), 14);
    EXPECT_EQ(format.foreground().color(), QColor(115, 115, 115));
    EXPECT_EQ(format.background().color().alpha(), 0);

    // Callers add attributes over a range and append more text.
    QTextCharFormat link;
    // Sets nothing but the link, so the grey seen later at index 1 proves that attributes are
    // merged, not replaced.
    link.setAnchor(true);
    link.setAnchorHref("https://example.org");
    text.addAttributes(1, 2, link);
    text.append(ExtendTool::hyperlinkFromString(" there", QUrl("https://example.org/x")));
    EXPECT_EQ(text.string(), "Hello there");
    EXPECT_TRUE(text.formatAt(1).isAnchor());
    EXPECT_EQ(text.formatAt(1).foreground().color(), QColor(115, 115, 115));
    EXPECT_FALSE(text.formatAt(3).isAnchor());
    // "Hello" fills indexes 0 to 4 and the appended text 5 to 10, so 7 lies inside the hyperlink.
    const QTextCharFormat appended = text.formatAt(7);
    EXPECT_EQ(appended.foreground().color(), QColor(255, 0, 0));
    EXPECT_TRUE(appended.fontUnderline());
    EXPECT_EQ(appended.anchorHref(), "https://example.org/x");
    text.addAttributes(9, 100, QTextCharFormat());  // clipped to the text, no failure

    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignCenter);
    text.setParagraphFormat(centred);
    QTextDocument document;
    text.fillDocument(document);
    EXPECT_EQ(document.toPlainText(), "Hello there");
    EXPECT_EQ(document.firstBlock().blockFormat().alignment(), Qt::AlignCenter);
    // The link must survive the move into the document, which the plain text cannot show.
    EXPECT_TRUE(document.toHtml().contains("https://example.org/x"));
}

} // namespace
