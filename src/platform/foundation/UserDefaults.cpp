/*
 * Keeps settings in an INI file and lets command-line values override them. Every typed reader
 * goes through objectForKey(), which looks at the arguments first and the file second. Writes go
 * to the file settings only, so a key given on the command line keeps its argument value even
 * after setObject(). One mutex covers both sources.
 */
#include "UserDefaults.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

QString defaultsFilePath()
{
    const QString home = qEnvironmentVariable("CORVO_HOME");
    if (!home.isEmpty())
        return QDir(home).filePath(QStringLiteral("Preferences/CorvoPhoto.ini"));
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(config).filePath(QStringLiteral("org.corvophoto/CorvoPhoto.ini"));
}

} // namespace

UserDefaults &UserDefaults::standardUserDefaults()
{
    // Created on the first call, so CORVO_HOME has to be set before then.
    static UserDefaults defaults(defaultsFilePath());
    return defaults;
}

UserDefaults::UserDefaults(const QString &filePath)
    : m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
}

void UserDefaults::setArgumentDomain(const QStringList &arguments)
{
    static const QRegularExpression keyPattern(QStringLiteral("^-([A-Za-z][A-Za-z0-9_.]*)$"));
    QVariantMap values;
    // Index 0 is the program itself, and a key in last place has no value and is dropped. {"app",
    // "-Zoom", "2", "-x"} yields only Zoom = "2". The argument after a key is taken as its value
    // even if it starts with a dash. "--name" is no key, since a letter must follow the first
    // dash.
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        const QRegularExpressionMatch match = keyPattern.match(arguments[i]);
        if (!match.hasMatch())
            continue;
        values.insert(match.captured(1), arguments[i + 1]);
        ++i;
    }
    std::lock_guard lock(m_mutex);
    // Replaces the earlier set as a whole.
    m_arguments = values;
}

QVariant UserDefaults::objectForKey(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    if (const auto given = m_arguments.constFind(key); given != m_arguments.cend())
        return *given;
    return m_settings->value(key);
}

QString UserDefaults::stringForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    return value.canConvert<QString>() ? value.toString() : QString();
}

QStringList UserDefaults::stringArrayForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    if (!value.isValid())
        return {};
    // An INI file stores a one-entry list as a plain string.
    if (value.typeId() == QMetaType::QString)
        return {value.toString()};
    return value.toStringList();
}

bool UserDefaults::boolForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    // Values from the INI file or the command line arrive as text. "Yes", "true" and "2" are true;
    // "0", "on" and an empty string are false.
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed().toLower();
        return text == QLatin1String("true") || text == QLatin1String("yes") || text.toInt() != 0;
    }
    return value.toBool();
}

void UserDefaults::setObject(const QVariant &value, const QString &key)
{
    std::lock_guard lock(m_mutex);
    // An invalid value removes the key.
    if (value.isValid())
        m_settings->setValue(key, value);
    else
        m_settings->remove(key);
}

void UserDefaults::removeObjectForKey(const QString &key)
{
    std::lock_guard lock(m_mutex);
    m_settings->remove(key);
}

void UserDefaults::synchronize()
{
    std::lock_guard lock(m_mutex);
    m_settings->sync();
}

QString UserDefaults::filePath() const
{
    return m_settings->fileName();
}
