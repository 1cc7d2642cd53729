/*
 * Checks where the cells put picture and title, and what they paint. The geometry tests compare
 * rectangles computed from given bounds. The painting tests call paint() directly on a QImage with
 * a hand-made style option, so no view is involved, and then read single pixels or the range of
 * grey values. An image size left unset is fixed by the first rectangle that is computed, so the
 * order of calls on one cell matters.
 */
#include "ControlTestSupport.h"
#include "GRVCenterTextFieldCell.h"
#include "GRVImageTextFieldCell.h"
#include "GRVMainImageTextFieldCell.h"

#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>

namespace {

TEST(ImageCellGeometry, UnsetImageSizeBecomesHeightLessFourAndSticks)
{
    GRVImageTextFieldCell cell;
    EXPECT_TRUE(cell.imageRectForBounds(QRectF(0, 0, 200, 40)).isEmpty()) << "no image, no rectangle";
    cell.setImage(solidPixmap({10, 10}, Qt::red));
    // The size comes from the row, not from the 10 pixel picture: 40 - 4 = 36, placed at y (40 -
    // 36) / 2 = 2 and 3 pixels in by default.
    EXPECT_EQ(cell.imageRectForBounds(QRectF(0, 0, 200, 40)), QRectF(3, 2, 36, 36));
    // The size of 36 is kept although this row is 80 high, which puts the picture at 100 + (80 -
    // 36) / 2 = 122.
    EXPECT_EQ(cell.imageRectForBounds(QRectF(0, 100, 200, 80)), QRectF(3, 122, 36, 36));
    EXPECT_EQ(cell.imageSize(), QSizeF(36, 36));
}

TEST(ImageCellGeometry, SetSizeAndMarginPlaceImageAndText)
{
    GRVImageTextFieldCell cell;
    cell.setImage(solidPixmap({140, 140}, Qt::red));
    cell.setImageSize(QSizeF(62, 62));
    cell.setMarginX(10);
    const QRectF image = cell.imageRectForBounds(QRectF(0, 0, 300, 80));
    EXPECT_EQ(image, QRectF(10, 9, 62, 62));
    // The text starts one margin after the picture, 10 + 62 + 10 = 82, and takes the remaining 300
    // - 82 = 218 pixels at full height.
    EXPECT_EQ(GRVImageTextFieldCell::textFrame(QRect(0, 0, 300, 80), image, 10), QRect(82, 0, 218, 80));
    // Centred variant: the column's own position counts, not the table's left edge.
    EXPECT_EQ(GRVMainImageTextFieldCell::centredImageRect(QRectF(100, 0, 200, 80), QSizeF(62, 62), 10),
              QRectF(169, 9, 62, 62));
}

TEST(ImageCellGeometry, TitleIsCentredVerticallyOrPlacedUnderTheIcon)
{
    struct Case
    {
        const char *name;
        QRectF bounds;
        QSizeF title;
        bool isMain;
        QRectF expected;
    };
    // The plain layout centres in height only: (40 - 16) / 2 = 12, with the full width kept. The
    // main layout starts at half the height, 40, and centres in width: 109 + (100 - 50) / 2 = 134.
    // A title of 16 does not fit into 12, so the bounds come back unchanged.
    const Case cases[] = {
        {"centred vertically", QRectF(9, 0, 100, 40), QSizeF(50, 16), false, QRectF(9, 12, 100, 16)},
        {"main layout", QRectF(109, 0, 100, 80), QSizeF(50, 16), true, QRectF(134, 40, 50, 16)},
        {"too tall keeps the bounds", QRectF(9, 0, 100, 12), QSizeF(50, 16), false, QRectF(9, 0, 100, 12)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GRVCenterTextFieldCell::titleRect(c.bounds, c.title, c.isMain), c.expected);
    }
}

class ImageCells : public ControlTest
{
};

TEST_F(ImageCells, RowPictureWinsOverThePlaceholderAndWithoutEitherTextTakesTheWholeCell)
{
    QStandardItemModel model(3, 1);
    model.setItem(0, 0, new QStandardItem(QStringLiteral("a")));
    auto *withPicture = new QStandardItem(QStringLiteral("b"));
    withPicture->setData(solidPixmap({20, 20}, Qt::blue), Qt::DecorationRole);
    model.setItem(1, 0, withPicture);

    GRVImageTextFieldCell cell;
    cell.setImageSize(QSizeF(20, 20));
    cell.setMarginX(0);
    // With margin 0 and a size of 20, the picture fills the left 20 pixels of the image, so the
    // probe at (10, 10) falls inside it.
    const auto render = [&](int row) {
        QImage image(100, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = image.rect();
        cell.paint(&painter, option, model.index(row, 0));
        return image;
    };
    EXPECT_EQ(render(0).pixelColor(10, 10), QColor(Qt::white)) << "no picture at all";
    cell.setImage(solidPixmap({20, 20}, Qt::red));
    // Row 0 has no picture of its own and falls back to the cell's image; row 1 brings one as its
    // decoration and must show that instead.
    EXPECT_EQ(render(0).pixelColor(10, 10), QColor(Qt::red));
    EXPECT_EQ(render(1).pixelColor(10, 10), QColor(Qt::blue));
}

TEST_F(ImageCells, SelectedRowsDrawWhiteText)
{
    TextMeasurer::setCurrent(nullptr);
    QStandardItemModel model(1, 1);
    model.setItem(0, 0, new QStandardItem(QStringLiteral("MMMMMM")));
    GRVCenterTextFieldCell cell;
    for (const bool selected : {false, true}) {
        SCOPED_TRACE(selected);
        QImage image(120, 30, QImage::Format_RGB32);
        // The grey ground lies well between the limits of 20 and 240 used below, so only pixels of
        // the text can meet either of them.
        image.fill(Qt::gray);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = image.rect();
        option.palette.setColor(QPalette::HighlightedText, Qt::white);
        if (selected)
            option.state |= QStyle::State_Selected;
        cell.paint(&painter, option, model.index(0, 0));
        // Painting has to be finished before the pixels are read.
        painter.end();
        int darkest = 255, lightest = 0;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y) {
                darkest = std::min(darkest, qGray(image.pixel(x, y)));
                lightest = std::max(lightest, qGray(image.pixel(x, y)));
            }
        if (selected)
            EXPECT_GT(lightest, 240);
        else
            EXPECT_LT(darkest, 20);
    }
}

} // namespace
