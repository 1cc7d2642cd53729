// The thumbnail the simulated device keeps of each synced picture, made in a process of its
// own: under Qt's default allocation limit for a decode, whatever the host's program sets in
// its own process.
#include "AtcSyncLibrary.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

namespace {

struct Picture {
    const char *name;
    std::function<QByteArray()> make;
    QColor left, right, corner;   // the picture's left and right halves, and its corner
};

void PrintTo(const Picture &p, std::ostream *os) { *os << p.name; }

QByteArray encoded(const QImage &image, const char *format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, format, quality) ? bytes : QByteArray();
}

// A camera's 50-megapixel baseline JPEG: left half red, right half blue.
QByteArray cameraPhoto()
{
    QImage image(8660, 5774, QImage::Format_RGB888);
    image.fill(Qt::blue);
    QPainter(&image).fillRect(0, 0, image.width() / 2, image.height(), Qt::red);
    return encoded(image, "JPEG", 40);
}

// A red and a blue square on a see-through field.
QByteArray seeThroughPng()
{
    QImage image(120, 80, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(10, 10, 40, 60, Qt::red);
    painter.fillRect(70, 10, 40, 60, Qt::blue);
    painter.end();
    return encoded(image, "PNG");
}

bool near(QColor seen, QColor wanted)
{
    return std::abs(seen.red() - wanted.red()) < 60 && std::abs(seen.green() - wanted.green()) < 60
        && std::abs(seen.blue() - wanted.blue()) < 60;
}

class AtcThumbnail : public ::testing::TestWithParam<Picture>
{
protected:
    void SetUp() override
    {
        saved = QImageReader::allocationLimit();
        QImageReader::setAllocationLimit(kQtDefaultMB);
    }
    void TearDown() override { QImageReader::setAllocationLimit(saved); }

    static constexpr int kQtDefaultMB = 128;
    int saved = 0;
};

TEST_P(AtcThumbnail, EverySyncedPictureGetsItsThumbnailInItsColoursOnWhite)
{
    const Picture &p = GetParam();
    const QByteArray bytes = p.make();
    ASSERT_FALSE(bytes.isEmpty());
    QString why;
    const QImage thumb = AtcSyncLibrary::thumbnailOf(bytes, &why);
    ASSERT_FALSE(thumb.isNull()) << why.toStdString();
    EXPECT_EQ(std::max(thumb.width(), thumb.height()), 256);
    // As it goes into the JPEG the device keeps.
    const QImage kept = QImage::fromData(encoded(thumb, "JPEG"));
    ASSERT_FALSE(kept.isNull());
    const int y = kept.height() / 2;
    EXPECT_TRUE(near(kept.pixelColor(kept.width() / 4, y), p.left)) << kept.pixelColor(kept.width() / 4, y).name().toStdString();
    EXPECT_TRUE(near(kept.pixelColor(kept.width() * 3 / 4, y), p.right))
        << kept.pixelColor(kept.width() * 3 / 4, y).name().toStdString();
    EXPECT_TRUE(near(kept.pixelColor(0, 0), p.corner)) << kept.pixelColor(0, 0).name().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Pictures, AtcThumbnail,
                         ::testing::Values(Picture{"Camera50MP", cameraPhoto, Qt::red, Qt::blue, Qt::red},
                                           Picture{"SeeThroughPng", seeThroughPng, Qt::red, Qt::blue, Qt::white}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(AtcThumbnailWords, APictureThatDoesNotDecodeGetsNoThumbnailAndSaysWhy)
{
    QString why;
    EXPECT_TRUE(AtcSyncLibrary::thumbnailOf(QByteArray("\xFF\xD8\xFF\xE0 not really a picture"), &why).isNull());
    EXPECT_FALSE(why.isEmpty());
}

} // namespace
