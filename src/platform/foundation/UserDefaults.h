#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <mutex>

// The user's defaults: a small INI file in the settings folder (tests pass their own file).
class UserDefaults {
public:
    // The process-wide defaults, in "<settings folder>/CorvoPhoto.ini" (CORVO_HOME overrides the root).
    static UserDefaults &standardUserDefaults();

    explicit UserDefaults(const QString &filePath);

    // Values for this run only, from the command line ("-Key value" pairs; other arguments are
    // passed over): they come before the file's values and are never written to it.
    void setArgumentDomain(const QStringList &arguments);

    QVariant objectForKey(const QString &key) const;
    QString stringForKey(const QString &key) const;
    QStringList stringArrayForKey(const QString &key) const;
    bool boolForKey(const QString &key) const;
    void setObject(const QVariant &value, const QString &key);
    void removeObjectForKey(const QString &key);
    void synchronize();
    QString filePath() const;

private:
    mutable std::mutex m_mutex;
    std::unique_ptr<QSettings> m_settings;
    QVariantMap m_arguments;
};
