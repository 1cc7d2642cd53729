#pragma once
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariant>
#include <optional>

// Base of the model records: fills properties from a dictionary through a key map and
// archives them over the same map. Subclasses name their properties through
// attributeNames()/setAttributeValue()/attributeValue().
class GRVBaseModel
{
public:
    virtual ~GRVBaseModel() = default;

    // Plain initialisation, then setAttributes(dictionary).
    void initWithDataDic(const QVariantMap &dictionary) { setAttributes(dictionary); }

    // Property name -> key of the input dictionary; none in the base.
    virtual std::optional<QMap<QString, QString>> attributeMapDictionary() const { return std::nullopt; }
    static QString getSetterSelWithAttibuteName(const QString &attributeName);
    virtual std::optional<QString> customDescription() const { return std::nullopt; }
    QString description() const;

    // Without a map every key of the dictionary maps to itself; keys that name no property are ignored.
    void setAttributes(const QVariantMap &dictionary);

    // Keyed archive over the attribute map: values that are not none, stored under the property name.
    void encodeWithCoder(QVariantMap &archive) const;
    void initWithCoder(const QVariantMap &archive);
    QByteArray getArchivedData() const;

    static QString cleanString(const std::optional<QString> &text);

    virtual QString className() const = 0;
    virtual bool hasAttribute(const QString &name) const = 0;
    virtual bool setAttributeValue(const QString &name, const QVariant &value) = 0;
    virtual QVariant attributeValue(const QString &name) const = 0;   // invalid for none
};
