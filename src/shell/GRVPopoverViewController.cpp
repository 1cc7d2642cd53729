/*
 * Draws a pop-up list of devices and reports clicks and eject requests by device key. The
 * controller filters and orders the entries once, sizes itself from a row count, then builds one
 * GRVDeviceItem per entry and keeps the rows in a hash by key. Rows share their entry with the
 * caller and read its name and capacity at each paint, while signals travel from row to controller
 * to whoever is connected. The count and the window height must be set before rows are built,
 * because row positions are derived from both.
 */
#include "GRVPopoverViewController.h"

#include <algorithm>

#include "GRVBaseInfo.h"
#include "GRVBottomUpFrame.h"
#include "GRVSignOutButton.h"
#include "GRVWhiteView.h"
#include "ImageStore.h"
#include "StringTable.h"
#include "MyHelper.h"
#include "Theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kNameLimit = 18;
constexpr int kTextWidth = 124;

// Centres one line vertically in the frame and starts it 6 pixels in from the left.
void drawLeftText(QPainter &painter, const QString &text, const QRect &frame, int pixelSize, const QColor &colour)
{
    const QString trimmed = text.trimmed();
    const QFont font = Theme::helveticaNeue(pixelSize);
    painter.setFont(font);
    painter.setPen(colour);
    const QFontMetrics metrics(font);
    const int textHeight = metrics.height();
    // Drawn at its measured size: a long name runs past the frame rather than being cut.
    painter.drawText(QRect(frame.x() + 6, frame.y() + (frame.height() - textHeight) / 2, frame.width() - 6, textHeight),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, trimmed);
}
} // namespace

// The selected state is copied here, so a later change of the entry's isSelected shows only after
// the row is rebuilt. The entry must not be null.
GRVDeviceItem::GRVDeviceItem(const std::shared_ptr<GRVBaseInfo> &baseInfo, const QString &deviceClass, int index,
                             QWidget *parent)
    : QWidget(parent)
    , m_baseInfo(baseInfo)
    , m_deviceClass(deviceClass)
    , m_index(index)
    , m_isSelected(baseInfo->isSelected)
    , m_exitButton(new GRVSignOutButton(this))
{
    setObjectName(QStringLiteral("deviceItem_%1").arg(baseInfo->uniqueKey));
    resize(GRVPopoverViewController::kWidth - 4, GRVPopoverViewController::kRowHeight);
    ImageStore &images = ImageStore::shared();
    m_exitButton->setObjectName(QStringLiteral("signOutBtn"));
    m_exitButton->setEnabledImage(images.named(QStringLiteral("device_down_img1_1")));
    m_exitButton->setMouseExitedImage(images.named(QStringLiteral("device_down_img1_1")));
    m_exitButton->setMouseEnteredImage(images.named(QStringLiteral("device_down_img1_2")));
    m_exitButton->setMouseDownImage(images.named(QStringLiteral("device_down_img1_3")));
    m_exitButton->setToolTip(StringTable::localizedString(QStringLiteral("Tip_Eject")));
    // The vertical position counts from the bottom edge: in a 56 pixel row it is (56 - 8) / 2 + 2
    // = 26.
    m_exitButton->setGeometry(bottomUpFrame(width() - 20, (height() - 8) / 2 + 2, 8, 8, height()));
    const QString key = baseInfo->uniqueKey;
    // The key is captured by value, so the signal carries the key the row was built with.
    connect(m_exitButton, &GRVSignOutButton::clicked, this, [this, key] { Q_EMIT backdrive(key); });
}

QString GRVDeviceItem::pictureFor(const QString &deviceClass)
{
    // Matches only the start and ignores case, so a class such as "iPad mini" gets the iPad
    // picture. An unknown or empty class falls through to the iPhone picture.
    if (deviceClass.startsWith(QLatin1String("iPad"), Qt::CaseInsensitive))
        return QStringLiteral("device_ipad_img1");
    if (deviceClass.startsWith(QLatin1String("iPod"), Qt::CaseInsensitive))
        return QStringLiteral("device_ipod_img1");
    return QStringLiteral("device_iphone_img1");
}

QString GRVDeviceItem::displayName(const QString &name)
{
    if (name.size() <= kNameLimit)
        return name;
    // Lengths count UTF-16 units. A name of 19 units becomes its first 18 plus "...", but if unit
    // 18 is the first half of a surrogate pair, 17 are kept.
    int cut = kNameLimit;
    if (name.at(cut - 1).isHighSurrogate())
        --cut;   // never split a character
    return name.left(cut) + QStringLiteral("...");
}

QString GRVDeviceItem::capacityText(const GRVBaseInfo &entry)
{
    if (!entry.isLoadingCompleted)
        return QStringLiteral("Loading...");
    return QStringLiteral("Capacity:  %1GB").arg(MyHelper::getDeviceCapcityType(entry.allDiskCapacity));
}

void GRVDeviceItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    ImageStore &images = ImageStore::shared();
    // Painted first so that the picture and text lie on top of the frame.
    if (m_isSelected) {
        const QPixmap frame = images.named(QStringLiteral("frame_sel"));
        const int h = ImageStore::naturalSize(frame).height();
        painter.drawPixmap(QRect(8, (height() - h) / 2, 184, h), frame);
    }
    const QPixmap picture = images.named(pictureFor(m_deviceClass));
    const QSize size = ImageStore::naturalSize(picture);
    painter.drawPixmap(QRect(QPoint(14, (height() - size.height()) / 2), size), picture);
    // The text follows the picture's width: a picture 30 wide ends at 14 + 30 = 44, and the text
    // starts at 30 + 18 + 6 = 54.
    if (!m_baseInfo->deviceName.isEmpty())
        drawLeftText(painter, displayName(m_baseInfo->deviceName),
                     bottomUpFrame(size.width() + 18, 28, kTextWidth, 16, height()), 12, Qt::black);
    // The two lines meet at the row's middle: capacity takes 12 to 28 from the bottom, the name 28
    // to 44.
    drawLeftText(painter, capacityText(*m_baseInfo), bottomUpFrame(size.width() + 18, 12, kTextWidth, 16, height()), 12,
                 QColor::fromRgbF(0.6, 0.6, 0.6));
}

void GRVDeviceItem::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing the button outside the row cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked(m_baseInfo->uniqueKey);
}

GRVPopoverViewController::GRVPopoverViewController(const QString &selectValue,
                                                   const QList<std::shared_ptr<GRVBaseInfo>> &devices,
                                                   ClassOf deviceClassOf, QWidget *parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
    , m_selectValue(selectValue)
    , m_deviceClassOf(std::move(deviceClassOf))
    , m_deviceInfoArray(orderedDevices(devices))
{
    setObjectName(QStringLiteral("GRVPopoverViewController"));
    // Keeps the corners outside the rounded shape drawn in paintEvent() transparent.
    setAttribute(Qt::WA_TranslucentBackground);
    // Closing the chooser deletes it, so a pointer kept elsewhere must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    m_itemCount = int(m_deviceInfoArray.size());
    resize(kWidth, heightFor(m_itemCount));
    loadDeviceInfo();
}

void GRVPopoverViewController::loadDeviceInfo()
{
    const int n = int(m_deviceInfoArray.size());
    for (int i = 0; i < n; ++i) {
        const auto &entry = m_deviceInfoArray[i];
        // The index passed on starts at 1. Without a class lookup the class is empty, which
        // selects the iPhone picture.
        auto *row = new GRVDeviceItem(entry, m_deviceClassOf ? m_deviceClassOf(entry->uniqueKey) : QString(), i + 1, this);
        // Rows are stacked from the bottom: the shown device, last in the list, ends on top.
        row->setGeometry(bottomUpFrame(2, kRowHeight * i + m_itemCount + 3, kWidth - 4, kRowHeight, height()));
        // The line sits on the top pixel of its row, so the last entry, which is the topmost row,
        // needs none.
        if (i != n - 1) {
            auto *separator = new GRVWhiteView(bottomUpFrame(0, 55, kWidth - 4, 1, kRowHeight), row);
            separator->setObjectName(QStringLiteral("separator"));
            separator->setBackgroundColor(QColor::fromRgbF(0.8, 0.8, 0.8));
        }
        connect(row, &GRVDeviceItem::clicked, this, &GRVPopoverViewController::itemClicked);
        connect(row, &GRVDeviceItem::backdrive, this, &GRVPopoverViewController::backdrive);
        // Lookups by key rely on each entry having a key of its own.
        m_deviceItemDic.insert(entry->uniqueKey, row);
        // Children added to a window that is already visible stay hidden until shown, which
        // matters when the rows are rebuilt.
        row->show();
    }
}

void GRVPopoverViewController::setSelectValue(const QString &value)
{
    // Only the stored value changes here: the list keeps its order, and the rebuilt rows take
    // their frame from each entry's isSelected.
    m_selectValue = value;
    qDeleteAll(m_deviceItemDic);
    m_deviceItemDic.clear();
    update();
    recountHeight();
}

void GRVPopoverViewController::recountHeight()
{
    // Counts one row more than there are devices: three devices give 4 and a height of 57 * 4 + 7
    // = 235. The extra space ends up above the top row.
    m_itemCount = m_deviceInfoArray.isEmpty() ? 1 : int(m_deviceInfoArray.size()) + 1;
    resize(width(), heightFor(m_itemCount));
    // Old rows are deleted and the hash emptied before rebuilding, so no lookup can return a
    // deleted row.
    qDeleteAll(m_deviceItemDic);
    m_deviceItemDic.clear();
    loadDeviceInfo();
}

QList<std::shared_ptr<GRVBaseInfo>> GRVPopoverViewController::orderedDevices(
    const QList<std::shared_ptr<GRVBaseInfo>> &devices)
{
    QList<std::shared_ptr<GRVBaseInfo>> ordered;
    // Two passes keep the given order within each group: A, B (selected), C becomes A, C, B. Null
    // entries are dropped as well.
    for (bool selected : {false, true}) {
        for (const auto &entry : devices) {
            if (entry && !entry->uniqueKey.isEmpty() && entry->isSelected == selected)
                ordered.append(entry);
        }
    }
    return ordered;
}

QList<GRVDeviceItem *> GRVPopoverViewController::rows() const
{
    QList<GRVDeviceItem *> result;
    // Follows the list, so the result runs from the bottom row to the top one.
    for (const auto &entry : m_deviceInfoArray)
        result.append(m_deviceItemDic.value(entry->uniqueKey));
    return result;
}

void GRVPopoverViewController::iPodLoadComplete(const QString &key)
{
    // A key without a row gives null and is ignored.
    if (GRVDeviceItem *row = m_deviceItemDic.value(key)) {
        row->baseInfo()->isLoaded = true;
        row->refresh();
    }
}

// Starts centred under the anchor, where the offset is negative for a narrow button: one 60 wide
// gives (60 - 262) / 2 = -101.
void GRVPopoverViewController::popUnder(QWidget *anchor)
{
    // On the button's lower edge, the button's frame shortened by 6: the chooser covers the
    // bottom of the button a little, as if it grew out of it.
    QPoint below = anchor->mapToGlobal(QPoint((anchor->width() - width()) / 2, anchor->height() - kAnchorInset));
    // Centred under a button near the window's edge it would reach past the window (and cut
    // its rows' pictures off at the screen's edge): it keeps inside the window's width.
    const QWidget *window = anchor->window();
    const int left = window->mapToGlobal(QPoint(0, 0)).x();
    // With the window at 100 and 300 wide, the left edge may lie from 100 to 138. In a window
    // narrower than the chooser the upper bound would fall below the lower one, which std::clamp
    // does not allow, so the inner max pins it to the window's left edge.
    below.setX(std::clamp(below.x(), left, std::max(left, left + window->width() - width())));
    move(below);
    show();
}

void GRVPopoverViewController::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset keeps the one-pixel outline inside the widget and centred on whole
    // pixels.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.fillPath(path, QColor(255, 255, 255, 242));
    painter.setPen(QColor(200, 200, 200));
    painter.drawPath(path);
}
