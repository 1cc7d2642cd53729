/*
 * Builds a dialog from hand-placed labels and a column of link buttons, and opens web pages
 * through the GRVDesktop handed in. The constructor fills the upper part and calls loadViewLable,
 * which makes the buttons from a table. Each button's handler passes a key to open, which looks
 * the address up in the string table, so addresses are kept with the texts. The desktop is held by
 * reference and must outlive the dialog.
 */
#include "GRVGRVShowAboutWindowController.h"

#include "GRVDesktop.h"
#include "GRVLinkButton.h"
#include "GRVUpgradeWindowController.h"
#include "ImageStore.h"
#include "ShellLog.h"
#include "StringTable.h"
#include "Theme.h"

#include <QLabel>

namespace {
constexpr int kWidth = 360;
constexpr int kHeight = 300;

QString localized(const char *key)
{
    return StringTable::localizedString(QString::fromLatin1(key));
}
} // namespace

GRVGRVShowAboutWindowController::GRVGRVShowAboutWindowController(GRVDesktop &desktop, QWidget *parent)
    : QDialog(parent)
    , m_desktop(desktop)
{
    setObjectName(QStringLiteral("GRVGRVShowAboutWindowController"));
    GRVUpgradeWindowController::setUpWhiteWindow(*this, QSize(kWidth, kHeight));

    m_corvoImageVIew = new QLabel(this);
    m_corvoImageVIew->setObjectName(QStringLiteral("corvoImageVIew"));
    m_corvoImageVIew->setPixmap(ImageStore::shared().named(QStringLiteral("about_logo")));
    // Centred: (360 - 96) / 2 puts the logo at x = 132.
    m_corvoImageVIew->setGeometry((kWidth - 96) / 2, 28, 96, 96);
    auto *name = new QLabel(QStringLiteral("CorvoPhoto"), this);
    name->setAlignment(Qt::AlignCenter);
    name->setFont(Theme::helveticaNeue(20, Theme::Weight::Light));
    name->setGeometry(0, 132, kWidth, 28);
    m_versionTitle = new QLabel(this);
    m_versionTitle->setObjectName(QStringLiteral("versionTitle"));
    m_versionTitle->setAlignment(Qt::AlignCenter);
    m_versionTitle->setFont(Theme::helveticaNeue(12, Theme::Weight::Light));
    m_versionTitle->setText(GRVUpgradeWindowController::versionLine());
    m_versionTitle->setGeometry(0, 162, kWidth, 18);
    loadViewLable();
}

void GRVGRVShowAboutWindowController::loadViewLable()
{
    // One row per link. The first field points at the member that receives the button, so a
    // further link needs a row, a member and a handler.
    struct Link
    {
        GRVLinkButton **button;
        const char *name;
        const char *key;
        void (GRVGRVShowAboutWindowController::*action)();
    };
    const Link links[] = {
        {&m_whatIsCorvoPhotoStr, "whatIsCorvoPhotoStr", "AboutWindow_Description", &GRVGRVShowAboutWindowController::whatIsCorvoBtn},
        {&m_faceBookTitle, "faceBookTitle", "AboutWindow_LikeUs", &GRVGRVShowAboutWindowController::faceBookBtn},
        {&m_askForHelpStr, "askForHelpStr", "AboutWindow_Help", &GRVGRVShowAboutWindowController::askForHelpBtn},
    };
    // The rows come to y = 200, 226 and 252, inside the height of 300.
    int y = 200;
    for (const Link &link : links) {
        auto *button = new GRVLinkButton(localized(link.key), this);
        button->setObjectName(QString::fromLatin1(link.name));
        button->setFont(Theme::helveticaNeue(12, Theme::Weight::Light));
        button->setTextColor(QColor(0, 160, 233));
        button->setNoUnderlineLink();
        // Sized once text and font are set, because the centring below reads the width: a button
        // 100 wide goes to x = 130.
        button->sizeToFit();
        button->move((kWidth - button->width()) / 2, y);
        y += 26;
        connect(button, &QAbstractButton::clicked, this, link.action);
        *link.button = button;
    }
}

void GRVGRVShowAboutWindowController::open(const char *key)
{
    // A refused or failed address is only logged, by its key; the user gets no message.
    if (!m_desktop.openURL(QUrl(localized(key))))
        qCWarning(lcShell) << "could not open" << key;
}

void GRVGRVShowAboutWindowController::whatIsCorvoBtn()
{
    open("url_corvo_home");
}

void GRVGRVShowAboutWindowController::faceBookBtn()
{
    open("url_facebook");
}

void GRVGRVShowAboutWindowController::askForHelpBtn()
{
    open("ContactUs_url");
}

QString GRVGRVShowAboutWindowController::versionTitle() const
{
    return m_versionTitle->text();
}
