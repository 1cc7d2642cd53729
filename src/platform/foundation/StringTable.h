#pragma once

#include <QString>

// User-visible texts, looked up by key in the translation of the chosen language
// (Qt id-based translations). The key itself stands in where a text is missing.
namespace StringTable {

// Loads the compiled table of a language ("en", or "en-US" for which "en" serves). False when there is none.
bool loadLanguage(const QString &language);
// The language of the loaded table, empty before one is loaded.
QString currentLanguage();
QString localizedString(const QString &key);

} // namespace StringTable
