/*
 * Runs a row of cards in which the card under the pointer can grow while its sisters shrink to
 * make room. Pointer events set the look at once and, for cards with m_canzoom, queue a delayed
 * step; enterStep() and exitStep() check the state again and then start one animation group that
 * moves the row. Each card finds its slot from its tag and reaches the others through m_related.
 * Current widths tell whether a card is at rest or wide. The icon and title field report their own
 * presses through partPressed() and partReleased().
 */
#include "GRVOneKeyButton.h"

#include "GRVOneKeyImageView.h"
#include "GRVOnekeyButtonCell.h"
#include "GRVOneKeyfield.h"
#include "TextMeasurer.h"
#include "Theme.h"

#include <QEvent>
#include <QParallelAnimationGroup>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QTimer>

#include <cmath>

namespace {

constexpr QSize kIconSize{38, 32};

QFont titleFont()
{
    QFont font(QStringLiteral("Lucida Grande"));
    font.setPixelSize(14);
    return font;
}

void addMove(QParallelAnimationGroup *group, QWidget *widget, const QRect &to)
{
    // Cards without an icon pass null here, and no move is added.
    if (!widget)
        return;
    auto *move = new QPropertyAnimation(widget, "geometry", group);
    move->setDuration(GRVOneKeyButton::kMoveMs);
    move->setEasingCurve(QEasingCurve::InOutQuad);
    // The move starts from the widget's present geometry, so one begun halfway through another
    // does not jump.
    move->setStartValue(widget->geometry());
    move->setEndValue(to);
    group->addAnimation(move);
}

// An icon's target in the row's coordinates, as a geometry for its own parent (the card itself
// or the row).
QRect iconTarget(const QWidget *icon, const QWidget *card, int cardX, int iconX, const QSize &size)
{
    // With a card heading for x 200 and an icon meant for 210, an icon inside the card gets 10 and
    // an icon in the row gets 210. cardX has to be the card's target, not its present place,
    // because both move together.
    const int x = icon->parentWidget() == card ? iconX - cardX : iconX;
    return {QPoint(x, icon->y()), size};
}

} // namespace

QList<std::pair<double, double>> GRVOneKeyButton::restLayout(int cards)
{
    QList<std::pair<double, double>> layout;
    for (int k = 0; k < cards; ++k)
        layout.append({kLeft + double(kRestWidth + kGap) * k, kRestWidth});
    return layout;
}

QList<std::pair<double, double>> GRVOneKeyButton::wideLayout(int cards, int wideTag)
{
    const int related = cards - 1;
    // A single card has no sister to take the loss, and the division below needs at least one.
    if (related < 1)
        return restLayout(cards);
    // One card grows by 90; the others share the loss.
    const double narrow = kRestWidth - double(kWideWidth - kRestWidth) / related;
    QList<std::pair<double, double>> layout;
    for (int k = 0; k < cards; ++k) {
        // x is worked out as if every card to the left were narrow; cards after the wide one are
        // then shifted by the extra width.
        const double x = kLeft + k * (narrow + kGap);
        if (k < wideTag)
            layout.append({x, narrow});
        else if (k == wideTag)
            layout.append({x, double(kWideWidth)});
        else
            layout.append({x + kWideWidth - narrow, narrow});
    }
    return layout;
}

GRVOneKeyButton::GRVOneKeyButton(QWidget *parent)
    : DrawnButton(FirePolicy::OnReleaseInside, parent)
{
}

void GRVOneKeyButton::setImageView(GRVOneKeyImageView *icon)
{
    m_imageView = icon;
    if (icon)
        icon->setButton(this);
    applyLook();
}

GRVOneKeyImageView *GRVOneKeyButton::imageView() const
{
    return m_imageView;
}

void GRVOneKeyButton::setTitleField(GRVOneKeyfield *field)
{
    m_titleField = field;
    if (field)
        field->setButton(this);
    applyLook();
}

GRVOneKeyfield *GRVOneKeyButton::titleField() const
{
    return m_titleField;
}

void GRVOneKeyButton::setNormalImage(const QPixmap &normal, const QPixmap &over)
{
    m_normalImage = normal;
    m_overImage = over;
    applyLook();
}

// Nulls and the card itself are left out, so enterAnimation() can take the row's size as this
// count plus one. Duplicates are kept and would count twice.
void GRVOneKeyButton::setRelatedButtonsArray(const QList<GRVOneKeyButton *> &cards)
{
    m_related.clear();
    for (GRVOneKeyButton *card : cards)
        if (card && card != this)
            m_related.append(card);
}

QList<GRVOneKeyButton *> GRVOneKeyButton::relatedButtonsArray() const
{
    // Cards destroyed since the list was set are skipped, so callers need no null checks.
    QList<GRVOneKeyButton *> cards;
    for (const QPointer<GRVOneKeyButton> &card : m_related)
        if (card)
            cards.append(card);
    return cards;
}

void GRVOneKeyButton::setIsEntered(bool entered)
{
    if (entered == m_isEntered)
        return;
    m_isEntered = entered;
    applyLook();
    update();
}

void GRVOneKeyButton::setIsMouseDown(bool down)
{
    if (down == m_isMouseDown)
        return;
    m_isMouseDown = down;
    applyLook();
    update();
}

void GRVOneKeyButton::applyLook()
{
    // The icon and text follow the card's state here, never while painting.
    if (!isEnabled())
        return;
    const bool active = m_isEntered || m_isMouseDown;
    if (m_imageView)
        m_imageView->setPixmap(active ? m_overImage : m_normalImage);
    // Text colours follow the state only on cards that do not zoom; the icon's picture is switched
    // on both kinds.
    if (m_titleField && !m_canzoom) {
        m_titleField->setTitleColor(active ? QColor(Qt::white) : QColor(Qt::black));
        m_titleField->setSubtitleColor(active ? QColor(Qt::white) : Theme::rgb(114, 114, 114));
    }
}

bool GRVOneKeyButton::isAnimating() const
{
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

// Makes the group the card's current one, which is what isAnimating() looks at. A finished group
// deletes itself, and a group being replaced is deleted once control returns to the event loop.
void GRVOneKeyButton::startRowMove(QParallelAnimationGroup *group)
{
    if (m_animation)
        m_animation->deleteLater();
    m_animation = group;
    connect(group, &QAbstractAnimation::finished, group, &QObject::deleteLater);
    group->start();
}

void GRVOneKeyButton::enterAnimation()
{
    // Any width above rest means the card is already wide or on its way, so a second move is not
    // started.
    if (width() > kRestWidth)
        return;
    const QList<GRVOneKeyButton *> related = relatedButtonsArray();
    const auto layout = wideLayout(int(related.size()) + 1, m_tag);
    // A tag outside the row is given the nearest slot. The layout always holds at least this card,
    // so the upper bound cannot fall below 0.
    const auto place = [&](int tag) { return layout.value(std::clamp(tag, 0, int(layout.size()) - 1)); };
    auto *group = new QParallelAnimationGroup(this);
    // The card with tag 0 keeps its own x, so its left edge stays fixed while it grows.
    const int x = m_tag == 0 ? this->x() : int(std::lround(place(m_tag).first));
    addMove(group, this, QRect(x, y(), kWideWidth, kHeight));
    if (m_imageView)
        addMove(group, m_imageView, iconTarget(m_imageView, this, x, x + 10, kIconSize));
    // The title waits for kEnterDelayMs. Until then m_shownTitle is unchanged, and paintEvent()
    // draws no title while it is empty.
    QTimer::singleShot(kEnterDelayMs, this, [this] {
        m_shownTitle = m_buttontitle;
        update();
    });
    // Sisters lose their titles at once and move to their narrow slots with the icon centred: in a
    // card 100 wide, a 38-pixel icon sits (100 - 38) / 2 = 31 from the edge.
    for (GRVOneKeyButton *card : related) {
        card->m_shownTitle.clear();
        card->update();
        const auto [cardX, cardWidth] = place(card->tag());
        const QRect to(int(std::lround(cardX)), card->y(), int(std::lround(cardWidth)), kHeight);
        addMove(group, card, to);
        if (card->m_imageView)
            addMove(group, card->m_imageView,
                    iconTarget(card->m_imageView, card, to.x(), to.x() + int((cardWidth - kIconSize.width()) / 2),
                               kIconSize));
    }
    startRowMove(group);
}

void GRVOneKeyButton::exitAnimation()
{
    // Only a card at exactly the wide width starts the way back; for one at rest or still growing
    // the call does nothing. exitStep() relies on this to tell whether this card was the wide one.
    if (width() != kWideWidth)
        return;
    const auto rest = [](int tag) { return kLeft + (kRestWidth + kGap) * tag; };
    auto *group = new QParallelAnimationGroup(this);
    const int x = m_tag == 0 ? this->x() : rest(m_tag);
    addMove(group, this, QRect(x, y(), kRestWidth, height()));
    // Unlike on entering, the icon keeps its present size and only changes place.
    if (m_imageView)
        addMove(group, m_imageView, iconTarget(m_imageView, this, x, rest(m_tag) + 46, m_imageView->size()));
    m_shownTitle.clear();
    update();
    for (GRVOneKeyButton *card : relatedButtonsArray()) {
        card->m_shownTitle.clear();
        card->update();
        addMove(group, card, QRect(rest(card->tag()), card->y(), kRestWidth, height()));
        if (QWidget *icon = card->m_imageView)
            addMove(group, icon,
                    iconTarget(icon, card, rest(card->tag()), rest(card->tag()) + (kRestWidth - icon->width()) / 2,
                               icon->size()));
    }
    startRowMove(group);
}

void GRVOneKeyButton::mouseEntered()
{
    if (!isEnabled())
        return;
    setIsEntered(true);
    setIsMouseDown(false);
    // The colour changes at once, but growth waits, so a pointer that merely crosses the card does
    // not move the row.
    if (m_canzoom)
        QTimer::singleShot(kEnterDelayMs, this, &GRVOneKeyButton::enterStep);
}

void GRVOneKeyButton::mouseExited()
{
    if (!isEnabled())
        return;
    setIsEntered(false);
    setIsMouseDown(false);
    if (m_canzoom)
        QTimer::singleShot(kExitDelayMs, this, &GRVOneKeyButton::exitStep);
}

void GRVOneKeyButton::enterStep()
{
    // The signal goes out on every run of the step, including those that return early below.
    Q_EMIT enterStepRan();
    // The pointer may have left, or a press may have cleared the flag, during the delay.
    if (!m_isEntered)
        return;
    // Only one card may count as entered. A flag left on a sister would make exitStep() return
    // early and leave the row spread out.
    for (GRVOneKeyButton *card : relatedButtonsArray())
        card->setIsEntered(false);
    // This sees only a group started by this card; a move started by a sister is held in that
    // sister's m_animation.
    if (isAnimating())
        return;
    enterAnimation();
    if (!m_isEntered)
        exitAnimation();
}

void GRVOneKeyButton::exitStep()
{
    Q_EMIT exitStepRan();
    if (m_isEntered)
        return;
    const QList<GRVOneKeyButton *> related = relatedButtonsArray();
    // If the pointer went on to a sister, the row is left to that card's enterStep(), which
    // shrinks this one as part of its own move.
    for (GRVOneKeyButton *card : related)
        if (card->isEntered())
            return;
    exitAnimation();
    // A running group means the row is already moving. Otherwise the wide sister is sent through
    // mouseExited(), which clears its flags and queues its own exitStep() after the usual delay.
    if (isAnimating())
        return;
    // This card was not wide: a sister left wide goes back to rest.
    for (GRVOneKeyButton *card : related)
        if (card->width() == kWideWidth)
            card->mouseExited();
}

void GRVOneKeyButton::mousePressed(QMouseEvent *, int clickCount)
{
    if (!isEnabled())
        return;
    setIsMouseDown(true);
    // paintEvent() prefers the entered colour, so this flag must be cleared for the pressed colour
    // to show.
    setIsEntered(false);
    m_pressClickCount = clickCount;
}

void GRVOneKeyButton::mouseReleased(QMouseEvent *, bool inside)
{
    if (!inside || !isEnabled())
        return;
    setIsMouseDown(false);
    setIsEntered(true);
    // Only a press with a click count of 1 sends the action, so one reported with 2 sends nothing
    // on release. The count is reset to 0 here, and another release without a new press cannot
    // fire.
    if (std::exchange(m_pressClickCount, 0) == 1)
        sendActionFrom(this);
}

void GRVOneKeyButton::partPressed()
{
    setIsEntered(false);
    setIsMouseDown(true);
}

void GRVOneKeyButton::partReleased(GRVOneKeyPart *part, const QPoint &globalPos, bool singleClick)
{
    QPointer<GRVOneKeyPart> guard(part);
    // The part reports a global position because its own coordinates differ from the card's. The
    // position decides the look; singleClick decides whether the action is sent.
    if (rect().contains(mapFromGlobal(globalPos))) {
        setIsEntered(true);
        setIsMouseDown(false);
    }
    // The guard turns null if the part is destroyed while the look is being updated, and then
    // nothing is sent in its name.
    if (singleClick && guard)
        sendActionFrom(part);
}

// A click on the card goes through sendAction() first and stops if that returns false; a click on
// a part only emits actionSent() with the part as sender. Code run by the action may destroy the
// card, so the guard is checked before the signal.
void GRVOneKeyButton::sendActionFrom(QObject *sender)
{
    QPointer<GRVOneKeyButton> self(this);
    if (sender == this && !sendAction())
        return;
    if (self)
        Q_EMIT actionSent(sender);
}

void GRVOneKeyButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        // The icon and title field may be placed outside the card, where they would not follow its
        // enabled state by themselves, so it is passed on here.
        if (m_imageView)
            m_imageView->setEnabled(isEnabled());
        if (m_titleField)
            m_titleField->setEnabled(isEnabled());
        update();
    }
    DrawnButton::changeEvent(event);
}

void GRVOneKeyButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // The half-pixel inset puts the 1-pixel border on pixel centres, which keeps its straight
    // edges sharp under antialiasing.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.fillPath(card, Theme::rgb(249, 249, 249));
    painter.strokePath(card, QPen(Theme::rgb(202, 202, 202), 1));
    // A disabled card keeps the plain ground even if a flag is still set.
    if (isEnabled() && (m_isEntered || m_isMouseDown))
        painter.fillPath(card, m_isEntered ? Theme::rgb(0, 160, 233) : Theme::rgb(30, 166, 225));
    if (m_shownTitle.isEmpty())
        return;
    const QFont font = titleFont();
    const QRectF where = GRVOnekeyButtonCell::titleRect(rect(), TextMeasurer::current().measure(m_shownTitle, font));
    painter.setFont(font);
    painter.setPen(Qt::white);
    // Clipping is off, so text slightly wider than its measured rectangle is not cut.
    painter.drawText(where, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, m_shownTitle);
}
