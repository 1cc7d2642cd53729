/*
 * Draws a photo tile with its frame, glass and count badge, and animates it and its shadow between
 * a resting and a lifted place. Hover reports set m_isEntered, while m_currentState records the
 * direction of the last started move; a move starts when the two differ. awakeFromNib() captures
 * the resting geometry used by all later moves, so the layout must be final and the shadow set
 * before it is called. The photo count decides the frame picture and, depending on the style,
 * whether the tile reacts.
 */
#include "GRVCategoryTile.h"

#include "ImageStore.h"
#include "TextMeasurer.h"
#include "Theme.h"

#include <QPainter>
#include <QPropertyAnimation>

QRectF GRVCategoryTile::badgeTextRect(const QSizeF &text, const QRectF &frame)
{
    // In the count frame (73, 0, 92, 64) a text of 20 by 14 lands at x 36 + 73 = 109 and y 25.
    return {(frame.width() - text.width()) / 2 + frame.x(), (frame.height() - text.height()) / 2, text.width(),
            text.height()};
}

QRect GRVCategoryTile::narrowedShadow(const QRect &shadow)
{
    // An absent shadow stays a null rectangle, which dropToFrameOrigin() takes as nothing to
    // animate; narrowing it would give a negative width.
    if (shadow.isNull())
        return {};
    return {shadow.x() + 10, shadow.y(), shadow.width() - 20, shadow.height()};
}

GRVCategoryTile::GRVCategoryTile(const Style &style, QWidget *parent)
    : DrawnButton(FirePolicy::OnPress, parent)
    , m_style(style)
    , m_animation(new QPropertyAnimation(this, "pos", this))
    , m_shadowAnimation(new QPropertyAnimation(this))
{
    resize(kTileSize);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    m_shadowAnimation->setPropertyName("geometry");
    m_shadowAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    // Only the tile's own animation reports the end of a move; the shadow's runs unobserved.
    connect(m_animation, &QPropertyAnimation::finished, this, &GRVCategoryTile::moveFinished);
}

GRVCategoryTile::~GRVCategoryTile() = default;

void GRVCategoryTile::awakeFromNib()
{
    m_originalPoint = pos();
    // y grows downwards, so lifting subtracts: a tile resting at (40, 100) rises to (40, 85).
    // Calling this while the tile is lifted would record the lifted place as the resting one.
    m_movedPoint = pos() - QPoint(0, kLift);
    m_shadowOriginalRect = m_shadow ? m_shadow->geometry() : QRect();
    m_shadowScaledRect = narrowedShadow(m_shadowOriginalRect);
    m_isEntered = false;
    m_currentState = false;
}

void GRVCategoryTile::setYingImageView(QWidget *shadow)
{
    m_shadow = shadow;
    m_shadowAnimation->setTargetObject(shadow);
}

void GRVCategoryTile::getImageAndCounts(const QPixmap &image, int count)
{
    m_bgPhotoImage = image;
    m_photoCounts = count;
}

bool GRVCategoryTile::reacts() const
{
    return m_style.reactsWhenEmpty || m_photoCounts > 0;
}

QString GRVCategoryTile::framePictureName() const
{
    return m_photoCounts > 0 ? m_style.framePicture : m_style.emptyFramePicture;
}

bool GRVCategoryTile::isMoving() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void GRVCategoryTile::excuteWhenMouseEntered()
{
    m_isEntered = true;
    // The pointer state is stored even when no move follows. Repeated reports over a lifted tile
    // end here.
    if (m_isEntered == m_currentState || !reacts())
        return;
    dropToFrameOrigin(m_movedPoint, m_shadowScaledRect, false);
}

void GRVCategoryTile::excuteWhenMouseExisted()
{
    m_isEntered = false;
    // reacts() is not asked here, so a lifted tile whose count has dropped to 0 can still come
    // down.
    if (m_isEntered == m_currentState)
        return;
    dropToFrameOrigin(m_originalPoint, m_shadowOriginalRect, true);
}

void GRVCategoryTile::dropToFrameOrigin(const QPoint &origin, const QRect &shadowRect, bool shouldDrop)
{
    // Returns before m_currentState changes, so a dropped report leaves the mismatch in place and
    // the next one tries again. A pointer leaving 100 ms into a lift thus brings the tile down at
    // the first report after the lift ends.
    if (isMoving())
        return;
    const int duration = shouldDrop ? kDropMs : kLiftMs;
    if (m_shadow && !shadowRect.isNull()) {
        // The two shadow rectangles differ only in x and width, so these tell which one is the
        // target; the other serves as the start.
        const bool toRest = shadowRect.x() == m_shadowOriginalRect.x()
                            && shadowRect.width() == m_shadowOriginalRect.width();
        m_shadowAnimation->stop();
        m_shadowAnimation->setDuration(duration);
        m_shadowAnimation->setStartValue(toRest ? m_shadowScaledRect : m_shadowOriginalRect);
        m_shadowAnimation->setEndValue(shadowRect);
        m_shadowAnimation->start();
    }
    m_animation->setDuration(duration);
    m_animation->setStartValue(pos());
    m_animation->setEndValue(origin);
    m_animation->start();
    // Flips rather than follows shouldDrop, so callers must ask only for the move opposite to the
    // last one, as the two hover methods do.
    m_currentState = !m_currentState;
}

QPixmap GRVCategoryTile::photoToDraw()
{
    // The replacement is stored, so painting changes the tile's state. Without a photo and without
    // defaultWithoutPhoto, a tile with a count above 0 returns a null pixmap and paintEvent()
    // skips the photo.
    if (m_photoCounts == 0 || (m_style.defaultWithoutPhoto && m_bgPhotoImage.isNull()))
        m_bgPhotoImage = ImageStore::shared().named(QStringLiteral("default_image"));
    return m_bgPhotoImage;
}

void GRVCategoryTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const ImageStore &images = ImageStore::shared();
    const QPixmap photo = photoToDraw();
    if (!photo.isNull()) {
        // Photos of any size fill the frame's window, cropped to it.
        painter.save();
        painter.setClipRect(kPhotoRect);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // A photo of natural size 300 by 200 is scaled to 210 by 140 and starts at x 15 - 35 =
        // -20, so the clip cuts 35 from each side.
        const QSizeF filled = QSizeF(ImageStore::naturalSize(photo)).scaled(kPhotoRect.size(), Qt::KeepAspectRatioByExpanding);
        painter.drawPixmap(QRectF(kPhotoRect.x() + (kPhotoRect.width() - filled.width()) / 2,
                                  kPhotoRect.y() + (kPhotoRect.height() - filled.height()) / 2, filled.width(),
                                  filled.height()),
                           photo, QRectF(photo.rect()));
        // Lifts the clip, which would otherwise cut the frame, glass and badge drawn on top.
        painter.restore();
    }
    drawImage(painter, QPointF(0, 0), images.named(framePictureName()));
    drawImage(painter, kGlassOrigin, images.named(QStringLiteral("transparent")));
    drawImage(painter, kBadgeOrigin, images.named(QStringLiteral("tips")));

    const QString count = QString::number(m_photoCounts);
    const QFont font = Theme::systemFont(12);
    const QRectF where = badgeTextRect(TextMeasurer::current().measure(count, font), QRectF(kCountFrame));
    painter.setFont(font);
    painter.setPen(Qt::white);
    // TextDontClip keeps digits whole if they come out slightly larger than measured.
    painter.drawText(where, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip, count);
}

void GRVCategoryTile::mousePressed(QMouseEvent *, int)
{
    // The same condition as for lifting, so a tile that does not rise for its count does not act
    // either.
    if (reacts())
        sendAction();
}
