/*
 * Paints a check box from the model's check state and writes a new state back when the box is
 * clicked. No state is kept per row: paint and editorEvent both read Qt::CheckStateRole and
 * translate it through GRVCheckBtn, so this cell and the check button follow the same rules. Both
 * also use boxRect, which keeps the clickable area equal to the drawn one.
 */
#include "GRVCheckBoxCell.h"

#include "GRVCheckBtn.h"
#include "ImageStore.h"

#include <QMouseEvent>
#include <QPainter>

GRVCheckBoxCell::ImageRole GRVCheckBoxCell::imageFor(int state, bool rowSelected)
{
    switch (state) {
    case 1:
        return rowSelected ? ImageRole::OnHighlight : ImageRole::On;
    case 0:
        return rowSelected ? ImageRole::OffHighlight : ImageRole::Off;
    case -1:
        return rowSelected ? ImageRole::MixedHighlight : ImageRole::Mixed;
    // paint never gets here, since fromCheckState yields only 1, 0 or -1; other callers get a role
    // without a picture.
    default:
        return ImageRole::None;
    }
}

QString GRVCheckBoxCell::defaultImageName(ImageRole role)
{
    switch (role) {
    case ImageRole::On:
        return QStringLiteral("sel-true");
    case ImageRole::OnHighlight:
        return QStringLiteral("box_sel2");
    case ImageRole::Off:
        return QStringLiteral("sel-none");
    case ImageRole::OffHighlight:
        return QStringLiteral("box_none2");
    case ImageRole::Mixed:
        return QStringLiteral("sel-half");
    case ImageRole::MixedHighlight:
        return QStringLiteral("sel-half2");
    case ImageRole::None:
        break;
    }
    return {};
}

QRect GRVCheckBoxCell::boxRect(const QRect &cell, bool outlineCheck)
{
    // In a cell 30 x 20 at the origin the box is at x = (30 - 14) / 2 = 8, or 30 - 14 = 16 with
    // outlineCheck; y is 3 + 1 = 4.
    const int x = outlineCheck ? cell.x() + cell.width() - boxSize : cell.x() + (cell.width() - boxSize) / 2;
    return {x, cell.y() + (cell.height() - boxSize) / 2 + 1, boxSize, boxSize};
}

GRVCheckBoxCell::GRVCheckBoxCell(QObject *parent)
    : QStyledItemDelegate(parent)
{
    // The role's number is the index into m_images, so the six picture roles must stay first in
    // the enum and None after them.
    for (int role = 0; role < 6; ++role)
        m_images[role] = ImageStore::shared().named(defaultImageName(ImageRole(role)));
}

QPixmap GRVCheckBoxCell::image(ImageRole role) const
{
    // None has the value 6, one past the end of the array, and must not be used as an index.
    return role == ImageRole::None ? QPixmap() : m_images[int(role)];
}

void GRVCheckBoxCell::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariant value = index.data(Qt::CheckStateRole);
    // A row without a check state shows no box at all, which differs from an unchecked row.
    if (!value.isValid())
        return;
    const int state = GRVCheckBtn::fromCheckState(value.value<Qt::CheckState>());
    const QPixmap picture = image(imageFor(state, option.state.testFlag(QStyle::State_Selected)));
    if (picture.isNull())
        return;
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // The whole picture is scaled into the 14-pixel square, so replacement pictures may have
    // another size.
    painter->drawPixmap(boxRect(option.rect, m_outlineCheck), picture, picture.rect());
    painter->restore();
}

bool GRVCheckBoxCell::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                  const QModelIndex &index)
{
    const Qt::ItemFlags flags = model->flags(index);
    // Rows that are disabled or not user-checkable still show their box but ignore clicks on it.
    if (!flags.testFlag(Qt::ItemIsUserCheckable) || !flags.testFlag(Qt::ItemIsEnabled))
        return false;
    const QVariant value = index.data(Qt::CheckStateRole);
    if (!value.isValid())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // Swallow presses on the box so they do not start an edit.
        const auto *mouse = static_cast<QMouseEvent *>(event);
        return mouse->button() == Qt::LeftButton && boxRect(option.rect, m_outlineCheck).contains(mouse->position().toPoint());
    }
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton || !boxRect(option.rect, m_outlineCheck).contains(mouse->position().toPoint()))
            return false;
        const int next = GRVCheckBtn::stateAfterPress(GRVCheckBtn::fromCheckState(value.value<Qt::CheckState>()));
        // The result is the model's answer: if it refuses the change, the event counts as
        // unhandled and the old state stays.
        return model->setData(index, GRVCheckBtn::toCheckState(next), Qt::CheckStateRole);
    }
    default:
        return false;
    }
}

QSize GRVCheckBoxCell::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return {boxSize + 8, boxSize + 8};
}
