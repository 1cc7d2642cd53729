/*
 * Paints a row in layers: the hover ground, the category picture, the album name and then the
 * count. The picture's base name doubles as the category key, so together with the count and the
 * hover flag it decides both the picture and the text colour. Setters store the state and request
 * a repaint; paintEvent() works everything out from that state.
 */
#include "GRVListButton.h"

#include "GRVListButtonCell.h"
#include "ImageStore.h"
#include "TextMeasurer.h"
#include "Theme.h"

#include <QPainter>

namespace {

// Only these two categories have an empty look. "menu-albums" with a count of 0 keeps its normal
// picture and colour.
bool isEmptyKind(const QString &category, int count)
{
    return count == 0
           && (category == QLatin1String("menu-camera-roll") || category == QLatin1String("menu-photo-stream"));
}

} // namespace

QColor GRVListButton::titleColour(bool hover, const QString &category, int count)
{
    // Hover is tested before the count, so a hovered photo stream with 0 photos is still drawn in
    // (107, 177, 27), not in grey.
    if (hover) {
        if (category == QLatin1String("menu-photo-library"))
            return Theme::rgb(201, 133, 56);
        if (category == QLatin1String("menu-photo-stream"))
            return Theme::rgb(107, 177, 27);
        if (category == QLatin1String("menu-camera-roll"))
            return Theme::rgb(83, 121, 189);
        if (category == QLatin1String("menu-albums"))
            return Theme::rgb(211, 140, 19);
        // An invalid colour tells paintEvent() to use the palette's window text colour.
        return {};
    }
    return isEmptyKind(category, count) ? Theme::rgb(186, 186, 186) : Theme::rgb(112, 115, 116);
}

GRVListButton::GRVListButton(QWidget *parent)
    : DrawnButton(FirePolicy::OnPress, parent)
{
}

GRVListButton::GRVListButton(const QRect &frame, const QString &imageName, const QString &albumName, int count,
                             QWidget *parent)
    : GRVListButton(parent)
{
    setGeometry(frame);
    setImageAndAlbumName(imageName, albumName, count);
}

void GRVListButton::setImageAndAlbumName(const QString &imageName, const QString &albumName, int count)
{
    // Name and count are stored before the pictures are loaded, because the load ends with the
    // repaint request that covers all three values.
    m_albumName = albumName;
    m_photoCounts = count;
    setImageWithPrefixImageName(imageName);
}

void GRVListButton::setImageWithPrefixImageName(const QString &imageName)
{
    m_imageName = imageName;
    const ImageStore &images = ImageStore::shared();
    // All three variants are fetched here, so a later change of hover or count needs no new lookup
    // of the row's picture.
    m_hover = images.named(ImageStore::hoverName(imageName));
    m_normal = images.named(imageName);
    m_empty = images.named(imageName + QLatin1String("-no"));
    update();
}

void GRVListButton::setIsHover(bool hover)
{
    if (hover == m_isHover)
        return;
    m_isHover = hover;
    update();
}

QPixmap GRVListButton::currentImage() const
{
    if (m_isHover)
        return m_hover;
    return isEmptyKind(m_imageName, m_photoCounts) ? m_empty : m_normal;
}

void GRVListButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const ImageStore &images = ImageStore::shared();
    if (m_isHover) {
        // The order matters: "menu_sg" is painted over "menu_bg", both stretched to the whole row.
        for (const char *ground : {"menu_bg", "menu_sg"}) {
            const QPixmap pixmap = images.named(QLatin1String(ground));
            if (!pixmap.isNull())
                painter.drawPixmap(rect(), pixmap);
        }
    }
    const QRectF frame = rect();
    // For a row 180 wide the picture's corner is at (41, 180 / 3 - 8), that is (41, 52).
    drawImage(painter, GRVListButtonCell::imageOrigin(frame), currentImage());
    if (m_albumName.isEmpty())
        return;
    QColor colour = titleColour(m_isHover, m_imageName, m_photoCounts);
    if (!colour.isValid())
        colour = palette().color(QPalette::WindowText);
    QFont titleFont(QStringLiteral("Lucida Grande"));
    titleFont.setPixelSize(12);
    drawTitle(painter, m_albumName, GRVListButtonCell::titleRect(frame), titleFont, colour);

    const QString count = QStringLiteral("(%1)").arg(m_photoCounts);
    const QFont countFont = Theme::systemFont(12);
    const QSizeF size = TextMeasurer::current().measure(count, countFont);
    // The count is centred in kCountFrame by its measured size. Text of 30 x 14 lands at x = (92 -
    // 30) / 2 + 22 = 53 and y = (172 - 14) / 2 = 79.
    const QRectF where((kCountFrame.width() - size.width()) / 2 + kCountFrame.x(),
                       (kCountFrame.height() - size.height()) / 2, size.width(), size.height());
    drawTitle(painter, count, where, countFont, colour);
}

void GRVListButton::mousePressed(QMouseEvent *, int)
{
    sendAction();
}
