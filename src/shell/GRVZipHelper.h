#pragma once

#include <QDateTime>
#include <QString>

// Zip archives on minizip. Archives are written under a temporary name and renamed into
// place when complete; a failed one leaves nothing behind. Entries carry "/" names, the
// moment of zipping less one day as their date, and the file's bytes at compression level 9
// (zip64 where needed), streamed in pieces. Links are never followed or stored, and no
// ".DS_Store" is taken.
class GRVZipHelper
{
public:
    GRVZipHelper() = delete;

    // Zips a folder tree (entries relative to it) or a single file (one entry, its name) into
    // zipPath, replacing what was there. Nothing is created when localPath does not exist.
    // now: the moment of zipping (empty: the current time).
    [[nodiscard]] static bool zipByPath(const QString &zipPath, const QString &localPath, QString *error = nullptr,
                                        const QDateTime &now = QDateTime());
    // Adds every regular file below folderPath to the open archive, named relative to baseFolder.
    [[nodiscard]] static bool recuZip(void *zip, const QString &folderPath, const QString &baseFolder,
                                      const QDateTime &entryDate, QString *error = nullptr);

    // Extraction. Entries with an absolute name, a ".." step or a link are refused and end
    // the extraction with false; entries with no bytes are not written.
    // Every entry into destFolder/<zip name without extension>/.
    [[nodiscard]] static bool unZipByAll(const QString &zipPath, const QString &destFolder);
    // Entries below folderPrefix into destFolder/<last part of the prefix>/, the prefix removed.
    [[nodiscard]] static bool unZipByFolder(const QString &zipPath, const QString &folderPrefix, const QString &destFolder);
    // Each entry whose name begins with filePrefix to destFolder/<last part of the prefix>.
    [[nodiscard]] static bool unzipByFile(const QString &zipPath, const QString &filePrefix, const QString &destFolder);
};
