#pragma once

#include <QString>
#include <QStringList>

// The release notes of an update description in one language.
class GRVUpdateLogDetail
{
public:
    const QString &language() const { return m_language; }
    void setLanguage(const QString &value) { m_language = value; }
    // The download page for that language: always an https address once the checker parsed it.
    const QString &updateUrl() const { return m_updateUrl; }
    void setUpdateUrl(const QString &value) { m_updateUrl = value; }
    // Release-note lines, plain text (never markup).
    const QStringList &updateLogs() const { return m_updateLogs; }
    void setUpdateLogs(const QStringList &value) { m_updateLogs = value; }

private:
    QString m_language;
    QString m_updateUrl;
    QStringList m_updateLogs;
};
