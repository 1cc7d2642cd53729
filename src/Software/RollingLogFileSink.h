#pragma once

#include <QDateTime>
#include <QString>

#include <spdlog/sinks/base_sink.h>

#include <cstdio>
#include <functional>
#include <mutex>

// The file side of the log: lines go to "log-XXXXXX.txt" files in one folder. A new file is
// started when the current one is older than the age limit or has reached the size limit,
// and then only the newest files up to the file limit are kept. A file's age counts from the
// time on its first line, so it survives restarts; only files named like ours are touched.
class RollingLogFileSink final : public spdlog::sinks::base_sink<std::mutex>
{
public:
    struct Policy
    {
        QString folder;
        qint64 maxAgeSeconds = 604800;
        qint64 maxFileSize = 5242880;
        int maxFiles = 5;
        std::function<QDateTime()> clock;
    };

    explicit RollingLogFileSink(Policy policy);
    ~RollingLogFileSink() override;

    // The current file, opened (or created) when there is none yet; empty when the folder
    // cannot be written.
    QString currentFilePath();
    bool isActive();
    QString lastError();

    // "log-" + six upper-case hex digits + ".txt".
    static bool isOwnFileName(const QString &name);

protected:
    void sink_it_(const spdlog::details::log_msg &msg) override;
    void flush_() override;

private:
    bool ensureFile();
    bool reuseNewestFile();
    bool startNewFile();
    void pruneOldFiles();
    void closeFile();
    void fail(const QString &error);
    QDateTime startTimeOf(const QString &path) const;

    Policy m_policy;
    std::FILE *m_file = nullptr;
    QString m_path;
    QDateTime m_startTime;
    qint64 m_size = 0;
    bool m_needsNewFile = false;
    bool m_failed = false;
    QString m_error;
};
