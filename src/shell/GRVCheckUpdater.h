#pragma once

#include "ShellServices.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <optional>

class GRVUpdateInfo;
class GRVUpdateListener;
class QNetworkAccessManager;
class QNetworkReply;

// One update check: fetches the update description named by the user default
// "UpdateDescriptionURL", keeps it in the temporary folder, compares the release's build
// date with this build's and tells its listener one status (GRVUpdateStatus). Only https is
// fetched (http only from this machine itself); nothing downloaded is ever run or opened.
// GUI thread (or the thread that owns it); replies arrive on its event loop.
class GRVCheckUpdater : public QObject
{
    Q_OBJECT

public:
    struct Environment
    {
        ShellServices services;                   // empty fields: the process-wide ones
        QNetworkAccessManager *network = nullptr; // empty: the checker's own
        int timeoutMs = 30000;                    // the whole fetch, redirects included
        qint64 maxBytes = 1 << 20;                // a longer description is refused
    };

    static inline const QString UpdateDescriptionURLKey = QStringLiteral("UpdateDescriptionURL");

    // initWithManual: a manual (user-started) or automatic check.
    explicit GRVCheckUpdater(bool isManual, QObject *parent = nullptr);
    GRVCheckUpdater(bool isManual, Environment environment, QObject *parent = nullptr);
    ~GRVCheckUpdater() override;

    // Not owned; must outlive the check (or the checker).
    void setListener(GRVUpdateListener *listener) { m_listener = listener; }
    // Starts the one fetch. With no usable address the report (-1) comes at once, from the
    // event loop.
    void checkUpdate();
    // Evaluates the description at updateFileLocalPath() and reports.
    void downloadDidFinish();

    // The description in the file, or nothing (with the reason) when the file is missing,
    // too long, not a property-list dictionary or has no build date of digits. Download
    // addresses that are not https are replaced by the "url_pc_download" page.
    std::shared_ptr<GRVUpdateInfo> parsePlistContent(const QString &path, QString *reason = nullptr) const;

    // The local file name for the string table's text: that text when it is one safe path
    // component, else a fixed name.
    static QString safeUpdateFileName(const QString &name);
    // https with a host; http only to a loopback host.
    static bool isAllowedAddress(const QUrl &url);
    // A redirect from one address to another: the target passes the same rule, and only a
    // server on this machine may redirect to plain http.
    static bool isAllowedRedirect(const QUrl &from, const QUrl &to);

    bool isManual() const { return m_isManual; }
    const QString &updateFileName() const { return m_updateFileName; }
    const QString &updateFileLocalPath() const { return m_updateFileLocalPath; }
    // The fetch has ended (its report is out, or there was no listener to tell).
    bool isFinished() const { return m_finished; }

private:
    void start(const QUrl &url);
    void onReadyRead();
    void onFinished();
    void fail(int status, const QString &reason);
    void finishWithBody();
    void report(int status, std::shared_ptr<const GRVUpdateInfo> info);
    // The status to report; nothing when an automatic check stays silent.
    std::optional<int> evaluate(GRVUpdateInfo &info);

    Environment m_env;
    bool m_isManual;
    bool m_isMustUpdate = false;
    GRVUpdateListener *m_listener = nullptr;
    QString m_updateFileName;
    QString m_updateFileLocalPath;
    std::unique_ptr<QNetworkAccessManager> m_ownNetwork;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_body;
    QTimer m_timeout;
    bool m_started = false;
    bool m_finished = false;
};
