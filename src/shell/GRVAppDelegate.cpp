/*
 * Turns menu commands and application events into work, reaching windows only through the hooks
 * and the host set on it. An update check runs in a GRVCheckUpdater owned here, which reports back
 * through UpdaterStatus; a log bundle is built on a one-thread pool and its result is posted back
 * to this object's thread. At quit the pending check is dropped, the stop hooks and the pool share
 * one deadline, and the temporary folder goes last. The window hooks must be set before launching,
 * which otherwise returns false.
 */
#include "GRVAppDelegate.h"

#include "GRVCheckUpdater.h"
#include "GRVDesktop.h"
#include "GRVLogManager.h"
#include "GRVSendLogFile.h"
#include "GRVSoftWareInfo.h"
#include "GRVSystemDesktop.h"
#include "GRVUpdateInfo.h"
#include "GRVUpdateWindowHost.h"
#include "ShellFiles.h"
#include "ShellLog.h"
#include "StringTable.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <filesystem>

GRVAppDelegate::GRVAppDelegate(QObject *parent)
    : GRVAppDelegate(Environment(), parent)
{
}

GRVAppDelegate::GRVAppDelegate(Environment environment, QObject *parent)
    : QObject(parent)
    , m_env(std::move(environment))
{
    // A desktop passed in stays the caller's. Otherwise the delegate owns one, and m_env.desktop
    // points at it, so the other methods need only that one pointer.
    if (!m_env.desktop) {
        m_ownDesktop = std::make_unique<GRVSystemDesktop>();
        m_env.desktop = m_ownDesktop.get();
    }
    m_env.services.resolve();
    if (m_env.documentsFolder.isEmpty())
        m_env.documentsFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (m_env.documentsFolder.isEmpty())
        m_env.documentsFolder = QDir::homePath() + QStringLiteral("/Documents");
    m_bundlePool.setMaxThreadCount(1);
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &GRVAppDelegate::applicationWillTerminate);
}

GRVAppDelegate::~GRVAppDelegate()
{
    // The checker holds this object as its listener, so it goes first. The pool is then waited for
    // without a limit, because its task captures this object and posts its result here.
    m_checker.reset();
    m_bundlePool.waitForDone();
}

GRVAppDelegate::StopHookId GRVAppDelegate::addStopHook(StopHook hook)
{
    // Ids start at 1 and are not reused after a removal, so a late removeStopHook cannot hit a
    // newer hook.
    m_stopHooks.emplace_back(++m_lastStopHookId, std::move(hook));
    return m_lastStopHookId;
}

void GRVAppDelegate::removeStopHook(StopHookId id)
{
    std::erase_if(m_stopHooks, [id](const auto &entry) { return entry.first == id; });
}

void GRVAppDelegate::awakeFromNib()
{
    m_env.services.defaults->setObject(QStringList{QStringLiteral("en")}, QStringLiteral("AppleLanguages"));
    if (!StringTable::loadLanguage(QStringLiteral("en")))
        qCWarning(lcShell) << "the English string table is missing; texts show their keys";
}

QList<GRVAppDelegate::MenuTitle> GRVAppDelegate::loadToolBarTitle() const
{
    QList<MenuTitle> titles;
    // The window title must stay the first entry, as GRVAppWindowSide::showMainWindow takes
    // titles.first() for it. The six menu items below follow in order.
    titles.append({QStringLiteral("titleName"),
                   m_env.services.software->getProductTitle().value_or(StringTable::localizedString(QStringLiteral("Window_Title_Pro")))});
    const std::pair<const char *, const char *> items[] = {
        {"aboutMenuItem", "Menu_About"},
        {"cheakUpdateMenuItem", "Menu_Updates"},
        {"sendLogMenuItem", "SendLogWindow_sendLog_Title"},
        {"homeMenuItem", "Menu_HomePage"},
        {"guideMenuItem", "Menu_ContactUs"},
        {"fackBookItem", "Menu_Facebook"},
    };
    for (const auto &[item, key] : items)
        titles.append({QLatin1String(item), StringTable::localizedString(QLatin1String(key))});
    return titles;
}

bool GRVAppDelegate::applicationDidFinishLaunching()
{
    // There is no Applications folder to offer a move into on this platform.
    if (!m_windowHooks.showMainWindow)
        return false;
    const bool shown = m_windowHooks.showMainWindow();
    if (!shown)
        qCWarning(lcShell) << "the main window could not be created";
    return shown;
}

void GRVAppDelegate::applicationWillTerminate()
{
    // An update check still waiting for its answer has nothing left to tell.
    m_checker.reset();

    // Running work first reaches a safe point (sync lock released, database written back);
    // only then may its files in the temporary folder go.
    const QDeadlineTimer deadline(m_env.stopTimeoutMs);
    // Every hook is asked to stop before the first is waited for, so their work winds down at the
    // same time. The waits share the one deadline: with 15000 ms, a first hook that takes 9000
    // leaves 6000 for the others and the pool.
    for (const auto &[id, hook] : m_stopHooks) {
        if (hook.requestStop)
            hook.requestStop();
    }
    for (const auto &[id, hook] : m_stopHooks) {
        if (hook.waitUntilStopped && !hook.waitUntilStopped(deadline))
            qCWarning(lcShell).noquote() << "quit: did not wait longer for" << hook.name;
    }
    // The lower bound of zero matters, as QThreadPool takes a negative time to mean no limit.
    if (!m_bundlePool.waitForDone(int(qMax<qint64>(deadline.remainingTime(), 0))))
        qCWarning(lcShell) << "quit: the log bundle is still being built";

    ShellFiles::removeTree(m_env.services.tempFolder);
}

void GRVAppDelegate::aboutMeneItem()
{
    if (m_windowHooks.runAboutWindow)
        m_windowHooks.runAboutWindow();
}

void GRVAppDelegate::checkUpMenuItem()
{
    // Stays set for the delegate's lifetime: from here on UpdaterStatus no longer offers an
    // optional release found by an automatic check.
    m_hasCheckUpdateBymanual = true;
    if (m_updateWindowHost)
        m_updateWindowHost->newUpdateWindow();

    GRVCheckUpdater::Environment environment;
    environment.services = m_env.services;
    environment.network = m_env.network;
    environment.timeoutMs = m_env.updateTimeoutMs;
    // The previous check, if it is still waiting, goes with its window.
    m_checker = std::make_unique<GRVCheckUpdater>(true, environment);
    m_checker->setListener(this);
    m_checker->checkUpdate();

    // This call blocks in the window's modal loop, so the check is started before it. Answers,
    // even an immediate refusal of the address, come through the event loop and so reach a window
    // that is already running.
    if (m_updateWindowHost)
        m_updateWindowHost->runUpdateWindow();
}

void GRVAppDelegate::UpdaterStatus(int status, std::shared_ptr<const GRVUpdateInfo> UpdateInfo, bool Manual)
{
    if (!m_updateWindowHost)
        return;
    if (Manual) {
        m_updateWindowHost->updaterStatus(status, std::move(UpdateInfo));
        return;
    }
    // Automatic checks: no part of the program starts one.
    const bool offered = status == GRVUpdateStatus::NewRelease && !m_hasCheckUpdateBymanual && UpdateInfo
        && UpdateInfo->isauto();
    // A mandatory update brings the window up even when nothing is offered, for instance after a
    // failed automatic check; the info passed on is then null.
    if (!offered && !m_env.services.software->checkMustUpdate())
        return;
    // Out of the checker's report, so that the checker may be replaced while the window runs.
    QMetaObject::invokeMethod(this, [this, info = std::move(UpdateInfo)] {
        if (m_updateWindowHost)
            m_updateWindowHost->showUpdatewindowByBackGround(info);
    }, Qt::QueuedConnection);
}

QString GRVAppDelegate::logBundleFolder() const
{
    return m_env.documentsFolder + QLatin1Char('/') + QLatin1String(kBundleFolderName);
}

void GRVAppDelegate::sendLogitem()
{
    if (m_sendingLog) {
        qCInfo(lcShell) << "a log bundle is already being made; the request is ignored";
        return;
    }
    m_sendingLog = true;

    GRVSendLogFile::Environment bundle;
    bundle.services = m_env.services;
    if (m_env.prepareLogBundle)
        m_env.prepareLogBundle(bundle);
    // The worker gets its own copy of the environment and the folder and reads no members.
    // m_sendingLog is cleared and the desktop called only in the queued part, on this object's
    // thread.
    m_bundlePool.start([this, bundle = std::move(bundle), folder = logBundleFolder()] {
        const BundleResult result = buildAndPlaceLogBundle(bundle, folder);
        QMetaObject::invokeMethod(this, [this, result] {
            m_sendingLog = false;
            if (result.ok)
                m_env.desktop->revealFile(result.path);
            Q_EMIT logBundleFinished(result.ok, result.path);
        }, Qt::QueuedConnection);
    });
}

GRVAppDelegate::BundleResult GRVAppDelegate::buildAndPlaceLogBundle(const GRVSendLogFileEnvironment &environment,
                                                                    const QString &folder)
{
    GRVLogManager &log = *environment.services.log;
    auto failed = [&log](const QString &why) {
        qCWarning(lcShell).noquote() << "log bundle:" << why;
        log.writeInfoLog(QStringLiteral("Send Log-File failed!"));
        return BundleResult{};
    };
    GRVSendLogFile builder(environment);
    QString error;
    if (!builder.sendLogFile(&error))
        return failed(error);
    const QString zip = builder.sendLogZipPath();
    if (ShellFiles::kindOf(zip) != ShellFiles::Kind::RegularFile)
        return BundleResult{};

    if (!QDir().mkpath(folder))
        return failed(QStringLiteral("cannot create %1").arg(folder));
    const QString target = folder + QLatin1Char('/') + QFileInfo(zip).fileName();
    // An earlier bundle is replaced only by a complete one: the move goes to a temporary
    // name first (it may cross file systems), then one rename puts it in place.
    const QString partial = target + QStringLiteral(".partial");
    // QFile::rename refuses an existing target, so a leftover from an interrupted run has to go
    // first.
    ShellFiles::removeTree(partial);
    if (!QFile::rename(zip, partial)) {
        ShellFiles::removeTree(partial);
        ShellFiles::removeTree(zip);
        return failed(QStringLiteral("cannot move %1 to %2").arg(zip, partial));
    }
    std::error_code ec;
    // Unlike QFile::rename, this replaces an existing file. Both names lie in the same folder, so
    // no copying is involved, and a failure leaves an earlier bundle under the target name.
    std::filesystem::rename(QFile::encodeName(partial).toStdString(), QFile::encodeName(target).toStdString(), ec);
    if (ec) {
        ShellFiles::removeTree(partial);
        return failed(QStringLiteral("cannot put the bundle in place at %1: %2").arg(target, QString::fromStdString(ec.message())));
    }
    qCInfo(lcShell) << "log bundle ready at" << target;
    return BundleResult{true, target};
}

void GRVAppDelegate::openWebLink(const char *key)
{
    // A key without a table entry comes back as its own text, such as ContactUs_url, which has no
    // scheme. The check below therefore stands between the table and the desktop.
    const QString address = StringTable::localizedString(QLatin1String(key));
    const QUrl url(address, QUrl::StrictMode);
    if (!GRVDesktop::isWebAddress(url)) {
        qCWarning(lcShell) << "the link" << key << "is not a web address:" << address;
        return;
    }
    m_env.desktop->openURL(url);
}

void GRVAppDelegate::homeMenuItem()
{
    openWebLink("url_velnor_home");
}

void GRVAppDelegate::OnlineGuideMuneItem()
{
    openWebLink("ContactUs_url");
}

void GRVAppDelegate::VelnorOnFacebookMuneItem()
{
    openWebLink("url_facebook");
}
