/*
 * Installs a translation from the program's resources as the application's translator and resolves
 * text keys through Qt. A language that can't be loaded leaves the previous one in place.
 */
#include "StringTable.h"

#include <QCoreApplication>
#include <QFile>
#include <QTranslator>

#include <memory>
#include <mutex>

namespace StringTable {
namespace {

std::mutex g_mutex;
std::unique_ptr<QTranslator> g_translator;
QString g_language;

} // namespace

bool loadLanguage(const QString &language)
{
    QString code = language.trimmed();
    code.replace(QLatin1Char('-'), QLatin1Char('_'));
    // The full code is tried before the bare language: "en-US" becomes "en_US", then "en".
    QStringList candidates{code};
    if (code.contains(QLatin1Char('_')))
        candidates << code.section(QLatin1Char('_'), 0, 0);

    for (const QString &candidate : std::as_const(candidates)) {
        const QString path = QStringLiteral(":/i18n/corvophoto_%1.qm").arg(candidate);
        // Without this check QTranslator::load would try shortened file names itself, and
        // g_language could name the wrong table.
        if (!QFile::exists(path))
            continue;
        auto translator = std::make_unique<QTranslator>();
        if (!translator->load(path))
            continue;
        std::lock_guard lock(g_mutex);
        // The old translator is uninstalled before the assignment below destroys it.
        if (g_translator)
            QCoreApplication::removeTranslator(g_translator.get());
        QCoreApplication::installTranslator(translator.get());
        g_translator = std::move(translator);
        g_language = candidate;
        return true;
    }
    return false;
}

QString currentLanguage()
{
    std::lock_guard lock(g_mutex);
    return g_language;
}

QString localizedString(const QString &key)
{
    const QByteArray id = key.toUtf8();
    const QString text = qtTrId(id.constData());
    return text.isEmpty() ? key : text;
}

} // namespace StringTable
