#pragma once

#include "FoundationLogging.h"

#include <QCoreApplication>
#include <QFuture>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <type_traits>
#include <utility>

// Work off the GUI thread for an object that lives on it (a page, a window, a model):
//
//     runOffGuiThread(this, m_loads.next(),
//                     [information] { return buildTiles(*information); },     // on the pool
//                     [this](Tiles tiles) { placeTiles(std::move(tiles)); });  // on the GUI thread
//
// The work runs on a pool and never touches the owner. Its result comes back through the GUI
// thread's event queue, never within the call, and is applied only while the owner still exists
// and its ticket is still current: an owner destroyed, closed or asked again meanwhile drops it.

// The requests of one kind that an owner has out. Each request takes a ticket; a result is wanted
// while its ticket is current. The owner keeps its generations as members, so a ticket is only
// looked at on the GUI thread once the owner is known to be alive.
class WorkGeneration
{
public:
    class Ticket
    {
    public:
        bool isCurrent() const { return m_generation->m_value == m_value; }

    private:
        friend class WorkGeneration;
        Ticket(const WorkGeneration *generation, quint64 value)
            : m_generation(generation)
            , m_value(value)
        {
        }
        const WorkGeneration *m_generation;
        quint64 m_value;
    };

    // A request that supersedes every request out.
    Ticket next() { return {this, ++m_value}; }
    // A request that joins those out and is dropped with them.
    Ticket current() const { return {this, m_value}; }
    // Drops every request out (a reset, a close).
    void invalidate() { ++m_value; }

private:
    quint64 m_value = 0;
};

// Runs work() on the pool, then apply(result) (apply() for work without a result) on the GUI
// thread, where the owner lives, unless the owner is gone or the ticket stale by then; then
// unwanted(result) runs there instead, for a result that must not be lost with its owner.
template <typename Owner, typename Work, typename Apply, typename Unwanted>
void runOffGuiThreadOrHandOver(Owner *owner, WorkGeneration::Ticket ticket, Work &&work, Apply &&apply,
                               Unwanted &&unwanted, QThreadPool *pool = QThreadPool::globalInstance())
{
    using Result = std::invoke_result_t<std::decay_t<Work>>;
    QCoreApplication *app = QCoreApplication::instance();
    Q_ASSERT(app && owner && owner->thread() == app->thread());
    // QFuture::then(owner, ...) would read the owner's pointer on the worker; the application
    // object outlives every owner, so the result is posted to it and the owner looked at there.
    // The ticket is only read while the owner is alive: it points into the owner.
    QtConcurrent::run(pool, std::forward<Work>(work))
        .then(QtFuture::Launch::Sync,
              [app, alive = QPointer<QObject>(owner), ticket, apply = std::forward<Apply>(apply),
               unwanted = std::forward<Unwanted>(unwanted)](QFuture<Result> done) mutable {
                  QMetaObject::invokeMethod(
                      app,
                      [alive, ticket, apply = std::move(apply), unwanted = std::move(unwanted), done]() mutable {
                          const bool wanted = alive && ticket.isCurrent();
                          if (done.isCanceled()) {
                              if (wanted)
                                  qCWarning(lcFoundation) << "work off the GUI thread ended without a result";
                              return;
                          }
                          if constexpr (std::is_void_v<Result>) {
                              if (wanted)
                                  apply();
                              else
                                  unwanted();
                          } else {
                              if (wanted)
                                  apply(done.takeResult());
                              else
                                  unwanted(done.takeResult());
                          }
                      },
                      Qt::QueuedConnection);
              });
}

// The same where a result nobody wants any more is simply dropped.
template <typename Owner, typename Work, typename Apply>
void runOffGuiThread(Owner *owner, WorkGeneration::Ticket ticket, Work &&work, Apply &&apply,
                     QThreadPool *pool = QThreadPool::globalInstance())
{
    using Result = std::invoke_result_t<std::decay_t<Work>>;
    if constexpr (std::is_void_v<Result>)
        runOffGuiThreadOrHandOver(owner, ticket, std::forward<Work>(work), std::forward<Apply>(apply), [] {}, pool);
    else
        runOffGuiThreadOrHandOver(owner, ticket, std::forward<Work>(work), std::forward<Apply>(apply), [](Result) {}, pool);
}
