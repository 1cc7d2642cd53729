#pragma once

#include <QObject>

#include <functional>

// The main queue and the global queue.
namespace Dispatch {

// Queued to the main thread; never runs synchronously, even when called there.
void toMain(std::function<void()> fn);
// Runs inline when already on the main thread, else queues and blocks until it has run.
void toMainAndWait(std::function<void()> fn);
// On the process-wide thread pool.
void toGlobal(std::function<void()> fn);
// After a delay, on the thread of the context object; dropped if the context is gone by then.
void after(int milliseconds, QObject *context, std::function<void()> fn);
bool isMainThread();

} // namespace Dispatch
