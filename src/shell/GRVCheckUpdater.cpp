/*
 * Fetches an update description, stores it in the temporary folder, parses it and tells a listener
 * how the release compares with this build. checkUpdate reads the address from the settings and
 * start sends the request; the body gathers in m_body under a size limit until onFinished hands it
 * on to be saved, parsed and evaluated. Problems on the way end in fail, which reports a status
 * without info. m_finished marks the check as over, so only the first outcome counts. An object
 * serves one check, and the listener must be set before the answer comes.
 */
#include "GRVCheckUpdater.h"

#include "ExtendTool.h"
#include "GRVSoftWareInfo.h"
#include "GRVUpdateInfo.h"
#include "GRVUpdateListener.h"
#include "MyHelper.h"
#include "PropertyList.h"
#include "ShellLog.h"
#include "StringTable.h"
#include "UserDefaults.h"

#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

namespace {

// Used when the string table's file name is not a plain file name.
const char kFallbackFileName[] = "UpdateDescription.plist";

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// "%@" of a property-list value: a whole number becomes its decimal digits.
QString describe(const QVariant &value)
{
    // Types not listed, such as a real number or an array, give an empty string. For the build
    // date that makes isDigits refuse the description.
    switch (value.typeId()) {
    case QMetaType::QString: return value.toString();
    case QMetaType::LongLong: return QString::number(value.toLongLong());
    case QMetaType::ULongLong: return QString::number(value.toULongLong());
    case QMetaType::Int: return QString::number(value.toInt());
    default: return QString();
    }
}

bool isDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    // Compares with ASCII 0 to 9 because QChar::isDigit would also accept digits of other scripts.
    // 120 passes; 1.20 does not.
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

bool isHttpsAddress(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
        && !url.host().isEmpty();
}

} // namespace

GRVCheckUpdater::GRVCheckUpdater(bool isManual, QObject *parent)
    : GRVCheckUpdater(isManual, Environment(), parent)
{
}

GRVCheckUpdater::GRVCheckUpdater(bool isManual, Environment environment, QObject *parent)
    : QObject(parent)
    , m_env(std::move(environment))
    , m_isManual(isManual)
{
    m_env.services.resolve();

    // The name comes from the string table, so it is reduced to a plain file name before it is
    // joined to the temporary folder.
    m_updateFileName = safeUpdateFileName(StringTable::localizedString(QStringLiteral("url_configfileName")));
    m_updateFileLocalPath = m_env.services.tempFolder + QLatin1Char('/') + m_updateFileName;

    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, [this] {
        fail(GRVUpdateStatus::DownloadFailed,
             QStringLiteral("no answer within %1 ms").arg(m_env.timeoutMs));
    });
}

GRVCheckUpdater::~GRVCheckUpdater()
{
    if (m_reply) {
        // abort() emits finished at once, so the connections are cut first; otherwise onFinished
        // would run on an object being destroyed and report to the listener.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

QString GRVCheckUpdater::safeUpdateFileName(const QString &name)
{
    return MyHelper::safePathComponent(name).value_or(QLatin1String(kFallbackFileName));
}

bool GRVCheckUpdater::isAllowedAddress(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    // Plain http carries no proof of origin; it is only good for a server on this machine.
    return scheme == QLatin1String("http") && isLoopbackHost(url.host());
}

// The first address of the request serves as from for every hop, since start captures it. An https
// target passes whatever from is; an http target passes only when both hosts are this machine.
bool GRVCheckUpdater::isAllowedRedirect(const QUrl &from, const QUrl &to)
{
    // A server elsewhere may not send the request to this machine's own services.
    return isAllowedAddress(to)
        && (to.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 || isLoopbackHost(from.host()));
}

void GRVCheckUpdater::checkUpdate()
{
    if (m_started) {
        qCWarning(lcShell) << "an update checker serves one check; the second start is ignored";
        return;
    }
    // Set before the address is looked at, so a check refused for its address is used up too and a
    // retry needs a new object.
    m_started = true;
    const QString address = m_env.services.defaults->stringForKey(UpdateDescriptionURLKey).trimmed();
    if (address.isEmpty()) {
        // Queued, so the listener is not called from inside checkUpdate and
        // GRVAppDelegate::checkUpMenuItem can open its modal window first. If this object is
        // destroyed before then, the call is dropped.
        QMetaObject::invokeMethod(this, [this] {
            fail(GRVUpdateStatus::NoAddress,
                 QStringLiteral("no update description address: the setting \"%1\" is empty").arg(UpdateDescriptionURLKey));
        }, Qt::QueuedConnection);
        return;
    }
    const QUrl url(address, QUrl::StrictMode);
    if (!isAllowedAddress(url)) {
        QMetaObject::invokeMethod(this, [this, address] {
            fail(GRVUpdateStatus::DownloadFailed,
                 QStringLiteral("refused the update description address \"%1\" (setting \"%2\"): only https is fetched")
                     .arg(address, UpdateDescriptionURLKey));
        }, Qt::QueuedConnection);
        return;
    }
    start(url);
}

void GRVCheckUpdater::start(const QUrl &url)
{
    QNetworkAccessManager *network = m_env.network;
    if (!network) {
        m_ownNetwork = std::make_unique<QNetworkAccessManager>();
        network = m_ownNetwork.get();
    }
    // A server on this machine is reached directly, whatever proxy the environment names.
    if (isLoopbackHost(url.host()))
        network->setProxy(QNetworkProxy::NoProxy);

    QNetworkRequest request(url);
    // Every hop must pass the same rule as the first address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    // Ends a transfer that stalls. m_timeout, started below with the same value, limits the whole
    // check, including a server that keeps sending a few bytes at a time.
    request.setTransferTimeout(m_env.timeoutMs);

    m_body.clear();
    m_reply = network->get(request);
    qCInfo(lcShell) << "fetching the update description from" << url.toString();
    // SSL errors are left alone: Qt then fails the request, as it should.
    connect(m_reply, &QNetworkReply::redirected, this, [this, url](const QUrl &target) {
        if (!isAllowedRedirect(url, target)) {
            fail(GRVUpdateStatus::DownloadFailed,
                 QStringLiteral("refused a redirect of the update description to \"%1\"").arg(target.toString()));
            // fail has cleared m_reply, so going on to the emit below would use a null pointer.
            return;
        }
        // Under the user-verified policy Qt follows a redirect only after this signal.
        Q_EMIT m_reply->redirectAllowed();
    });
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] {
        // Refuses an oversized answer before its body is read. A server may leave the length out,
        // so onReadyRead counts the bytes as well.
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > m_env.maxBytes) {
            fail(GRVUpdateStatus::Unusable, QStringLiteral("the update description is %1 bytes long, more than the %2 allowed")
                                                .arg(length.toLongLong())
                                                .arg(m_env.maxBytes));
        }
    });
    connect(m_reply, &QNetworkReply::readyRead, this, &GRVCheckUpdater::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &GRVCheckUpdater::onFinished);
    m_timeout.start(m_env.timeoutMs);
}

void GRVCheckUpdater::onReadyRead()
{
    if (!m_reply)
        return;
    // Reads at most one byte past the limit, enough to prove the excess without buffering the
    // rest. With a limit of 1000 and 900 bytes held, up to 101 are read; a total of 1001 then
    // fails.
    m_body += m_reply->read(m_env.maxBytes + 1 - m_body.size());
    if (m_body.size() > m_env.maxBytes) {
        fail(GRVUpdateStatus::Unusable,
             QStringLiteral("the update description is longer than the %1 bytes allowed").arg(m_env.maxBytes));
    }
}

void GRVCheckUpdater::onFinished()
{
    if (!m_reply || m_finished)
        return;
    // Takes in what is still buffered. This may exceed the limit and end in fail, which clears
    // m_reply, hence the second look at m_finished before the reply is used again.
    onReadyRead();
    if (m_finished)
        return;
    const QVariant httpStatus = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (httpStatus.isValid() && httpStatus.toInt() >= 300 && httpStatus.toInt() <= 399) {
        // The network layer itself declined to follow (a scheme it never redirects to).
        fail(GRVUpdateStatus::DownloadFailed,
             QStringLiteral("the update description's redirect (%1) was not followed").arg(httpStatus.toInt()));
        return;
    }
    // Tested before error(), because Qt also reports a status such as 404 as a reply error. A
    // server that answers wrongly thus gives Unusable, while a connection that never got an answer
    // gives DownloadFailed.
    if (httpStatus.isValid() && (httpStatus.toInt() < 200 || httpStatus.toInt() > 299)) {
        fail(GRVUpdateStatus::Unusable,
             QStringLiteral("the server answered %1 instead of the update description").arg(httpStatus.toInt()));
        return;
    }
    if (m_reply->error() != QNetworkReply::NoError) {
        fail(GRVUpdateStatus::DownloadFailed,
             QStringLiteral("the update description could not be fetched: %1").arg(m_reply->errorString()));
        return;
    }
    finishWithBody();
}

void GRVCheckUpdater::finishWithBody()
{
    m_timeout.stop();
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    // The file is replaced as a whole; nothing else in the temporary folder is touched.
    QSaveFile file(m_updateFileLocalPath);
    // The order carries the logic: commit is reached only after a complete write, and until it
    // succeeds a file from an earlier check stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(m_body) != m_body.size() || !file.commit()) {
        fail(GRVUpdateStatus::Unusable, QStringLiteral("the update description could not be kept at %1: %2")
                                            .arg(m_updateFileLocalPath, file.errorString()));
        return;
    }
    downloadDidFinish();
}

void GRVCheckUpdater::fail(int status, const QString &reason)
{
    if (m_finished)
        return;
    m_timeout.stop();
    if (m_reply) {
        // m_reply is cleared and the signals are cut before abort(), which emits finished at once;
        // the check would otherwise re-enter onFinished while it is being ended.
        QNetworkReply *reply = m_reply;
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    qCWarning(lcShell).noquote() << "update check:" << reason;
    report(status, nullptr);
}

void GRVCheckUpdater::report(int status, std::shared_ptr<const GRVUpdateInfo> info)
{
    // Set before the listener runs, so anything it triggers finds the check already over. The
    // listener must not destroy the checker inside this call: onFinished still reads m_finished
    // after a failure in onReadyRead has been reported.
    m_finished = true;
    if (m_listener)
        m_listener->UpdaterStatus(status, std::move(info), m_isManual);
}

void GRVCheckUpdater::downloadDidFinish()
{
    QString reason;
    const std::shared_ptr<GRVUpdateInfo> info = parsePlistContent(m_updateFileLocalPath, &reason);
    if (!info) {
        fail(GRVUpdateStatus::Unusable, reason);
        return;
    }
    // Without a listener the release is not evaluated, so the stored mandatory-update settings
    // stay untouched.
    if (!m_listener) {
        m_finished = true;
        return;
    }
    // An empty status ends the check without a call to the listener. A manual check does not get
    // here with one, as evaluate then returns either UpToDate or NewRelease.
    if (const std::optional<int> status = evaluate(*info))
        report(*status, info);
    else
        m_finished = true;
}

std::optional<int> GRVCheckUpdater::evaluate(GRVUpdateInfo &info)
{
    GRVSoftWareInfo &software = *m_env.services.software;
    const QString publishDate = software.publishDate();
    if (ExtendTool::compareVersion(publishDate, info.buildDate()) >= 0) {
        // Up to date: forget a mandatory update in memory only; the file keeps what it had.
        software.setMustUpdate(false);
        software.setMustUpdateBuild(QString());
        software.setMustUpdateVersion(QString());
        software.setMustUpdateURL(QString());
        m_isMustUpdate = false;
        return GRVUpdateStatus::UpToDate;
    }

    // Mandatory means this build is older than the oldest one still accepted. With a publish date
    // of 100 and a build of 120 on offer, a minimum of 110 makes the update mandatory, and a
    // minimum of 90 leaves it optional.
    m_isMustUpdate = ExtendTool::compareVersion(publishDate, info.minBuildDate()) < 0;
    info.setIsMustUpdate(m_isMustUpdate);
    software.setMustUpdate(m_isMustUpdate);
    // The three details are emptied for an optional update, so those of an earlier mandatory one
    // do not stay behind in the saved settings.
    software.setMustUpdateBuild(m_isMustUpdate ? info.buildDate() : QString());
    software.setMustUpdateVersion(m_isMustUpdate ? info.version() : QString());
    software.setMustUpdateURL(m_isMustUpdate && !info.updateLogArray().isEmpty()
                                  ? info.updateLogArray().constFirst().updateUrl()
                                  : QString());
    // A failed save is only logged; the result of the check is still reported.
    if (software.save())
        qCInfo(lcShell) << "update check: settings saved, mandatory update:" << m_isMustUpdate;
    else
        qCWarning(lcShell) << "update check: the settings file could not be saved";

    // Someone who asks for a check sees the release even if a version was marked to be skipped.
    if (m_isManual)
        return GRVUpdateStatus::NewRelease;

    const QString skipVersion = m_env.services.defaults->stringForKey(QStringLiteral("skip_version"));
    if (skipVersion.isEmpty())
        return GRVUpdateStatus::NewRelease;
    software.setSkipedVersion(skipVersion);
    const QString skipBuild = m_env.services.defaults->stringForKey(QStringLiteral("skip_build_date"));
    if (ExtendTool::compareVersion(info.buildDate(), skipBuild) > 0)
        return std::nullopt;
    return GRVUpdateStatus::SkippedRelease;
}

std::shared_ptr<GRVUpdateInfo> GRVCheckUpdater::parsePlistContent(const QString &path, QString *reason) const
{
    // Lets each refusal below set the reason and return null in one statement; the caller passes
    // that reason on to fail.
    auto refuse = [reason](const QString &why) -> std::shared_ptr<GRVUpdateInfo> {
        if (reason)
            *reason = why;
        return nullptr;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("no update description at %1").arg(path));
    if (file.size() > m_env.maxBytes)
        return refuse(QStringLiteral("the update description is longer than the %1 bytes allowed").arg(m_env.maxBytes));
    QString error;
    const std::optional<QVariant> root = PropertyList::fromData(file.readAll(), &error);
    if (!root)
        return refuse(QStringLiteral("the update description is not a property list (%1)").arg(error));
    if (root->typeId() != QMetaType::QVariantMap)
        return refuse(QStringLiteral("the update description's root is not a dictionary"));

    // A missing or mistyped level converts to an empty map instead of stopping here. The build
    // date then comes out empty and is refused below, so that one test also covers a wrong
    // structure.
    const QVariantMap update = root->toMap().value(QStringLiteral("mac")).toMap().value(QStringLiteral("update")).toMap();
    const QVariantMap product = update.value(QStringLiteral("product")).toMap();
    auto info = std::make_shared<GRVUpdateInfo>();
    info->setBuildDate(describe(product.value(QStringLiteral("build"))));
    if (!isDigits(info->buildDate()))
        return refuse(QStringLiteral("the update description has no build date of digits"));
    info->setMinBuildDate(describe(product.value(QStringLiteral("min"))));
    info->setVersion(product.value(QStringLiteral("version")).toString());
    info->setIOSversion(product.value(QStringLiteral("ios")).toString());
    info->setItunesVersion(product.value(QStringLiteral("itunes")).toString());
    // Whatever the file says, a check is automatic exactly when nobody asked for it.
    info->setIsauto(!m_isManual);

    QList<GRVUpdateLogDetail> notes;
    const QVariantList entries = update.value(QStringLiteral("text")).toList();
    for (const QVariant &entry : entries) {
        // An entry that is not a dictionary becomes an empty map and still adds a note, with no
        // language, no lines and the default address. The order of entries is kept, and evaluate
        // takes the mandatory update's address from the first.
        const QVariantMap map = entry.toMap();
        GRVUpdateLogDetail detail;
        detail.setLanguage(map.value(QStringLiteral("language")).toString());
        QStringList lines;
        const QVariantList texts = map.value(QStringLiteral("text")).toList();
        for (const QVariant &line : texts) {
            if (line.typeId() == QMetaType::QString)
                lines.append(line.toString());
        }
        detail.setUpdateLogs(lines);
        const QString url = map.value(QStringLiteral("url")).toString();
        // A downloaded address reaches the browser only when it is https.
        detail.setUpdateUrl(isHttpsAddress(url) ? url : StringTable::localizedString(QStringLiteral("url_pc_download")));
        notes.append(detail);
    }
    info->setUpdateLogArray(notes);
    return info;
}
