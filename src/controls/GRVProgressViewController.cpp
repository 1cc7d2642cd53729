#include "GRVProgressViewController.h"

#include "ControlsLog.h"
#include "DesktopServices.h"
#include "Dispatch.h"
#include "GRVAnimateProgressBar.h"
#include "GRVAnimation.h"
#include "GRVIPod.h"
#include "GRVInformation.h"
#include "GRVInformationManager.h"
#include "GRVRunNotices.h"
#include "GRVWhiteView.h"
#include "ImageStore.h"
#include "NotificationCenter.h"
#include "PhotoTransNotifications.h"
#include "SeenOnScreen.h"
#include "StringTable.h"
#include "TextBreaks.h"
#include "Theme.h"

#include <QLabel>
#include <QMetaMethod>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrl>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

QString text(const char *key)
{
    return StringTable::localizedString(QLatin1String(key));
}

// The moving arrows: four copies of "proImage" around a centre, redrawn at each animation step.
class ArrowsView : public QWidget
{
public:
    explicit ArrowsView(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("animationView"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setPhase(double phase)
    {
        m_phase = phase;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QPixmap image = ImageStore::shared().named(QStringLiteral("proImage"));
        if (image.isNull())
            return;
        QPainter painter(this);
        const QSizeF size = ImageStore::naturalSize(image);
        // The copies spread 180 to each side of the centre, 48 above the view's bottom edge; the
        // view is wide enough to hold them all (widgets clip what overflows them).
        const QPointF centre(width() / 2.0, height() - 48);
        for (const auto &arrow : GRVProgressViewController::arrowsAt(m_phase)) {
            painter.setOpacity(arrow.opacity);
            painter.drawPixmap(QRectF(centre.x() + arrow.dx - size.width() / 2, centre.y() - size.height() / 2,
                                      size.width(), size.height()),
                               image, QRectF(image.rect()));
        }
    }

private:
    double m_phase = 0;
};

QString likeUrlFor(const QString &type)
{
    const QString key = type == QLatin1String("export")   ? QStringLiteral("Export_LikeUrl")
                        : type == QLatin1String("import") ? QStringLiteral("Import_LikeUrl")
                                                          : QStringLiteral("Convert_LikeUrl");
    const QString address = StringTable::localizedString(key).trimmed();
    const QUrl url(address, QUrl::StrictMode);
    // Only a web address becomes a link; the key standing in for a missing text does not.
    if (url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"))
        && !url.host().isEmpty())
        return address;
    return {};
}

// A reason as a sentence of its own: its first letter capital, one full stop at its end.
QString sentence(QString words)
{
    if (!words.isEmpty())
        words[0] = words[0].toUpper();
    if (!words.endsWith(QLatin1Char('.')))
        words += QLatin1Char('.');
    return words;
}

} // namespace

// ---- pure rules ---------------------------------------------------------------------------

float GRVProgressViewController::percent(double current, double total)
{
    if (!(total > 0))
        return 0;
    return float(current / total * 100);
}

QString GRVProgressViewController::counterText(int current, int total)
{
    return text("TransComplete_Text_2").arg(current).arg(total);
}

GRVProgressViewController::ResultTexts GRVProgressViewController::resultTexts(const QString &type, int successNum,
                                                                             int allTotalCount, bool stopped,
                                                                             int renderings)
{
    const bool isExport = type == QLatin1String("export");
    const bool isImport = type == QLatin1String("import");
    ResultTexts texts;
    // An import that brought nothing failed, whatever total it counted; it has nothing to show.
    const bool nothingImported = isImport && !stopped && successNum == 0;
    texts.success = successNum == allTotalCount && !nothingImported;
    const bool transfer = isExport || isImport;
    // A run that left items out is not complete: partly done, or failed when it did none.
    if (stopped)
        texts.title = text(transfer ? "Transfer_Stopped_complete" : "Transfer_Conversion_stopped");
    else if (texts.success)
        texts.title = text(transfer ? "Transfer_Import_complete" : "Transfer_Conversion_complete");
    else if (successNum > 0)
        texts.title = text(transfer ? "Transfer_Partly_complete" : "Transfer_Conversion_partly");
    else
        texts.title = text(transfer ? "Transfer_Failed_complete" : "Transfer_Conversion_failed");
    if (stopped) {
        // A stopped run says how far it got: what it did, of how many.
        const char *format = isExport ? (renderings > 0 ? "Transfer_Export_Stopped_Renderings" : "Transfer_Export_Stopped")
                             : isImport ? "Transfer_Import_Stopped"
                                        : "Transfer_Converted_Stopped";
        texts.summary = text(format).arg(successNum).arg(allTotalCount);
        if (isExport && renderings > 0)
            texts.summary = texts.summary.arg(renderings);
    } else if (nothingImported) {
        texts.summary = text("Transfer_Import_Nothing");
    } else if (isExport && renderings > 0) {
        texts.summary = texts.success ? text("Transfer_Export_success_Renderings").arg(successNum).arg(renderings)
                                      : text("Transfer_Export_Failed_Renderings")
                                            .arg(allTotalCount)
                                            .arg(allTotalCount - successNum)
                                            .arg(renderings);
    } else if (texts.success) {
        texts.summary = text(isExport   ? "Transfer_Export_success"
                             : isImport ? "Transfer_Import_success"
                                        : "Transfer_Converted_success")
                            .arg(successNum);
    } else {
        texts.summary = text(isExport   ? "Transfer_Export_Failed"
                             : isImport ? "Transfer_Import_Failed"
                                        : "Transfer_Converted_Failed")
                            .arg(allTotalCount)
                            .arg(allTotalCount - successNum);
    }
    if (!nothingImported)
        texts.linkText = text(isImport ? "Transfer_Import_endBtn_success" : "Transfer_endBtn_success");
    texts.likeUrl = likeUrlFor(type);
    return texts;
}

QString GRVProgressViewController::leftOutText(const QStringList &leftOut)
{
    if (leftOut.isEmpty())
        return {};
    QStringList lines{text("Transfer_Left_Out_Title")};
    for (qsizetype i = 0; i < std::min(leftOut.size(), kLeftOutShown); ++i)
        lines << leftOut[i];
    if (leftOut.size() > kLeftOutShown)
        lines << text("Transfer_Left_Out_More").arg(leftOut.size() - kLeftOutShown);
    return lines.join(QLatin1Char('\n'));
}

GRVProgressViewController::ResultTexts GRVProgressViewController::errorTexts(const QString &error, int current,
                                                                            int total, bool folderLink)
{
    ResultTexts texts;
    texts.title = text("Transfer_Error_complete");
    const QString reason = error.isEmpty() ? text("MSG_SystemError_Unknown_Error") : StringTable::localizedString(error);
    texts.summary = text("Transfer_Error_Failed").arg(reason).arg(current).arg(total);
    if (folderLink) {
        texts.linkText = text("Transfer_endBtn_success");
        texts.summary += QLatin1Char(' ') + texts.linkText;
    }
    return texts;
}

QString GRVProgressViewController::summaryHtml(const QString &summary, const QString &linkText)
{
    const int at = linkText.isEmpty() ? -1 : int(summary.indexOf(linkText));
    QString body;
    // A folder path in it wraps between its folders.
    const auto plain = [](const QString &text) { return TextBreaks::atPathSeparators(text).toHtmlEscaped(); };
    if (at < 0) {
        body = plain(summary);
    } else {
        const QString escapedLink = linkText.toHtmlEscaped();
        body = plain(summary.left(at))
               + QStringLiteral("<a href=\"%1\" style=\"color:#0da5ec; text-decoration:none\">%1</a>").arg(escapedLink)
               + plain(summary.mid(at + linkText.size()));
    }
    return QStringLiteral("<div align=\"center\" style=\"white-space:pre-wrap; line-height:130%\">%1</div>").arg(body);
}

std::array<GRVProgressViewController::Arrow, 4> GRVProgressViewController::arrowsAt(double phase)
{
    // The four copies of the picture: the outer two slide at a constant dimness, the middle two
    // brighten and fade as they pass; each cycle lasts a second.
    static const AnimationSpec moves[] = {GRVAnimation::moveX(1, -90.0, -180.0), GRVAnimation::moveX(1, 0.0, -90.0, 0),
                                          GRVAnimation::moveX(1, 90.0, 0.0, 0), GRVAnimation::moveX(1, 180.0, 90.0)};
    static const AnimationSpec brighten = GRVAnimation::opacityChange_Animation(0, 0.2, 1.0, 1);
    static const AnimationSpec fade = GRVAnimation::opacityChange_Animation(0, 1.0, 0.2, 1);
    auto dx = [phase](int i) { return GRVAnimation::valueAt(moves[i], phase).toDouble(); };
    return {{{dx(0), 0.2},
             {dx(1), GRVAnimation::valueAt(brighten, phase).toDouble()},
             {dx(2), GRVAnimation::valueAt(fade, phase).toDouble()},
             {dx(3), 0.2}}};
}

// ---- building -------------------------------------------------------------------------------

GRVProgressViewController::GRVProgressViewController(QWidget *parent)
    : GRVProgressViewController(QString(), nullptr, parent)
{
}

GRVProgressViewController::GRVProgressViewController(std::shared_ptr<GRVIPod> iPod, QObject *delegate,
                                                     QWidget *parent)
    : GRVProgressViewController(iPod ? iPod->uniqueKey() : QString(), delegate, parent)
{
    m_iPod = std::move(iPod);
}

GRVProgressViewController::GRVProgressViewController(const QString &iPodKey, QObject *delegate, QWidget *parent)
    : QWidget(parent)
    , m_iPodKey(iPodKey)
    , m_delegate(delegate)
    , m_page(parent)
    , m_information(&GRVInformationManager::shareInstance())
    , m_nc(&NotificationCenter::defaultCenter())
{
    setObjectName(QStringLiteral("GRVProgressViewController"));
    m_resultSeen = new SeenOnScreen(this);
    build();
    // Last: from here on the runs' threads may call in.
    addCustomObserver();
    Dispatch::after(0, this, [this] { move_Animation(); });
}

GRVProgressViewController::~GRVProgressViewController()
{
    removeObservers();
}

void GRVProgressViewController::setInformationManager(GRVInformationManager *manager)
{
    m_information = manager ? manager : &GRVInformationManager::shareInstance();
}

void GRVProgressViewController::build()
{
    resize(520, 300);
    auto label = [](QWidget *parent, const char *outlet, const QRect &frame, const QFont &font) {
        auto *field = new QLabel(parent);
        field->setObjectName(QLatin1String(outlet));
        field->setTextFormat(Qt::PlainText);
        field->setAlignment(Qt::AlignCenter);
        field->setFont(font);
        field->setGeometry(frame);
        return field;
    };
    auto panel = [this](const char *outlet) {
        auto *view = new GRVWhiteView(rect(), this);
        view->setObjectName(QLatin1String(outlet));
        view->setBackgroundColor(QColor(Qt::transparent));
        view->setIsRegistedTextView(true);
        return view;
    };
    m_cleanView = panel("cleanView");
    m_titleStr = label(m_cleanView, "titleStr", QRect(20, 40, 480, 24), Theme::helveticaNeue(14));
    auto *arrows = new ArrowsView(m_cleanView);
    arrows->setGeometry(50, 72, 420, 96);
    m_animationView = arrows;
    m_bar = new GRVAnimateProgressBar(QRect(60, 190, 400, 8), m_cleanView);
    m_bar->setObjectName(QStringLiteral("animateProgressView"));
    m_bar->reInit();
    m_progressTag = label(m_cleanView, "progressTag", QRect(20, 206, 480, 20), Theme::helveticaNeue(12));
    Theme::setTextColour(m_progressTag, QColor::fromRgbF(0.4f, 0.4f, 0.4f));

    m_resultView = panel("resultView");
    m_resultView->hide();
    m_completeTitleText = label(m_resultView, "completeTitleText", QRect(20, 70, 480, 28), Theme::helveticaNeue(18));
    // The summary scrolls within the page where it is taller than the room below the title (a
    // long list of what a run left out).
    m_textScroll = new QScrollArea(m_resultView);
    m_textScroll->setObjectName(QStringLiteral("textViewScroll"));
    m_textScroll->setGeometry(40, 110, 440, 70);
    m_textScroll->setFrameShape(QFrame::NoFrame);
    m_textScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_textScroll->setWidgetResizable(false);
    m_textScroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_textView = label(nullptr, "textView", QRect(0, 0, 440, 70), Theme::helveticaNeue(12));
    m_textScroll->setWidget(m_textView);
    m_textView->setTextFormat(Qt::RichText);
    m_textView->setWordWrap(true);
    m_textView->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    Theme::setTextColour(m_textView, Theme::rgb(115, 115, 115));
    connect(m_textView, &QLabel::linkActivated, this, &GRVProgressViewController::textViewClickedOnLink);
    m_likeLink = label(m_resultView, "likeLink", QRect(40, 190, 440, 20), Theme::helveticaNeue(12));
    m_likeLink->setTextFormat(Qt::RichText);
    m_likeLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(m_likeLink, &QLabel::linkActivated, this,
            [](const QString &address) { DesktopServices::current().openUrlOrSay(QUrl(address)); });

    m_arrows = new QVariantAnimation(this);
    m_arrows->setStartValue(0.0);
    m_arrows->setEndValue(1.0);
    m_arrows->setDuration(ArrowCycleMs);
    m_arrows->setLoopCount(-1);
    connect(m_arrows, &QVariantAnimation::valueChanged, arrows,
            [arrows](const QVariant &phase) { arrows->setPhase(phase.toDouble()); });
}

bool GRVProgressViewController::arrowsRunning() const
{
    return m_arrows->state() == QAbstractAnimation::Running;
}

void GRVProgressViewController::move_Animation()
{
    if (m_state == State::Progress && isObserving())
        m_arrows->start();
}

// ---- notifications ---------------------------------------------------------------------------

void GRVProgressViewController::addCustomObserver()
{
    // Each handler runs on the poster's thread and moves its work to the view's thread; the
    // view as context drops work that arrives after it is gone.
    m_tokens.append(m_nc->addObserver(GRVTransferNotification::CurrentMessage, [this](const Notification &n) {
        if (isForeign(n))
            return;
        Dispatch::after(0, this, [this, message = n.object.toString()] { transMessage(message); });
    }, this));
    m_tokens.append(m_nc->addObserver(GRVTransferNotification::CounterProgress, [this](const Notification &n) {
        if (isForeign(n))
            return;
        Dispatch::after(0, this, [this, info = n.userInfo] { transCount(info); });
    }, this));
    m_tokens.append(m_nc->addObserver(GRVTransferNotification::Complete, [this](const Notification &n) {
        if (isForeign(n))
            return;
        Dispatch::after(0, this, [this, info = n.userInfo] {
            if (m_state == State::Progress && !m_detached)
                m_completionInfo = info;
        });
        Dispatch::after(ResultDelayMs, this, [this, info = n.userInfo] { transComplete(info); });
    }, this));
    m_tokens.append(m_nc->addObserver(GRVTransferNotification::Error, [this](const Notification &n) {
        if (isForeign(n))
            return;
        Dispatch::after(0, this, [this, error = n.object.toString(), info = n.userInfo] { transError(error, info); });
    }, this));
    m_tokens.append(NotificationCenter::defaultCenter().addObserver(GRVTransferNotification::BackView, [this](const Notification &n) {
        // Only the run of the page that holds this view detaches it (the notice names the page
        // its run asked over). Work already on its way to the view is dropped from now on; the
        // registrations go on the view's thread.
        QObject *page = n.object.value<QObject *>();
        if (!page || page != m_page)
            return;
        m_detached = true;
        Dispatch::after(0, this, [this] { removeObservers(); });
    }, this));
}

void GRVProgressViewController::removeObservers()
{
    // The "backView" observer lives on the default centre, the others on m_nc (often the same).
    for (quint64 token : std::as_const(m_tokens)) {
        m_nc->removeObserver(token);
        NotificationCenter::defaultCenter().removeObserver(token);
    }
    m_tokens.clear();
}

bool GRVProgressViewController::isForeign(const Notification &notification) const
{
    const QString key = notification.userInfo.value(GRVTransferNotification::IPodUniqueKey).toString();
    return !key.isEmpty() && !m_iPodKey.isEmpty() && key != m_iPodKey;
}

void GRVProgressViewController::transMessage(const QString &message)
{
    if (m_state != State::Progress || m_detached)
        return;
    m_titleStr->setText(message);
}

void GRVProgressViewController::transCount(const QVariantMap &userInfo)
{
    if (m_state != State::Progress || m_detached)
        return;
    const double current = userInfo.value(GRVTransferNotification::CurItemIndex).toDouble();
    const double total = userInfo.value(GRVTransferNotification::TotalItemCount).toDouble();
    m_allTotalCount = int(total);
    m_lastIndex = int(current);
    m_progressTag->setText(counterText(int(current), int(total)));
    const float value = percent(current, total);
    if (value == 100)
        m_bar->setProgressWithOutAnimation(value);
    else
        m_bar->setProgress(value);
}

void GRVProgressViewController::transComplete(const QVariantMap &userInfo)
{
    if (m_state != State::Progress || m_detached)
        return;
    if (userInfo.contains(GRVTransferNotification::ExportPath))
        m_exprotPath = userInfo.value(GRVTransferNotification::ExportPath).toString();
    showResult(completionTexts(userInfo));
}

GRVProgressViewController::ResultTexts GRVProgressViewController::completionTexts(const QVariantMap &userInfo) const
{
    // A run that names its total (what was chosen, the items it left out before copying
    // included) is counted by it; else by the items it counted.
    const int total = userInfo.contains(GRVTransferNotification::TotalItemCount)
                          ? userInfo.value(GRVTransferNotification::TotalItemCount).toInt()
                          : m_allTotalCount;
    ResultTexts texts = resultTexts(userInfo.value(GRVTransferNotification::Type).toString(),
                                    userInfo.value(GRVTransferNotification::SuccessNum).toInt(), total,
                                    userInfo.value(GRVTransferNotification::Stopped).toBool(),
                                    userInfo.value(GRVTransferNotification::Renderings).toInt());
    // The reason a run that did nothing failed, once: not again for each item it left out.
    QStringList leftOut = userInfo.value(GRVTransferNotification::LeftOut).toStringList();
    if (const QString why = userInfo.value(GRVTransferNotification::FailureReason).toString().trimmed();
        !why.isEmpty() && texts.summary == text("Transfer_Import_Nothing")) {
        texts.summary = text("Transfer_Import_Nothing_Why").arg(sentence(why));
        leftOut.removeIf([&why](const QString &line) { return line.endsWith(QStringLiteral(": ") + why); });
    }
    // Photos the run copied to the computer before the device replaced them: said, not opened.
    if (const QString note = userInfo.value(GRVTransferNotification::RescueNote).toString(); !note.isEmpty())
        texts.summary += QStringLiteral("\n") + note;
    if (const QString leftOutLines = leftOutText(leftOut); !leftOutLines.isEmpty())
        texts.summary += QStringLiteral("\n") + leftOutLines;
    return texts;
}

std::optional<GRVProgressViewController::Completion> GRVProgressViewController::completion() const
{
    if (!m_completionInfo)
        return std::nullopt;
    const QString type = m_completionInfo->value(GRVTransferNotification::Type).toString();
    return Completion{completionTexts(*m_completionInfo),
                      type == QLatin1String("export") ? m_completionInfo->value(GRVTransferNotification::ExportPath).toString()
                                                      : QString()};
}

bool GRVProgressViewController::resultSeen() const
{
    return m_state == State::Result && m_resultSeen->seen();
}

GRVRunNotice GRVProgressViewController::Completion::notice() const
{
    GRVRunNotice notice{texts.summary, folder, {}};
    // The summary is one translated text with the link's words inside it, anywhere: nothing is
    // cut out of it. When it lacks those words, the shown result had no link and the page adds one.
    notice.linkInText = !folder.isEmpty() && !texts.linkText.isEmpty() && texts.summary.contains(texts.linkText);
    return notice;
}

void GRVProgressViewController::transError(const QString &error, const QVariantMap &userInfo)
{
    if (m_state != State::Progress || m_detached)
        return;
    // A run that says how far it got (the items done whole) is believed over the last counter,
    // which names the item under way.
    const int done = userInfo.contains(GRVTransferNotification::CurItemIndex)
                         ? userInfo.value(GRVTransferNotification::CurItemIndex).toInt()
                         : m_lastIndex;
    const int total = userInfo.contains(GRVTransferNotification::TotalItemCount)
                          ? userInfo.value(GRVTransferNotification::TotalItemCount).toInt()
                          : m_allTotalCount;
    const QString folder = userInfo.value(GRVTransferNotification::ExportPath).toString();
    if (!folder.isEmpty())
        m_exprotPath = folder;
    showResult(errorTexts(error, done, total, !folder.isEmpty()));
}

void GRVProgressViewController::fitResultText()
{
    // The summary takes the lines it needs (what a run left out can be a long list): the link
    // under it and the view itself follow it down, never over it. Where the page has no room
    // for every line, the summary scrolls from its first line.
    constexpr int kTextHeight = 70;   // the room the summary has in the view's own size
    constexpr int kGap = 10;
    const QRect area = m_textScroll->geometry();
    const int pageRoom = parentWidget() ? parentWidget()->height() - y() : QWIDGETSIZE_MAX;
    const int room = std::max(kTextHeight, pageRoom - area.y() - m_likeLink->height() - 3 * kGap);
    int textWidth = area.width();
    int needed = m_textView->heightForWidth(textWidth);
    const bool scrolls = needed > room;
    if (scrolls) {
        textWidth -= m_textScroll->verticalScrollBar()->sizeHint().width();
        needed = m_textView->heightForWidth(textWidth);
    }
    m_textView->resize(textWidth, std::max(kTextHeight, needed));
    m_textScroll->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_textScroll->resize(area.width(), scrolls ? room : m_textView->height());
    m_textScroll->verticalScrollBar()->setValue(0);
    m_likeLink->move(m_likeLink->x(), m_textScroll->geometry().bottom() + kGap);
    const int height = std::max(m_cleanView->height(), m_likeLink->geometry().bottom() + 2 * kGap);
    m_resultView->resize(width(), height);
    resize(width(), height);
}

void GRVProgressViewController::showResult(const ResultTexts &texts)
{
    m_state = State::Result;
    // Later notifications of this run are no longer heard; "backView" goes too, as there is
    // nothing left for it to stop.
    removeObservers();
    m_arrows->stop();
    m_bar->stopAnimation();
    m_completeTitleText->setText(texts.title);
    m_linkText = texts.linkText;
    m_textView->setText(summaryHtml(texts.summary, texts.linkText));
    fitResultText();
    if (texts.likeUrl.isEmpty()) {
        m_likeLink->clear();
    } else {
        const QString escaped = texts.likeUrl.toHtmlEscaped();
        m_likeLink->setText(
            QStringLiteral("<a href=\"%1\" style=\"color:#0da5ec; text-decoration:none\">%1</a>").arg(escaped));
    }
    m_cleanView->hide();
    m_resultView->show();
    m_resultView->raise();
    m_resultSeen->watch(m_resultView);
    Q_EMIT resultShown();
}

void GRVProgressViewController::textViewClickedOnLink(const QString &link)
{
    if (link == text("Transfer_endBtn_success")) {
        if (m_exprotPath.isEmpty()) {
            const auto information = m_information->information(m_iPodKey);
            if (information)
                m_exprotPath = information->currentExportPath();
        }
        if (m_exprotPath.isEmpty())
            qCWarning(lcControls) << "no export folder to show";
        else
            DesktopServices::current().openFolderOrSay(m_exprotPath);
        return;
    }
    const auto information = m_information->information(m_iPodKey);
    const bool intoLibrary = information && information->currentImportPath() == text("Show_PhotoLibrary_Btn");
    const bool connected = isSignalConnected(QMetaMethod::fromSignal(&GRVProgressViewController::importJumpRequested));
    Q_EMIT importJumpRequested(intoLibrary);
    QObject *delegate = m_delegate;
    if (delegate && delegate->metaObject()->indexOfMethod("importJumpView(bool)") >= 0)
        QMetaObject::invokeMethod(delegate, "importJumpView", Qt::DirectConnection, Q_ARG(bool, intoLibrary));
    else if (!connected)
        qCWarning(lcControls) << "nobody shows the imported photos";
}
