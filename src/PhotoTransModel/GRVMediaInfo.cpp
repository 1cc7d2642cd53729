/*
 * Reads the format name of a media file through MediaInfoLib, after making the process's
 * character-type locale UTF-8. The static probe returns its result and touches no object state;
 * openWithFilePath runs it and stores the outcome in two mutex-guarded fields, which the getters
 * read later.
 */
#include "GRVMediaInfo.h"

#include "PhotoTransModelLog.h"

#include <MediaInfo/MediaInfo.h>

#include <clocale>
#include <cstring>
#include <langinfo.h>

namespace {

// The answer follows the current LC_CTYPE locale, so it has to be asked again after each setlocale
// call.
bool codesetIsUtf8()
{
    const char *codeset = nl_langinfo(CODESET);
    return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

} // namespace

GRVMediaInfo &GRVMediaInfo::singleton()
{
    static GRVMediaInfo probe; // thread-safe first use
    return probe;
}

GRVMediaInfo::GRVMediaInfo()
{
    ensureUtf8Locale();
}

void GRVMediaInfo::ensureUtf8Locale()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (codesetIsUtf8())
            return;
        // The environment's locale first; "C.UTF-8" is always present on Debian.
        if (std::setlocale(LC_CTYPE, "") && codesetIsUtf8())
            return;
        if (!std::setlocale(LC_CTYPE, "C.UTF-8"))
            qCWarning(lcPhotoModel) << "no UTF-8 locale: media files with non-ASCII names cannot be probed";
    });
}

std::optional<QString> GRVMediaInfo::probeFormat(const QString &filePath)
{
    ensureUtf8Locale();
    MediaInfoLib::MediaInfo info;
    if (info.Open(filePath.toStdWString()) != 1) {
        qCInfo(lcPhotoModel) << "media probe could not open" << filePath;
        return std::nullopt;
    }
    const MediaInfoLib::String format =
        info.Get(MediaInfoLib::Stream_General, 0, L"Format", MediaInfoLib::Info_Text, MediaInfoLib::Info_Name);
    info.Close();
    // A file that opens but has no known format gives an empty string, not nullopt, so
    // openWithFilePath still counts it as opened.
    return QString::fromStdWString(format);
}

void GRVMediaInfo::openWithFilePath(const QString &filePath)
{
    initDefaultValue();
    const std::optional<QString> format = probeFormat(filePath);
    // Taken only after the probe, so a slow file does not hold up readers; both fields then change
    // under one lock.
    std::lock_guard lock(m_mutex);
    m_isGotMetaData = format.has_value();
    m_path = format.value_or(QString());
}

QString GRVMediaInfo::path() const
{
    std::lock_guard lock(m_mutex);
    return m_path;
}

void GRVMediaInfo::setPath(const QString &format)
{
    std::lock_guard lock(m_mutex);
    m_path = format;
}

bool GRVMediaInfo::isGotMetaData() const
{
    std::lock_guard lock(m_mutex);
    return m_isGotMetaData;
}

void GRVMediaInfo::setIsGotMetaData(bool got)
{
    std::lock_guard lock(m_mutex);
    m_isGotMetaData = got;
}
