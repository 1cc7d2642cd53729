#pragma once
#include <QList>
#include <QString>

#include <optional>

// Tables of a device media library: category codes to key names, display names and media-type
// codes; media-type names; device family names.
class GRVCommonEnum
{
public:
    GRVCommonEnum() = delete;

    static QString categoryNodesEnumToString(int code);
    // Inverse for the key names of codes 1-7, 9-13 and 15; any other text gives 1.
    static int categoryNodesStringToEnum(const QString &name);
    static QString categoryNodesEnumToName(int code);
    // Nothing for a category without media types.
    static std::optional<QList<int>> categoryNodeToMediaTyps(int code);
    static QString mediaTypeEnumToString(int mediaType);
    static QString IPodFamilyEnumToString(int familyCode);
};
