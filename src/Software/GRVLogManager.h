#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

// The one log of the process. Lines go to standard error and to rolling files
// ("log-XXXXXX.txt") in a log folder. Every write is synchronous: when a write returns, its
// line is in the file, after every line written before it. Messages are written as they
// are: nothing in them is interpreted. Any thread may write.
class GRVLogManager
{
public:
    // How much of the log a kind of line is.
    enum class Level { Debug, Info, Warning, Error };

    struct Options
    {
        QString folder;                          // the log folder, created when missing
        qint64 maxAgeSeconds = 604800;           // start a new file when the current one is this old
        qint64 maxFileSize = 5242880;            // ... or has reached this size
        int maxFiles = 5;                        // files kept after starting a new one
        std::function<QDateTime()> clock;        // local time of the lines; the system clock when empty
        bool console = true;                     // also write to standard error
        // The least line standard error shows: the terminal a user started the program from
        // gets warnings and errors; the files keep every line.
        Level consoleLevel = Level::Warning;
    };

    // What standard error is asked to show: CORVO_TERMINAL_LOG names a level ("debug", "info",
    // "warning", "error"); anything else, or nothing, is warnings and up.
    static Level consoleLevelFromEnvironment();

    explicit GRVLogManager(Options options);
    ~GRVLogManager();
    GRVLogManager(const GRVLogManager &) = delete;
    GRVLogManager &operator=(const GRVLogManager &) = delete;

    // The process-wide log over getAppSupportPath()/LogsFolder; made on first use (safe from
    // any thread), kept until the process ends. It also takes over Qt's message output, so
    // every logging category reaches the files.
    static GRVLogManager *singleton();

    void writeErrorLog(const QString &message);
    void writeWarnLog(const QString &message);
    void writeInfoLog(const QString &message);

    // The file that was current when the log was set up (empty when files cannot be written).
    QString logFilePath() const;
    QString logsFolderPath() const;

    // Whether lines reach a file; when not, why (lines still reach the console).
    bool isFileLoggingActive() const;
    QString fileError() const;

    // Routes Qt's message output (qCDebug ... qCCritical of every category) into this log,
    // as "[category] message" lines; debug messages reach the files only, not standard error.
    // Uninstalling puts the previous handler back.
    void installMessageHandler();
    void uninstallMessageHandler();

private:
    struct Private;
    std::unique_ptr<Private> d;
};
