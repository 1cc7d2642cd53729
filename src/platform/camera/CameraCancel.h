#pragma once

#include <QDeadlineTimer>

#include <atomic>

// When a camera call must give up: the caller's stop flag is set, or the time limit has passed.
// libgphoto2 asks this (through the context's cancel function) during long transfers and
// listings; the camera classes also check it between calls.
class CameraCancel {
public:
    CameraCancel() = default;
    CameraCancel(const std::atomic<bool> *stop, QDeadlineTimer deadline) : m_stop(stop), m_deadline(deadline) {}

    bool shouldStop() const { return (m_stop && m_stop->load()) || m_deadline.hasExpired(); }
    bool timedOut() const { return m_deadline.hasExpired(); }
    QDeadlineTimer deadline() const { return m_deadline; }

private:
    const std::atomic<bool> *m_stop = nullptr;
    QDeadlineTimer m_deadline = QDeadlineTimer::Forever;
};
