#pragma once
#include <QString>

// One asset of a sync request: its media type name and asset identifier.
class GRVParamsAssetEntity
{
public:
    QString mediaTypeStr() const { return m_mediaTypeStr; }
    void setMediaTypeStr(const QString &value) { m_mediaTypeStr = value; }
    QString assetID() const { return m_assetID; }
    void setAssetID(const QString &value) { m_assetID = value; }

private:
    QString m_mediaTypeStr;
    QString m_assetID;
};
