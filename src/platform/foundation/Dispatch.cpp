/*
 * Moves work between threads on top of Qt's event loops and global thread pool. Work for the main
 * thread is posted to the application object, so it needs that thread's event loop to be running.
 */
#include "Dispatch.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

namespace Dispatch {

void toMain(std::function<void()> fn)
{
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application object there is no queue to post to, and the function is dropped
    // without being run.
    if (!app)
        return;
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

void toMainAndWait(std::function<void()> fn)
{
    // A blocking queued call to the caller's own thread would deadlock, hence the direct call.
    if (isMainThread()) {
        fn();
        return;
    }
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(app, std::move(fn), Qt::BlockingQueuedConnection);
}

void toGlobal(std::function<void()> fn)
{
    QThreadPool::globalInstance()->start(std::move(fn));
}

// From another thread the delay starts once the context's thread handles the queued call, so the
// total wait is somewhat longer than asked.
void after(int milliseconds, QObject *context, std::function<void()> fn)
{
    if (!context)
        return;
    if (context->thread() == QThread::currentThread()) {
        QTimer::singleShot(milliseconds, context, std::move(fn));
        return;
    }
    // A timer must be started on the context's own thread.
    QMetaObject::invokeMethod(
        context, [context, milliseconds, fn = std::move(fn)]() mutable { QTimer::singleShot(milliseconds, context, std::move(fn)); },
        Qt::QueuedConnection);
}

bool isMainThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace Dispatch
