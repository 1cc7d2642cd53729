/*
 * Loads the icons and title of a category button and paints both itself. setImageAndAlbumName
 * stores the name and count, then showState turns them and the hover flag into the icon and colour
 * that paintEvent draws. Qt's enter and leave events go through enteredBtn and exitBtn, the same
 * calls an owner can make. The name is also the key for the colour and the in-use test, so it must
 * match the localized strings exactly.
 */
#include "GRVAlbumNameButton.h"

#include <ImageStore.h>
#include <StringTable.h>

#include <QFontMetrics>
#include <QPainter>

namespace {

QString localized(const char *key)
{
    return StringTable::localizedString(QString::fromLatin1(key));
}

} // namespace

GRVAlbumNameButton::GRVAlbumNameButton(QWidget *parent)
    : QPushButton(parent)
{
    setFlat(true);
    setCursor(Qt::ArrowCursor);
}

bool GRVAlbumNameButton::isInUse(int counts, const QString &title)
{
    if (counts > 0)
        return true;
    return counts == 0 && (title == localized("Show_PhotoLibrary_Btn") || title == localized("Show_MyAlbums_Btn"));
}

std::optional<QColor> GRVAlbumNameButton::titleColour(bool hovered, const QString &title, bool inUse)
{
    if (!hovered)
        return inUse ? QColor(80, 80, 80) : QColor(173, 173, 173);
    if (title == localized("Show_PhotoLibrary_Btn"))
        return QColor(201, 133, 56);
    // Compared as plain English text, unlike the other names, which go through the string table.
    if (title == QLatin1String("Photo Stream"))
        return QColor(107, 177, 27);
    if (title == localized("Show_CameraRoll_Btn"))
        return QColor(83, 121, 189);
    if (title == localized("Show_MyAlbums_Btn"))
        return QColor(211, 140, 19);
    return std::nullopt;
}

GRVAlbumNameButton::IconNames GRVAlbumNameButton::iconNames(const QString &prefix)
{
    return {prefix + QStringLiteral("hover.png"), prefix + QStringLiteral("ico.png"), prefix + QStringLiteral("default.png")};
}

void GRVAlbumNameButton::setImageWithPrefixImageName(const QString &prefix)
{
    const IconNames names = iconNames(prefix);
    ImageStore &images = ImageStore::shared();
    m_mouseEnteredImage = images.named(names.entered);
    m_mouseExitImage = images.named(names.exit);
    m_mouseDownImage = images.named(names.down);
}

void GRVAlbumNameButton::setImageAndAlbumName(const QString &prefix, const QString &albumName, int counts)
{
    // Count, name and icons must be in place before showState, which reads all three.
    m_counts = counts;
    m_imageName = albumName;
    setImageWithPrefixImageName(prefix);
    setText(albumName);
    showState(false);
    adjustSize();
}

void GRVAlbumNameButton::showState(bool hovered)
{
    m_lit = hovered;
    m_titleColour = m_imageName.isEmpty() ? std::nullopt : titleColour(hovered, m_imageName, inUse());
    setIcon(hovered ? m_mouseEnteredImage : inUse() ? m_mouseExitImage : m_mouseDownImage);
    update();
}

void GRVAlbumNameButton::enteredBtn()
{
    // An unused button stays at rest; exitBtn needs no such test, as it only restores that state.
    if (inUse())
        showState(true);
}

void GRVAlbumNameButton::exitBtn()
{
    showState(false);
}

void GRVAlbumNameButton::enterEvent(QEnterEvent *event)
{
    enteredBtn();
    QPushButton::enterEvent(event);
}

void GRVAlbumNameButton::leaveEvent(QEvent *event)
{
    exitBtn();
    QPushButton::leaveEvent(event);
}

QFont GRVAlbumNameButton::titleFont() const
{
    QFont font = this->font();
    font.setPointSize(13);
    return font;
}

QSize GRVAlbumNameButton::sizeHint() const
{
    // The icon, a gap and the title as paintEvent draws them.
    const QFontMetrics metrics(titleFont());
    // A 16 wide icon and a 60 wide title give 16 + 8 + 60 + 2 = 86. The font must be the one
    // paintEvent uses, or the title could be cut off.
    return {iconSize().width() + 8 + metrics.horizontalAdvance(m_imageName) + 2, qMax(30, metrics.height() + 12)};
}

void GRVAlbumNameButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPixmap pixmap = icon().pixmap(iconSize());
    if (!pixmap.isNull())
        painter.drawPixmap(0, 9, pixmap);
    if (m_imageName.isEmpty())
        return;
    painter.setFont(titleFont());
    // Without a colour, as when an unknown name is hovered, the palette's button text colour is
    // used.
    painter.setPen(m_titleColour.value_or(palette().color(QPalette::ButtonText)));
    painter.drawText(rect().adjusted(iconSize().width() + 8, 6, 0, 0), Qt::AlignLeft | Qt::AlignTop, m_imageName);
}
