/*
 * Shows the outcome of an update check in a fixed-size dialog and sends the user to a download
 * page. The constructor builds a text area with a waiting text and three hidden buttons;
 * updaterStatus() then replaces the text, and shows the buttons only for a newer release that
 * comes with a description. That description stays in m_updateInfo, where renderNotes() reads it
 * at once and updateNow() on a click. Both go through chosenNotes(), so the notes and the download
 * address follow the same language rule.
 */
#include "GRVUpgradeWindowController.h"

#include "GRVBottomUpFrame.h"
#include "GRVDesktop.h"
#include "GRVGeneralButton.h"
#include "GRVSoftWareInfo.h"
#include "GRVUpdateInfo.h"
#include "GRVUpdateListener.h"
#include "GRVWhiteView.h"
#include "ImageStore.h"
#include "MyHelper.h"
#include "ShellLog.h"
#include "StringTable.h"
#include "Theme.h"
#include "UserDefaults.h"

#include <QLabel>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>

#include <cmath>

namespace {
// The notes frame starts at y 100 and is 360 - 100 - 64 - 8 = 188 high, so it ends at 288, 8
// pixels above the button strip at 360 - 64 = 296.
constexpr int kWidth = 520;
constexpr int kHeight = 360;
constexpr int kContentHeight = 64;

QString localized(const char *key)
{
    return StringTable::localizedString(QString::fromLatin1(key));
}

// Writes one block per line of text. The first line goes into the block the cursor already stands
// in, so a caller that wants a new paragraph inserts the block first, as renderNotes() does.
// lineSpacing is extra pixels between lines, not a multiple of the font height.
void appendText(QTextCursor &cursor, const QString &text, int pixelSize, qreal lineSpacing)
{
    QTextBlockFormat block;
    block.setLineHeight(lineSpacing, QTextBlockFormat::LineDistanceHeight);
    QTextCharFormat format;
    format.setFont(Theme::helveticaNeue(pixelSize));
    format.setForeground(Qt::black);
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            cursor.insertBlock(block, format);
        cursor.setBlockFormat(block);
        cursor.insertText(lines[i], format);
    }
}
} // namespace

GRVUpgradeWindowController::GRVUpgradeWindowController(GRVDesktop &desktop, QWidget *parent)
    : GRVUpgradeWindowController(desktop, nullptr, parent)
{
}

GRVUpgradeWindowController::GRVUpgradeWindowController(GRVDesktop &desktop,
                                                       std::shared_ptr<const GRVUpdateInfo> updateInfo, QWidget *parent)
    : QDialog(parent)
    , m_desktop(desktop)
    , m_updateInfo(std::move(updateInfo))
{
    setObjectName(QStringLiteral("GRVUpgradeWindowController"));
    setUpWhiteWindow(*this, QSize(kWidth, kHeight));
    qCInfo(lcShell) << "get info GRVShowAboutWindowController";

    m_corvoImageView = new QLabel(this);
    m_corvoImageView->setObjectName(QStringLiteral("corvoImageView"));
    m_corvoImageView->setPixmap(ImageStore::shared().named(QStringLiteral("update_logo")));
    m_corvoImageView->setGeometry(24, 20, 64, 64);
    m_upGradeTitle = new QLabel(this);
    m_upGradeTitle->setObjectName(QStringLiteral("upGradeTitle"));
    m_upGradeTitle->setFont(Theme::helveticaNeue(12));
    m_upGradeTitle->setText(versionLine());
    m_upGradeTitle->setGeometry(104, 42, 380, 20);

    m_middleWhiteView = new GRVWhiteView(QRect(24, 100, kWidth - 48, kHeight - 100 - kContentHeight - 8), this);
    m_middleWhiteView->setObjectName(QStringLiteral("middleWhiteView"));
    m_middleWhiteView->setIsDrawFrame(true);
    m_textView = new QTextEdit(m_middleWhiteView);
    m_textView->setObjectName(QStringLiteral("textView"));
    m_textView->setReadOnly(true);
    m_textView->setAcceptRichText(false);
    m_textView->setFrameShape(QFrame::NoFrame);
    m_textView->setGeometry(m_middleWhiteView->rect().adjusted(8, 8, -8, -8));

    m_contentView = new GRVWhiteView(QRect(0, kHeight - kContentHeight, kWidth, kContentHeight), this);
    m_contentView->setObjectName(QStringLiteral("contentView"));
    // The buttons must exist before updaterStatus() runs below, because it calls show() on them.
    loadButton();
    setPlainText(localized("update_waiting"));
    // A description given at construction counts as a report of status 1 and replaces the waiting
    // text at once; without one the window waits for a report.
    if (m_updateInfo)
        updaterStatus(1, m_updateInfo);
}

GRVUpgradeWindowController::~GRVUpgradeWindowController() = default;

void GRVUpgradeWindowController::setUpWhiteWindow(QDialog &window, const QSize &size)
{
    // An untitled window would be named after the executable by the window manager.
    window.setWindowTitle(StringTable::localizedString(QStringLiteral("Window_Title_Pro")));
    window.setFixedSize(size);
    window.setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    window.setSizeGripEnabled(false);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::white);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
}

// Version 3.1 and publish date 20240105 give "Version 3.1.20240105"; without program information
// both values are empty and "Version ." is left.
QString GRVUpgradeWindowController::versionLine()
{
    GRVSoftWareInfo *info = GRVSoftWareInfo::singleton();
    return QStringLiteral("%1 %2.%3")
        .arg(QStringLiteral("Version"), info ? info->productVersion() : QString(), info ? info->publishDate() : QString());
}

// Lays the buttons out from left to right, each as wide as its translated title plus 30 pixels.
// With title widths of 60.4 and 80, the first spans 106 to 197 (90.4 rounded up to 91) and the
// second 197 + 12 = 209 to 319.
void GRVUpgradeWindowController::loadButton()
{
    struct Spec
    {
        GRVGeneralButton **button;
        const char *name;
        const char *key;
        // 0 marks the first button, which starts at x 106 instead of following another.
        int gap;
        bool white;
    };
    const Spec specs[] = {{&m_settingBtn, "settingBtn", "update_skip_id", 0, false},
                          {&m_settingBtn1, "settingBtn1", "update_remind_id", 12, false},
                          {&m_installBtn, "installBtn", "update_install_id", 15, true}};
    double right = 0;
    for (const Spec &spec : specs) {
        const QString title = localized(spec.key);
        const int width = int(std::ceil(MyHelper::calcuTextBounds(title, 12).width() + 30));
        // Each button starts a fixed gap after the previous one's right edge.
        const int x = spec.gap == 0 ? 106 : int(std::ceil(right + spec.gap));
        // The install button's title is white: it gets the blue face, on which white reads
        // (on the light face of the other two it would not show).
        auto *button = new GRVGeneralButton(bottomUpFrame(x, 20, width, 22, kContentHeight),
                                            spec.white ? QStringLiteral("btn_smallBlun") : QStringLiteral("btn_small"),
                                            title, m_contentView);
        button->setObjectName(QString::fromLatin1(spec.name));
        button->setIsImprotBtn(true);
        button->setAttributedTitle(title, Theme::helveticaNeue(12), spec.white ? Qt::white : Qt::black);
        // Hidden explicitly, or showing the window would show the buttons along with its other
        // children.
        button->hide();
        right = x + width;
        *spec.button = button;
    }
    connect(m_settingBtn, &QAbstractButton::clicked, this, &GRVUpgradeWindowController::skipThisver);
    connect(m_settingBtn1, &QAbstractButton::clicked, this, &GRVUpgradeWindowController::remindMeLater);
    connect(m_installBtn, &QAbstractButton::clicked, this, &GRVUpgradeWindowController::updateNow);
}

void GRVUpgradeWindowController::setPlainText(const QString &text)
{
    m_textView->setPlainText(text);
}

void GRVUpgradeWindowController::updaterStatus(int status, std::shared_ptr<const GRVUpdateInfo> updateInfo)
{
    m_updateInfo = std::move(updateInfo);
    if (status == 0) {
        setPlainText(localized("update_alreadyToDate"));
        return;
    }
    // Status 1 without a description falls through to the failure text, so renderNotes() can rely
    // on m_updateInfo being set.
    if (status == 1 && m_updateInfo) {
        for (GRVGeneralButton *button : {m_settingBtn, m_settingBtn1, m_installBtn})
            button->show();
        renderNotes();
        return;
    }
    // Without an address there is nothing to try again later: say what is missing.
    setPlainText(localized(status == GRVUpdateStatus::NoAddress ? "update_noAddress" : "cantuploadVersion"));
}

QString GRVUpgradeWindowController::notesLanguage()
{
    const QStringList languages = UserDefaults::standardUserDefaults().stringArrayForKey(QStringLiteral("AppleLanguages"));
    return languages.isEmpty() ? QStringLiteral("en") : languages.first();
}

// The language must match exactly: for "de-DE" an entry marked "de" does not count, and the first
// entry is used. The result points into info's own list, so it is valid only while info lives and
// keeps that list; null means there are no entries.
const GRVUpdateLogDetail *GRVUpgradeWindowController::chosenNotes(const GRVUpdateInfo &info, const QString &language)
{
    const QList<GRVUpdateLogDetail> &entries = info.updateLogArray();
    for (const GRVUpdateLogDetail &entry : entries) {
        if (entry.language() == language)
            return &entry;
    }
    return entries.isEmpty() ? nullptr : &entries.first();
}

void GRVUpgradeWindowController::renderNotes()
{
    m_textView->clear();
    QTextCursor cursor(m_textView->document());
    // Notes come from the network: they are set as plain text, never as markup.
    appendText(cursor,
               QStringLiteral("%1 %2.%3").arg(localized("AboutWindow_id_1"), m_updateInfo->version(),
                                              m_updateInfo->buildDate()),
               14, 10);
    if (const GRVUpdateLogDetail *notes = chosenNotes(*m_updateInfo, notesLanguage())) {
        for (const QString &line : notes->updateLogs()) {
            // A fresh block for appendText() to fill. The version line followed by the notes
            // "a\nb" and "c" gives four blocks.
            cursor.insertBlock();
            appendText(cursor, line, 12, 8);
        }
    }
    // The insertions carried the view's own cursor to the end; moving it back makes long notes
    // open at the version line.
    m_textView->moveCursor(QTextCursor::Start);
}

// The string table's address is replaced only by an offered one that passes both tests, so a
// missing description, an empty list of notes and a rejected address all lead to the same default
// page.
QUrl GRVUpgradeWindowController::downloadUrl(const GRVUpdateInfo *info)
{
    QUrl url(localized("url_pc_download"));
    if (info) {
        if (const GRVUpdateLogDetail *notes = chosenNotes(*info, notesLanguage())) {
            // The checker only keeps https addresses; anything else falls back to our own page.
            const QUrl offered(notes->updateUrl());
            if (offered.scheme() == QLatin1String("https") && GRVDesktop::isWebAddress(offered))
                url = offered;
        }
    }
    return url;
}

void GRVUpgradeWindowController::updateNow()
{
    if (!m_desktop.openURL(downloadUrl(m_updateInfo.get())))
        qCWarning(lcShell) << "the download page could not be opened";
}

void GRVUpgradeWindowController::skipThisver()
{
    close();
}

void GRVUpgradeWindowController::remindMeLater()
{
    close();
}

QString GRVUpgradeWindowController::shownText() const
{
    return m_textView->toPlainText();
}

bool GRVUpgradeWindowController::buttonsShown() const
{
    // isHidden() reflects show() on the button itself, while isVisible() would also be false as
    // long as the window is not on screen. One button stands for all three, as they are shown
    // together.
    return !m_installBtn->isHidden();
}

QString GRVUpgradeWindowController::upGradeTitle() const
{
    return m_upGradeTitle->text();
}
