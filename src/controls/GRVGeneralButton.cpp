/*
 * Draws a three-slice button whose pictures and title colour follow the mouse status and the
 * enabled state. Mouse handlers pass a status to setMouseStatus, which stores it in m_buttonType
 * and repaints; paintEvent then derives the slice names, title text and style afresh. A title set
 * by the owner overrides the button's name and styling, but only until the next status change or
 * reSetInit. The action is sent from the release handler, after the status has been updated.
 */
#include "GRVGeneralButton.h"

#include "GRVMouseStatus.h"
#include "ImageStore.h"
#include "TextMeasurer.h"
#include "Theme.h"

#include <QEvent>
#include <QFocusEvent>
#include <QPainter>

int GRVGeneralButton::stateDigit(bool enabled, int mouseStatus)
{
    // Disabled wins over any mouse status, so a button disabled while held shows digit 4.
    if (!enabled)
        return 4;
    switch (mouseStatus) {
    case MouseDown:
        return 3;
    case MouseEntered:
        return 2;
    // MouseUp lands here with MouseOutside, so a button just released shows digit 1, not the hover
    // digit, until the pointer enters again.
    default:
        return 1;
    }
}

QStringList GRVGeneralButton::sliceImageNames(const QString &prefix, int digit)
{
    using Slice = ImageStore::Slice;
    return {ImageStore::sliceName(prefix, Slice::Left, digit), ImageStore::sliceName(prefix, Slice::Middle, digit),
            ImageStore::sliceName(prefix, Slice::Right, digit)};
}

GRVGeneralButton::TitleBuilder GRVGeneralButton::builderFor(bool isWhiteBtn, bool isOrgte)
{
    // White takes precedence when both flags are set.
    if (isWhiteBtn)
        return TitleBuilder::White;
    return isOrgte ? TitleBuilder::Orange : TitleBuilder::Plain;
}

GRVGeneralButton::TitleStyle GRVGeneralButton::titleStyle(TitleBuilder builder, bool isImprotBtn, bool isRightBtn,
                                                          int mouseStatus, bool enabled)
{
    // The white style returns before the enabled check, so its title stays white on a disabled
    // button.
    if (builder == TitleBuilder::White)
        return {Theme::helveticaNeue(isImprotBtn ? 12 : 14), Qt::white};
    const QFont font = isImprotBtn ? Theme::helveticaNeue(12) : Theme::helveticaNeue(14, Theme::Weight::Light);
    // Checked before the colour switches, so orange and plain titles share one disabled colour.
    if (!enabled)
        return {font, Theme::disabledTitle()};
    if (builder == TitleBuilder::Orange) {
        switch (mouseStatus) {
        case MouseDown:
            return {font, Theme::rgb(241, 141, 43)};
        case MouseEntered:
            return {font, Theme::rgb(255, 162, 71)};
        case MouseOutside:
        case MouseUp:
            return {font, Theme::rgb(255, 128, 0)};
        default:
            // Reached only by a status outside the four handled above.
            return {font, Qt::white};
        }
    }
    switch (mouseStatus) {
    case MouseDown:
    case MouseEntered:
        return {font, Theme::blue()};
    case MouseOutside:
    case MouseUp:
        // The right-button flag matters only for a plain title at rest; hovered and pressed titles
        // are blue with or without it.
        return {font, isRightBtn ? Theme::blue() : Theme::rgb(102, 102, 102)};
    default:
        return {font, Qt::white};
    }
}

GRVGeneralButton::GRVGeneralButton(QWidget *parent)
    : DrawnButton(FirePolicy::OnReleaseInside, parent)
    , m_buttonType(MouseOutside)
{
}

GRVGeneralButton::GRVGeneralButton(const QRect &frame, const QString &prefixImageName, const QString &buttonName,
                                   QWidget *parent)
    : GRVGeneralButton(parent)
{
    setGeometry(frame);
    reSetInit(buttonName, prefixImageName);
}

// Gives the button a new name and picture set and returns it to its resting look. The style flags
// are left alone, so a white or orange button stays so.
void GRVGeneralButton::reSetInit(const QString &buttonName, const QString &prefixImageName)
{
    m_buttonName = buttonName;
    setAccessibleName(buttonName);
    m_buttonType = MouseOutside;
    m_ownerTitle.reset();
    // Comes last because it also schedules the repaint that shows the values set above.
    setButtonImageName(prefixImageName);
}

void GRVGeneralButton::setButtonImageName(const QString &prefix)
{
    // These are base names without a state; currentSliceNames appends the digit 1 to 4 at each
    // paint, so a status change needs no new names here.
    const QStringList names = sliceImageNames(prefix, 0);
    m_leftImageName = names.at(0);
    m_middleImageName = names.at(1);
    m_rightImageName = names.at(2);
    update();
}

void GRVGeneralButton::setIconImageName(const QString &name)
{
    m_defaultImage = ImageStore::shared().named(ImageStore::numberedName(name, 1));
    m_disableImage = ImageStore::shared().named(ImageStore::numberedName(name, 2));
}

void GRVGeneralButton::setButtonName(const QString &name)
{
    // While an owner title is set, the new name is kept but not shown.
    m_buttonName = name;
    setAccessibleName(name);
    update();
}

void GRVGeneralButton::setAttributedTitle(const QString &text, const QFont &font, const QColor &colour)
{
    // Font and colour are fixed here, so the style flags and the enabled state do not affect this
    // title while it lasts.
    m_ownerTitle = OwnerTitle{text, {font, colour}};
    update();
}

void GRVGeneralButton::setIsRightBtn(bool value)
{
    m_isRightBtn = value;
    update();
}

void GRVGeneralButton::setIsWhiteBtn(bool value)
{
    m_isWhiteBtn = value;
    update();
}

void GRVGeneralButton::setIsImprotBtn(bool value)
{
    m_isImprotBtn = value;
    update();
}

void GRVGeneralButton::setIsDrawWhiteColor(bool value)
{
    m_isDrawWhiteColor = value;
    update();
}

void GRVGeneralButton::setIsOrgte(bool value)
{
    m_isOrgte = value;
    update();
}

QStringList GRVGeneralButton::currentSliceNames() const
{
    // A hovered, enabled button gets digit 2 on all three names, so the slices always belong to
    // the same state.
    const QString digit = QString::number(stateDigit(isEnabled(), m_buttonType));
    return {m_leftImageName + digit, m_middleImageName + digit, m_rightImageName + digit};
}

QString GRVGeneralButton::currentTitleText() const
{
    return m_ownerTitle ? m_ownerTitle->text : m_buttonName;
}

GRVGeneralButton::TitleStyle GRVGeneralButton::currentTitleStyle() const
{
    if (m_ownerTitle)
        return m_ownerTitle->style;
    return titleStyle(builderFor(m_isWhiteBtn, m_isOrgte), m_isImprotBtn, m_isRightBtn, m_buttonType, isEnabled());
}

void GRVGeneralButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_isDrawWhiteColor)
        painter.fillRect(rect(), Qt::white);

    // Without a picture prefix the face is skipped, but the focus ring and title are still drawn.
    if (!m_leftImageName.isEmpty()) {
        const QStringList names = currentSliceNames();
        ImageStore &store = ImageStore::shared();
        // The cell is refilled at every paint because the names depend on the current state.
        m_btnCell.setLeftImage(store.named(names.at(0)));
        m_btnCell.setMiddleImage(store.named(names.at(1)));
        m_btnCell.setRightImage(store.named(names.at(2)));
        m_btnCell.drawWithFrame(painter, width());
    }

    if (showsFocusRing()) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(77, 144, 254), 2));
        painter.setBrush(Qt::NoBrush);
        // The pen is 2 wide and centred on its path, so an inset of 1 keeps the whole stroke
        // inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
        painter.restore();
    }

    // Spaces around the name would shift the centring, and a name of spaces alone counts as no
    // title.
    const QString title = currentTitleText().trimmed();
    if (title.isEmpty())
        return;
    const TitleStyle style = currentTitleStyle();
    const qreal textWidth = TextMeasurer::current().measure(title, style.font).width();
    // Centred on the button's width, 2 pixels above the vertical centre.
    const QRectF titleRect((width() - textWidth) / 2, -2, textWidth, height());
    painter.save();
    painter.setFont(style.font);
    painter.setPen(style.colour);
    // TextDontClip keeps glyphs whole if they reach past the measured width.
    painter.drawText(titleRect, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip, title);
    painter.restore();
}

void GRVGeneralButton::focusInEvent(QFocusEvent *event)
{
    // True only when Tab or Backtab brought the focus; a click or the window becoming active again
    // makes it false.
    m_tabbedTo = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    DrawnButton::focusInEvent(event);
    update();
}

void GRVGeneralButton::focusOutEvent(QFocusEvent *event)
{
    m_tabbedTo = false;
    DrawnButton::focusOutEvent(event);
    update();
}

void GRVGeneralButton::changeEvent(QEvent *event)
{
    // Both the slice digit and the title colour read isEnabled(), so the face must be redrawn.
    if (event->type() == QEvent::EnabledChange)
        update();
    DrawnButton::changeEvent(event);
}

// The one path by which mouse events change the look, so the picture and title cannot get out of
// step.
void GRVGeneralButton::setMouseStatus(int status)
{
    m_buttonType = status;
    // Every mouse event restyles the title from the button's own flags.
    m_ownerTitle.reset();
    update();
}

void GRVGeneralButton::mouseEntered()
{
    setMouseStatus(MouseEntered);
}

void GRVGeneralButton::mouseExited()
{
    setMouseStatus(MouseOutside);
}

void GRVGeneralButton::mousePressed(QMouseEvent *, int)
{
    setMouseStatus(MouseDown);
}

void GRVGeneralButton::mouseReleased(QMouseEvent *, bool inside)
{
    // The status is set before the action goes out, so an owner title set by the action's handler
    // is not wiped by the reset in setMouseStatus. It becomes MouseUp even for a release outside.
    setMouseStatus(MouseUp);
    if (firesOn(MouseAction::Release, inside))
        sendAction();
}
