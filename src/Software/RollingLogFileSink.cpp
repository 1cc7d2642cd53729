/*
 * Appends formatted log lines to one open file and moves on to a new file once the age or size
 * limit is reached. A line arrives in sink_it_, which rotates if needed, gets a file through
 * ensureFile and writes; ensureFile first tries to continue the newest existing file and creates
 * one otherwise. spdlog's base class holds mutex_ around sink_it_ and flush_, and the public
 * queries that touch the file state lock it themselves, so the private helpers must not lock it
 * again. The first failure ends file logging for this object.
 */
#include "RollingLogFileSink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>

namespace {

// The pattern's length is also the number of bytes startTimeOf reads, 23, so pattern and formatted
// text must stay equally long.
const char kLineTimeFormat[] = "yyyy/MM/dd HH:mm:ss:zzz";

} // namespace

RollingLogFileSink::RollingLogFileSink(Policy policy)
    : m_policy(std::move(policy))
{
    if (!m_policy.clock)
        m_policy.clock = [] { return QDateTime::currentDateTime(); };
}

RollingLogFileSink::~RollingLogFileSink()
{
    closeFile();
}

bool RollingLogFileSink::isOwnFileName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^log-[0-9A-F]{6}\\.txt$"));
    return pattern.match(name).hasMatch();
}

QString RollingLogFileSink::currentFilePath()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return ensureFile() ? m_path : QString();
}

// Asking can open or create a file when none is open yet.
bool RollingLogFileSink::isActive()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return m_file != nullptr || (!m_failed && ensureFile());
}

QString RollingLogFileSink::lastError()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return m_error;
}

void RollingLogFileSink::sink_it_(const spdlog::details::log_msg &msg)
{
    if (m_file && m_policy.maxAgeSeconds > 0 && m_startTime.isValid()
        && m_startTime.secsTo(m_policy.clock()) >= m_policy.maxAgeSeconds) {
        m_needsNewFile = true;
    }
    if (m_needsNewFile) {
        closeFile();
        if (!startNewFile())
            return;
    }
    if (!ensureFile())
        return;
    spdlog::memory_buf_t line;
    formatter_->format(msg, line);
    // Age counts from the first line, not from the file's creation, which agrees with what
    // startTimeOf reads back after a restart.
    if (m_size == 0)
        m_startTime = m_policy.clock();
    if (std::fwrite(line.data(), 1, line.size(), m_file) != line.size() || std::fflush(m_file) != 0) {
        fail(QStringLiteral("cannot write to %1").arg(m_path));
        return;
    }
    m_size += qint64(line.size());
    // The line that crosses the limit stays whole in this file; only the next one rotates. With
    // the default 5242880, a 100-byte line at 5242800 ends at 5242900 and sets the flag.
    if (m_size >= m_policy.maxFileSize)
        m_needsNewFile = true;
}

void RollingLogFileSink::flush_()
{
    if (m_file)
        std::fflush(m_file);
}

bool RollingLogFileSink::ensureFile()
{
    if (m_file)
        return true;
    if (m_failed)
        return false;
    if (!QDir().mkpath(m_policy.folder)) {
        fail(QStringLiteral("cannot create the log folder %1").arg(m_policy.folder));
        return false;
    }
    return reuseNewestFile() || startNewFile();
}

bool RollingLogFileSink::reuseNewestFile()
{
    const QDir folder(m_policy.folder);
    QString newest;
    QDateTime newestStart;
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden)) {
        if (!isOwnFileName(name))
            continue;
        const QDateTime start = startTimeOf(folder.filePath(name));
        if (newest.isEmpty() || start > newestStart) {
            newest = folder.filePath(name);
            newestStart = start;
        }
    }
    if (newest.isEmpty())
        return false;
    const qint64 size = QFileInfo(newest).size();
    // Only the newest file is a candidate: if it is full or too old, a new one is started even
    // when an older file has room.
    if (size >= m_policy.maxFileSize || newestStart.secsTo(m_policy.clock()) >= m_policy.maxAgeSeconds)
        return false;
    std::FILE *file = std::fopen(QFile::encodeName(newest).constData(), "ab");
    if (!file)
        return false;
    m_file = file;
    m_path = newest;
    m_size = size;
    m_startTime = newestStart;
    return true;
}

bool RollingLogFileSink::startNewFile()
{
    // Cleared before any step that can fail, so a failed start is not tried again for each later
    // line.
    m_needsNewFile = false;
    const QDir folder(m_policy.folder);
    if (!QDir().mkpath(m_policy.folder)) {
        fail(QStringLiteral("cannot create the log folder %1").arg(m_policy.folder));
        return false;
    }
    QString path;
    // Six hex digits can repeat, so names are drawn until one is unused.
    do {
        const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        path = folder.filePath(QStringLiteral("log-%1.txt").arg(uuid.left(6)));
    } while (QFileInfo::exists(path));
    // "x": never append to a file that appeared under the same name meanwhile.
    std::FILE *file = std::fopen(QFile::encodeName(path).constData(), "wbx");
    if (!file) {
        fail(QStringLiteral("cannot create the log file %1").arg(path));
        return false;
    }
    m_file = file;
    m_path = path;
    m_size = 0;
    m_startTime = m_policy.clock();
    pruneOldFiles();
    return true;
}

void RollingLogFileSink::pruneOldFiles()
{
    const QDir folder(m_policy.folder);
    struct Entry { QString path; QDateTime start; };
    std::vector<Entry> others;
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden)) {
        const QString path = folder.filePath(name);
        if (isOwnFileName(name) && path != m_path)
            others.push_back({path, startTimeOf(path)});
    }
    std::sort(others.begin(), others.end(), [](const Entry &a, const Entry &b) { return a.start > b.start; });
    // The current file takes one of the places: with maxFiles 5, the four newest others stay and
    // the rest are removed.
    const size_t keep = size_t(std::max(m_policy.maxFiles - 1, 0));
    for (size_t i = keep; i < others.size(); ++i)
        QFile::remove(others[i].path);
}

void RollingLogFileSink::closeFile()
{
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

void RollingLogFileSink::fail(const QString &error)
{
    closeFile();
    // Nothing resets this flag, so ensureFile refuses from here on and later lines are dropped by
    // this sink.
    m_failed = true;
    m_error = error;
    // Not through the log itself: this runs inside it.
    std::fprintf(stderr, "log: %s; lines go to the console only\n", qPrintable(error));
}

// Falls back to the file's birth time, then its modification time, when the first bytes hold no
// valid time, as in an empty file.
QDateTime RollingLogFileSink::startTimeOf(const QString &path) const
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray head = file.read(qstrlen(kLineTimeFormat));
        const QDateTime stamp = QDateTime::fromString(QString::fromLatin1(head), QLatin1String(kLineTimeFormat));
        if (stamp.isValid())
            return stamp;
    }
    const QFileInfo info(path);
    const QDateTime born = info.birthTime();
    return born.isValid() ? born : info.lastModified();
}
