/*
 * Exercises NotificationCenter's delivery, observer lifetimes and locking. The first tests run on
 * one thread or join the poster before looking at the results; the later ones make posts and
 * removals overlap. Overlap is arranged by a handler that raises an atomic flag and then sleeps,
 * while the test spins on the flag before it acts. The rule under test throughout is that a
 * finished removal means no further call, with one exception: a removal made inside a handler
 * cannot wait for that same delivery.
 */
#include "NotificationCenter.h"

#include <gtest/gtest.h>

#include <QThread>

#include <thread>

TEST(NotificationCenter, DeliversByNameWithObjectAndUserInfoOnThePostingThread)
{
    NotificationCenter center;
    std::vector<Notification> received;
    std::thread::id deliveredOn;
    center.addObserver(QStringLiteral("Trans_Start"), [&](const Notification &n) {
        received.push_back(n);
        deliveredOn = std::this_thread::get_id();
    });

    std::thread poster([&] {
        center.postNotification(QStringLiteral("Trans_Start"), QStringLiteral("message"),
                                {{QStringLiteral("CurItemIndex"), 3}});
        // Nobody observes this name, so exactly one notification must be received in the end.
        center.postNotification(QStringLiteral("Other"));
    });
    // Taken before the join, because a joined std::thread no longer has the id of the thread it
    // ran.
    const auto posterId = poster.get_id();
    poster.join();

    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].name, QStringLiteral("Trans_Start"));
    EXPECT_EQ(received[0].object.toString(), QStringLiteral("message"));
    EXPECT_EQ(received[0].userInfo.value(QStringLiteral("CurItemIndex")).toInt(), 3);
    EXPECT_EQ(deliveredOn, posterId);
}

TEST(NotificationCenter, EmptyNameObservesEverything)
{
    NotificationCenter center;
    QStringList names;
    center.addObserver({}, [&](const Notification &n) { names << n.name; });
    center.postNotification(QStringLiteral("A"));
    center.postNotification(QStringLiteral("B"));
    EXPECT_EQ(names, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
}

TEST(NotificationCenter, ObserverGoesWithItsOwnerAndByToken)
{
    NotificationCenter center;
    int calls = 0;
    auto owner = std::make_unique<QObject>();
    center.addObserver(QStringLiteral("N"), [&](const Notification &) { ++calls; }, owner.get());
    const auto token = center.addObserver(QStringLiteral("N"), [&](const Notification &) { ++calls; });
    center.postNotification(QStringLiteral("N"));
    EXPECT_EQ(calls, 2);

    // Destroying the owner drops the first observer only. The next post therefore adds one call,
    // from 2 to 3, by the observer that was registered without an owner.
    owner.reset();
    center.postNotification(QStringLiteral("N"));
    EXPECT_EQ(calls, 3);

    center.removeObserver(token);
    center.postNotification(QStringLiteral("N"));
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(center.observerCount(), 0);
}

TEST(NotificationCenter, ObserverMayRemoveItselfAndOthersWhileBeingCalled)
{
    NotificationCenter center;
    int first = 0;
    int second = 0;
    NotificationCenter::Token secondToken = 0;
    // The handler captures both tokens by reference, since neither is known yet when it is
    // created. They are filled in before the first post, which is the earliest the handler can
    // run.
    NotificationCenter::Token firstToken = center.addObserver(QStringLiteral("N"), [&](const Notification &) {
        ++first;
        center.removeObserver(firstToken);
        center.removeObserver(secondToken);
        // Adding an observer during a delivery must work as well. This one does nothing, so the
        // counts below are not affected by whether it is called.
        center.addObserver(QStringLiteral("N"), [](const Notification &) {});
    });
    secondToken = center.addObserver(QStringLiteral("N"), [&](const Notification &) { ++second; });

    // The first post calls the first observer, which removes itself and the second before the
    // second's turn. The second post finds neither, so the counts stay at 1 and 0.
    center.postNotification(QStringLiteral("N"));
    center.postNotification(QStringLiteral("N"));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0) << "an observer removed during a delivery is not called afterwards";
}

TEST(NotificationCenter, ConcurrentPostsAndObserverChangesAreSafe)
{
    NotificationCenter center;
    std::atomic<int> calls{0};
    center.addObserver(QStringLiteral("N"), [&](const Notification &) { ++calls; });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                center.postNotification(QStringLiteral("N"));
                // Nothing is posted under this name. The pair only changes the list of observers
                // while other threads are delivering from it.
                const auto token = center.addObserver(QStringLiteral("M"), [](const Notification &) {});
                center.removeObserver(token);
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    // Four threads with 500 posts each, and the observer of "N" is never removed: 4 * 500 = 2000
    // calls, none lost or doubled.
    EXPECT_EQ(calls.load(), 2000);
}

// A removal waits for a delivery already under way on another thread: when it returns, the
// handler has finished and is never called again.
TEST(NotificationCenter, RemovalReturnsOnlyAfterADeliveryUnderWay)
{
    NotificationCenter center;
    std::atomic<bool> entered{false};
    std::atomic<bool> left{false};
    const auto token = center.addObserver(QStringLiteral("N"), [&](const Notification &) {
        entered = true;
        // Long enough that a removal which did not wait would return well before the flag below is
        // set.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        left = true;
    });
    std::thread poster([&] { center.postNotification(QStringLiteral("N")); });
    // The removal must start while the handler is running, not before it, or there would be
    // nothing to wait for.
    while (!entered)
        std::this_thread::yield();
    center.removeObserver(token);
    EXPECT_TRUE(left) << "the removal returned while the handler was still running";
    poster.join();
}

namespace {

// An owner whose handler uses its members; its destructor removes its observers first, as
// every owner in the program does.
class Watcher : public QObject
{
public:
    Watcher(NotificationCenter &center, std::atomic<int> &deliveriesToTheDead)
        : m_center(center)
        , m_deliveriesToTheDead(deliveriesToTheDead)
        , m_received(std::make_unique<std::atomic<int>>(0))
    {
        // The observers are added in the constructor's body, after the members are initialised,
        // because a posting thread may call note() before the constructor has returned. One "N"
        // reaches the owner twice, once by its name and once through the empty name.
        center.addObserver(
            QStringLiteral("N"), [this](const Notification &n) { note(n); }, this);
        center.addObserver(
            {}, [this](const Notification &n) { note(n); }, this);
    }
    ~Watcher() override
    {
        // This must come first: it returns only when no delivery to this owner is running.
        // QObject's destructor would remove the observers too late, after the members here are
        // gone.
        m_center.removeObservers(this);
        m_alive = false;
        m_received.reset();
    }

private:
    void note(const Notification &)
    {
        if (!m_alive) {
            ++m_deliveriesToTheDead;
            return;
        }
        // Widens the gap between the check of m_alive and the use of m_received, so that a
        // teardown which did not wait has a chance to slip in between.
        std::this_thread::yield();
        ++*m_received;
    }

    NotificationCenter &m_center;
    std::atomic<int> &m_deliveriesToTheDead;
    std::atomic<bool> m_alive{true};
    // Kept on the heap and freed in the destructor, so that a late delivery touches freed memory,
    // which a sanitizer can report.
    std::unique_ptr<std::atomic<int>> m_received;
};

}   // namespace

// Posts from several threads while owners are made and destroyed on this one: no handler runs
// on an owner being torn down (the sanitizer build sees any use after the owner is gone).
TEST(NotificationCenter, OwnersDestroyedWhilePostsComeFromSeveralThreads)
{
    NotificationCenter center;
    std::atomic<int> deliveriesToTheDead{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t)
        posters.emplace_back([&] {
            for (int i = 0; !stop; ++i)
                center.postNotification(QStringLiteral("N"), {}, {{QStringLiteral("i"), i}});
        });
    for (int round = 0; round < 300; ++round) {
        // The four owners die at the end of each round, while the posters are still running. Over
        // 300 rounds that makes 1200 owners and 2400 observers added and removed.
        std::vector<std::unique_ptr<Watcher>> owners;
        for (int i = 0; i < 4; ++i)
            owners.push_back(std::make_unique<Watcher>(center, deliveriesToTheDead));
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    stop = true;
    for (auto &poster : posters)
        poster.join();
    EXPECT_EQ(deliveriesToTheDead.load(), 0);
    EXPECT_EQ(center.observerCount(), 0);
}

// A handler may remove itself, or destroy its owner, from inside: the removal does not wait for
// the delivery it is part of, while another thread's delivery to it is still waited for.
TEST(NotificationCenter, HandlerMayRemoveItselfOrDestroyItsOwnerWhileOthersDeliverToIt)
{
    NotificationCenter center;
    std::atomic<int> calls{0};
    std::atomic<bool> otherEntered{false};
    std::atomic<bool> otherLeft{false};
    // A plain pointer, because the handler itself deletes the owner during the "self" delivery.
    auto *owner = new QObject;
    NotificationCenter::Token token = 0;
    bool otherWasDone = false;
    token = center.addObserver(
        QStringLiteral("N"),
        [&](const Notification &n) {
            ++calls;
            if (n.object.toString() == QLatin1String("other")) {
                otherEntered = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                otherLeft = true;
                return;
            }
            // Runs on the test's thread while the other thread sleeps in this same handler. The
            // removal must wait for that delivery, or otherLeft would still be false on the next
            // line, but not for its own, or it would never return.
            center.removeObserver(token);
            otherWasDone = otherLeft;
            delete owner;   // removes the owner's observers, this one among them
        },
        owner);
    std::thread other([&] { center.postNotification(QStringLiteral("N"), QStringLiteral("other")); });
    while (!otherEntered)
        std::this_thread::yield();
    center.postNotification(QStringLiteral("N"), QStringLiteral("self"));
    other.join();
    EXPECT_EQ(calls.load(), 2);
    EXPECT_TRUE(otherWasDone) << "the removal inside a handler still waits for other threads' deliveries";
    // The owner and its observer are gone, so the count stays at 2: one call for "other" and one
    // for "self".
    center.postNotification(QStringLiteral("N"));
    EXPECT_EQ(calls.load(), 2);
    EXPECT_EQ(center.observerCount(), 0);
}
