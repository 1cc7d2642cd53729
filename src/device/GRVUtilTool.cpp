/*
 * Reads file sizes and strips characters from names on the computer's side.
 */
#include "GRVUtilTool.h"

#include <QFile>

#include <sys/stat.h>

qint64 GRVUtilTool::fileSizeAtPath(const QString &path)
{
    struct stat st {};
    // lstat gives a link's own size, not its target's; an empty path or a failed call gives 0.
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return static_cast<qint64>(st.st_size);
}

QString GRVUtilTool::replacePathSpecialChar(const QString &text)
{
    if (text.isEmpty())
        return text;
    QString out = text;
    // Characters are dropped, not substituted: "a:b?" becomes "ab", and "/" stays.
    for (const QChar c : {QChar('\\'), QChar(':'), QChar('*'), QChar('?'), QChar('"'), QChar('<'), QChar('>'),
                          QChar('|'), QChar(7), QChar(8), QChar(12), QChar(10), QChar(13), QChar(9), QChar(11),
                          QChar(0)})
        out.remove(c);
    return out;
}
