/*
 * Writes log lines through an spdlog logger that feeds the rolling file sink and, if asked,
 * standard error. Each manager owns its logger and sinks, while the Qt message handler and its
 * target are shared by the process, so one manager at a time receives Qt's messages. Those
 * messages get a category prefix and then take the same path as the write methods, through
 * Private::write. The clock of the options stamps the lines and also goes to the file sink.
 */
#include "GRVLogManager.h"

#include "MyHelper.h"
#include "RollingLogFileSink.h"

#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <mutex>

namespace {

// The handler reads this without taking g_handlerMutex, so it has to be atomic. Null means that no
// manager takes Qt's messages.
std::atomic<GRVLogManager *> g_handlerTarget{nullptr};
QtMessageHandler g_previousHandler = nullptr;
// Serialises installing and uninstalling across all managers; the handler itself does not take it.
std::mutex g_handlerMutex;
// Per thread, so one thread writing a Qt message does not divert the messages of the others.
thread_local bool t_inHandler = false;

// File lines carry no level; only the console pattern has one, through %l.
const char kFilePattern[] = "%Y/%m/%d %H:%M:%S:%e  %v";

} // namespace

struct GRVLogManager::Private
{
    Options options;
    std::shared_ptr<RollingLogFileSink> fileSink;
    std::shared_ptr<spdlog::logger> logger;
    QString logFilePath;
    bool handlerInstalled = false;

    void write(spdlog::level::level_enum level, const QString &message)
    {
        QByteArray text = message.toUtf8();
        // The line end is added once; a message that brings its own keeps just that one.
        if (text.endsWith('\n'))
            text.chop(1);
        // The line gets the time of the options' clock instead of spdlog's own, so a replaced
        // clock also decides the times in the log.
        const QDateTime now = options.clock();
        const auto time = std::chrono::system_clock::time_point(std::chrono::milliseconds(now.toMSecsSinceEpoch()));
        // Handed over as a finished text, not as a format string, so braces in a message stay as
        // they are.
        logger->log(time, spdlog::source_loc{}, level, spdlog::string_view_t(text.constData(), size_t(text.size())));
    }
};

namespace {

spdlog::level::level_enum spdlogLevel(GRVLogManager::Level level)
{
    switch (level) {
    case GRVLogManager::Level::Debug: return spdlog::level::debug;
    case GRVLogManager::Level::Info: return spdlog::level::info;
    case GRVLogManager::Level::Warning: return spdlog::level::warn;
    case GRVLogManager::Level::Error: return spdlog::level::err;
    }
    return spdlog::level::warn;
}

}   // namespace

GRVLogManager::GRVLogManager(Options options)
    : d(std::make_unique<Private>())
{
    // Must happen before the options are stored and the policy is filled, since write() calls the
    // clock without testing it.
    if (!options.clock)
        options.clock = [] { return QDateTime::currentDateTime(); };
    d->options = options;

    RollingLogFileSink::Policy policy;
    policy.folder = options.folder;
    policy.maxAgeSeconds = options.maxAgeSeconds;
    policy.maxFileSize = options.maxFileSize;
    policy.maxFiles = options.maxFiles;
    policy.clock = options.clock;
    d->fileSink = std::make_shared<RollingLogFileSink>(policy);
    d->fileSink->set_formatter(
        std::make_unique<spdlog::pattern_formatter>(kFilePattern, spdlog::pattern_time_type::local, "\n"));

    std::vector<spdlog::sink_ptr> sinks;
    if (options.console) {
        auto console = std::make_shared<spdlog::sinks::stderr_sink_mt>();
        console->set_formatter(std::make_unique<spdlog::pattern_formatter>(
            "%Y/%m/%d %H:%M:%S:%e [%l] %v", spdlog::pattern_time_type::local, "\n"));
        // Every line is for the files a support bundle carries; the terminal a user started
        // the program from shows what needs their eyes, unless asked for more.
        console->set_level(spdlogLevel(options.consoleLevel));
        sinks.push_back(console);
    }
    sinks.push_back(d->fileSink);
    // Not registered with spdlog's registry: each manager owns its logger.
    d->logger = std::make_shared<spdlog::logger>("corvo", sinks.begin(), sinks.end());
    // The logger lets every level through and the console sink filters for itself. A higher level
    // here would also keep lines out of the files.
    d->logger->set_level(spdlog::level::trace);
    // A line of error level or above flushes the sinks at once.
    d->logger->flush_on(spdlog::level::err);

    d->logFilePath = d->fileSink->currentFilePath();
}

GRVLogManager::Level GRVLogManager::consoleLevelFromEnvironment()
{
    // Spaces around the name and its case do not matter: " Debug " counts as "debug".
    const QString asked = qEnvironmentVariable("CORVO_TERMINAL_LOG").trimmed().toLower();
    if (asked == QLatin1String("debug"))
        return Level::Debug;
    if (asked == QLatin1String("info"))
        return Level::Info;
    if (asked == QLatin1String("error"))
        return Level::Error;
    return Level::Warning;
}

GRVLogManager::~GRVLogManager()
{
    // Comes first, so that Qt messages raised from here on are no longer routed to this object.
    uninstallMessageHandler();
    d->logger->flush();
}

GRVLogManager *GRVLogManager::singleton()
{
    // The static is initialised once, even with several threads asking. The manager is never
    // deleted, so messages raised during static destruction still find it. Nothing called in this
    // initialiser may ask for singleton(), as that would re-enter the initialisation.
    static GRVLogManager *const instance = [] {
        Options options;
        options.folder = MyHelper::getAppSupportPath() + QStringLiteral("/LogsFolder");
        options.consoleLevel = consoleLevelFromEnvironment();
        auto *manager = new GRVLogManager(options);
        manager->installMessageHandler();
        return manager;
    }();
    return instance;
}

void GRVLogManager::writeErrorLog(const QString &message)
{
    d->write(spdlog::level::err, message);
}

void GRVLogManager::writeWarnLog(const QString &message)
{
    d->write(spdlog::level::warn, message);
}

void GRVLogManager::writeInfoLog(const QString &message)
{
    d->write(spdlog::level::info, message);
}

QString GRVLogManager::logFilePath() const
{
    return d->logFilePath;
}

QString GRVLogManager::logsFolderPath() const
{
    return d->options.folder;
}

bool GRVLogManager::isFileLoggingActive() const
{
    return d->fileSink->isActive();
}

QString GRVLogManager::fileError() const
{
    return d->fileSink->lastError();
}

void GRVLogManager::installMessageHandler()
{
    std::lock_guard<std::mutex> lock(g_handlerMutex);
    if (d->handlerInstalled)
        return;
    // Set before the handler goes in, so its first message already finds a target. A manager that
    // installs later takes the messages over from the earlier one.
    g_handlerTarget.store(this);
    d->handlerInstalled = true;
    QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context,
                                                          const QString &message) {
        GRVLogManager *target = g_handlerTarget.load();
        if (!target || t_inHandler) {
            // A message raised while logging (or with no log) goes the default way.
            if (g_previousHandler)
                g_previousHandler(type, context, message);
            else
                std::fprintf(stderr, "%s\n", qPrintable(message));
            return;
        }
        t_inHandler = true;
        // Messages without a category of their own arrive as "default" and are written without a
        // prefix.
        const char *category = context.category ? context.category : "default";
        const QString line = qstrcmp(category, "default") == 0
            ? message
            : QLatin1Char('[') + QLatin1String(category) + QStringLiteral("] ") + message;
        switch (type) {
        case QtDebugMsg: target->d->write(spdlog::level::debug, line); break;
        case QtInfoMsg: target->d->write(spdlog::level::info, line); break;
        case QtWarningMsg: target->d->write(spdlog::level::warn, line); break;
        case QtCriticalMsg:
        // A fatal message is only written here; Qt ends the program itself after the handler
        // returns.
        case QtFatalMsg: target->d->write(spdlog::level::err, line); break;
        }
        t_inHandler = false;
    });
    // Only the first installation keeps the handler from before us.
    if (!g_previousHandler)
        g_previousHandler = previous;
}

void GRVLogManager::uninstallMessageHandler()
{
    std::lock_guard<std::mutex> lock(g_handlerMutex);
    if (!d->handlerInstalled)
        return;
    d->handlerInstalled = false;
    // If another manager has become the target since, its routing stays untouched and only this
    // manager's flag is cleared.
    if (g_handlerTarget.load() == this) {
        g_handlerTarget.store(nullptr);
        qInstallMessageHandler(g_previousHandler);
        g_previousHandler = nullptr;
    }
}
