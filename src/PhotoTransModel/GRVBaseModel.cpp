/*
 * Fills, prints and archives model records without knowing their fields: each loop here walks the
 * subclass's attribute map and reaches the properties by name through the virtual accessors. A map
 * entry naming a property the subclass lacks is skipped. Filling reads the dictionary under the
 * mapped key, while archiving and restoring both use the property name, so an archive does not
 * depend on the input keys.
 */
#include "GRVBaseModel.h"

#include <QDataStream>
#include <QIODevice>

QString GRVBaseModel::getSetterSelWithAttibuteName(const QString &attributeName)
{
    // "photoName" becomes "setPhotoName:"; an empty name gives "set:".
    return QStringLiteral("set%1%2:").arg(attributeName.left(1).toUpper(), attributeName.mid(1));
}

QString GRVBaseModel::description() const
{
    QString text;
    if (const auto map = attributeMapDictionary()) {
        for (auto it = map->cbegin(); it != map->cend(); ++it) {
            if (!hasAttribute(it.key()))
                continue;
            const QVariant v = attributeValue(it.key());
            text += v.isValid() ? QStringLiteral(" [%1=%2] ").arg(it.key(), v.toString())
                                : QStringLiteral(" [%1=nil] ").arg(it.key());
        }
    }
    const auto custom = customDescription();
    if (custom && !custom->isEmpty())
        return QStringLiteral("%1:{%2,%3}").arg(className(), text, *custom);
    return QStringLiteral("%1:{%2}").arg(className(), text);
}

void GRVBaseModel::setAttributes(const QVariantMap &dictionary)
{
    QMap<QString, QString> map;
    if (const auto given = attributeMapDictionary()) {
        map = *given;
    } else {
        for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it)
            map.insert(it.key(), it.key());
    }
    // With the entry "name" -> "title", property "name" receives dictionary["title"]. A key absent
    // from the dictionary still calls the setter, with an invalid QVariant.
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (hasAttribute(it.key()))
            setAttributeValue(it.key(), dictionary.value(it.value()));
    }
}

void GRVBaseModel::encodeWithCoder(QVariantMap &archive) const
{
    const auto map = attributeMapDictionary();
    if (!map)
        return;
    for (auto it = map->cbegin(); it != map->cend(); ++it) {
        if (!hasAttribute(it.key()))
            continue;
        const QVariant v = attributeValue(it.key());
        // Properties without a value are left out; initWithCoder then hands the setter an invalid
        // QVariant for them.
        if (v.isValid())
            archive.insert(it.key(), v);
    }
}

void GRVBaseModel::initWithCoder(const QVariantMap &archive)
{
    const auto map = attributeMapDictionary();
    if (!map)
        return;
    for (auto it = map->cbegin(); it != map->cend(); ++it) {
        if (hasAttribute(it.key()))
            setAttributeValue(it.key(), archive.value(it.key()));
    }
}

QByteArray GRVBaseModel::getArchivedData() const
{
    QVariantMap archive;
    encodeWithCoder(archive);
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out << archive;
    return data;
}

QString GRVBaseModel::cleanString(const std::optional<QString> &text)
{
    // No text becomes an empty string; otherwise line breaks vanish without a space, so "a\r\nb"
    // gives "ab".
    if (!text)
        return QString(QLatin1String(""));
    QString copy = *text;
    copy.remove(QLatin1Char('\n'));
    copy.remove(QLatin1Char('\r'));
    return copy;
}
