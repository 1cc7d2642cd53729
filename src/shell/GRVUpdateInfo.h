#pragma once

#include "GRVUpdateLogDetail.h"

#include <QList>
#include <QString>

// The newest release as an update description tells it. "build" and "min" are build dates
// (yyyyMMdd digits); the checker only hands out descriptions whose build is digits.
class GRVUpdateInfo
{
public:
    const QString &itunesVersion() const { return m_itunesVersion; }
    void setItunesVersion(const QString &value) { m_itunesVersion = value; }
    const QString &minBuildDate() const { return m_minBuildDate; }
    void setMinBuildDate(const QString &value) { m_minBuildDate = value; }
    const QString &version() const { return m_version; }
    void setVersion(const QString &value) { m_version = value; }
    const QString &iOSversion() const { return m_iOSversion; }
    void setIOSversion(const QString &value) { m_iOSversion = value; }
    const QString &buildDate() const { return m_buildDate; }
    void setBuildDate(const QString &value) { m_buildDate = value; }

    bool isMustUpdate() const { return m_isMustUpdate; }
    void setIsMustUpdate(bool value) { m_isMustUpdate = value; }
    bool isauto() const { return m_isauto; }
    void setIsauto(bool value) { m_isauto = value; }
    bool skipThisVersion() const { return m_skipThisVersion; }
    void setSkipThisVersion(bool value) { m_skipThisVersion = value; }

    // Release notes, one entry per language, in the description's order.
    const QList<GRVUpdateLogDetail> &updateLogArray() const { return m_updateLogArray; }
    void setUpdateLogArray(const QList<GRVUpdateLogDetail> &value) { m_updateLogArray = value; }

private:
    QString m_itunesVersion;
    QString m_minBuildDate;
    QString m_version;
    QString m_iOSversion;
    QString m_buildDate;
    bool m_isMustUpdate = false;
    bool m_isauto = false;
    bool m_skipThisVersion = false;
    QList<GRVUpdateLogDetail> m_updateLogArray;
};
