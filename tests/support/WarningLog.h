/*
 * Swaps in a Qt message handler for the instance's lifetime and keeps what passes its level as
 * "category: text" lines. The handler is a plain static function, so it finds the instance through
 * a static pointer; one static mutex guards both that pointer and the lines. Messages go into the
 * list only and are not passed on to the handler that was installed before.
 */
#pragma once
// The warnings (and worse) logged while an instance lives, from any thread; or every message,
// whatever its level, when asked for all.

#include <QMutex>
#include <QStringList>
#include <QtGlobal>

class WarningLog
{
public:
    enum class Levels { WarningsAndWorse, All };

    explicit WarningLog(Levels levels = Levels::WarningsAndWorse)
        : m_levels(levels)
    {
        const QMutexLocker lock(&mutex());
        current() = this;
        m_previous = qInstallMessageHandler(&WarningLog::handle);
    }
    ~WarningLog()
    {
        qInstallMessageHandler(m_previous);
        const QMutexLocker lock(&mutex());
        current() = nullptr;
    }
    WarningLog(const WarningLog &) = delete;
    WarningLog &operator=(const WarningLog &) = delete;

    QStringList lines() const
    {
        const QMutexLocker lock(&mutex());
        return m_lines;
    }
    // The lines that contain text.
    QStringList matching(const QString &text) const { return lines().filter(text); }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        const QMutexLocker lock(&mutex());
        // current() is null when a message already under way on another thread gets the lock after
        // the destructor; it is then dropped.
        if (current() && (current()->m_levels == Levels::All || (type != QtDebugMsg && type != QtInfoMsg)))
            current()->m_lines.append(QString::fromLatin1(context.category ? context.category : "default")
                                      + QStringLiteral(": ") + message);
    }
    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }
    static WarningLog *&current()
    {
        static WarningLog *log = nullptr;
        return log;
    }

    Levels m_levels;
    QtMessageHandler m_previous = nullptr;
    QStringList m_lines;
};
