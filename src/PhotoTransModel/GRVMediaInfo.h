#pragma once
#include <QString>

#include <mutex>
#include <optional>

// The probe of a local media file through MediaInfoLib: whether the file opened and the format
// name of its general stream ("JPEG", "PNG", "GIF", "Bitmap", ...). One object for the process;
// a probe holds its lock, so two callers never see each other's result half-written.
class GRVMediaInfo
{
public:
    static GRVMediaInfo &singleton();
    GRVMediaInfo();

    // Probes the file. When it cannot be opened, isGotMetaData() is false and path() is empty:
    // a file that does not open is never judged by the format of the file probed before it.
    void openWithFilePath(const QString &filePath);

    QString path() const;
    void setPath(const QString &format);
    bool isGotMetaData() const;
    void setIsGotMetaData(bool got);

    // The general stream's format of a file, nothing when the file cannot be opened. Stateless.
    static std::optional<QString> probeFormat(const QString &filePath);
    // MediaInfoLib turns wide file names into bytes with the process's character-type locale;
    // makes sure that locale is UTF-8 (done once, before the first probe).
    static void ensureUtf8Locale();

private:
    void initDefaultValue() {}

    mutable std::mutex m_mutex;
    QString m_path;
    bool m_isGotMetaData = false;
};
