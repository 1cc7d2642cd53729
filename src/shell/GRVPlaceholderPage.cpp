/*
 * Builds plain white page widgets with a centred title and a detail line, and wraps them in four
 * page classes. Each page constructor looks its title up in the string table and passes it to its
 * GRVPlaceholderView, which creates the widget and both labels. The photo page also turns a device
 * and its load result into the detail text, through the same method at construction and at each
 * later reload. The import page can post a statistics notification with a count of zero.
 */
#include "GRVPlaceholderPage.h"

#include "GRVDeviceBaseInfo.h"
#include "GRVIPod.h"
#include "NotificationCenter.h"
#include "PhotoTransNotifications.h"
#include "StringTable.h"
#include "Theme.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace {
QString localized(const char *key)
{
    return StringTable::localizedString(QString::fromLatin1(key));
}
} // namespace

GRVPlaceholderView::GRVPlaceholderView(const QString &title)
    : m_view(new QWidget)
{
    m_view->setObjectName(QStringLiteral("placeholderPage"));
    m_view->resize(740, 572);
    // The palette's window colour is only painted behind a child widget when it fills its own
    // background.
    m_view->setAutoFillBackground(true);
    QPalette palette = m_view->palette();
    palette.setColor(QPalette::Window, Qt::white);
    m_view->setPalette(palette);

    auto *layout = new QVBoxLayout(m_view);
    // The stretches of 1 above and 2 below share out the spare height: with 300 spare pixels, 100
    // go above the text and 200 below it.
    layout->addStretch(1);
    m_title = new QLabel(title, m_view);
    m_title->setObjectName(QStringLiteral("placeholderTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setFont(Theme::helveticaNeue(24, Theme::Weight::Light));
    layout->addWidget(m_title);
    m_detail = new QLabel(m_view);
    m_detail->setObjectName(QStringLiteral("placeholderDetail"));
    m_detail->setAlignment(Qt::AlignCenter);
    m_detail->setWordWrap(true);
    // Device names and load messages are shown literally, even if they contain markup.
    m_detail->setTextFormat(Qt::PlainText);
    m_detail->setFont(Theme::helveticaNeue(14));
    Theme::setTextColour(m_detail, Theme::rgb(102, 102, 102));
    layout->addWidget(m_detail);
    layout->addStretch(2);
}

GRVPlaceholderView::~GRVPlaceholderView()
{
    // The pointer is null if a Qt parent has already destroyed the widget, and deleting null does
    // nothing, so neither order of destruction deletes it twice.
    delete m_view.data();
}

void GRVPlaceholderView::setDetail(const QString &detail)
{
    m_detail->setText(detail);
}

QString GRVPlaceholderView::title() const
{
    return m_title->text();
}

QString GRVPlaceholderView::detail() const
{
    return m_detail->text();
}

GRVPlaceholderPhotoPage::GRVPlaceholderPhotoPage(const std::shared_ptr<GRVIPod> &ipod, const GRVPhotoLoadResult &load)
    : m_view(localized("Left_OperateType_Navigation_1"))
{
    retLoadNewDataiPod(ipod, load);
}

void GRVPlaceholderPhotoPage::retLoadNewDataiPod(const std::shared_ptr<GRVIPod> &ipod, const GRVPhotoLoadResult &load)
{
    m_view.setDetail(describe(ipod ? ipod->deviceInfo().deviceName() : QString(), load));
}

QString GRVPlaceholderPhotoPage::describe(const QString &deviceName, const GRVPhotoLoadResult &load)
{
    const QString outcome = load.ok() ? localized("Placeholder_Library_Loaded") : load.message;
    // A missing device gives an empty name, which drops the first line instead of leaving a blank
    // one.
    return deviceName.isEmpty() ? outcome : deviceName + QLatin1Char('\n') + outcome;
}

GRVPlaceholderImportPage::GRVPlaceholderImportPage()
    : m_view(localized("Left_OperateType_Navigation_2"))
{
}

void GRVPlaceholderImportPage::numberOfStatistics()
{
    NotificationCenter::defaultCenter().postNotification(
        GRVStatisticsNotification::Count, {},
        {{GRVStatisticsNotification::TotalCount, 0}, {GRVStatisticsNotification::TagType, QStringLiteral("other")}});
}

GRVPlaceholderConvertPage::GRVPlaceholderConvertPage()
    : m_view(localized("Left_OperateType_Navigation_3"))
{
}

GRVPlaceholderPhotoJunkPage::GRVPlaceholderPhotoJunkPage()
    : m_view(localized("Left_OperateType_Navigation_4"))
{
}
