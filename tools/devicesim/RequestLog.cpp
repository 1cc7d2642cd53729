/*
 * Keeps a bounded list of lines under a mutex and passes each new line to a sink, if one is set.
 */
#include "RequestLog.h"

namespace devicesim {

void RequestLog::setSink(std::function<void(const QString &)> sink)
{
    std::lock_guard lock(mutex_);
    sink_ = std::move(sink);
}

void RequestLog::add(const QString &line)
{
    if (!enabled_)
        return;
    std::function<void(const QString &)> sink;
    {
        std::lock_guard lock(mutex_);
        lines_ << line;
        if (lines_.size() > 10000)
            lines_.remove(0, lines_.size() - 10000);
        sink = sink_;
    }
    // Called on a copy after the lock is released, so the sink may itself call lines or clear.
    if (sink)
        sink(line);
}

QStringList RequestLog::lines() const
{
    std::lock_guard lock(mutex_);
    return lines_;
}

void RequestLog::clear()
{
    std::lock_guard lock(mutex_);
    lines_.clear();
}

} // namespace devicesim
