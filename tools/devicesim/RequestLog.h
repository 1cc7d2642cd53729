#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>

namespace devicesim {

// One readable line per request the simulator handles, when enabled. Lines are kept
// (the newest 10000) and handed to an optional sink (the executable prints them).
class RequestLog
{
public:
    void setEnabled(bool enabled) { enabled_ = enabled; }
    [[nodiscard]] bool isEnabled() const { return enabled_; }
    void setSink(std::function<void(const QString &)> sink);
    void add(const QString &line);
    [[nodiscard]] QStringList lines() const;
    void clear();

private:
    std::atomic<bool> enabled_{false};
    mutable std::mutex mutex_;
    QStringList lines_;
    std::function<void(const QString &)> sink_;
};

} // namespace devicesim
