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
        center.postNotification(QStringLiteral("Other"));
    });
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
    NotificationCenter::Token firstToken = center.addObserver(QStringLiteral("N"), [&](const Notification &) {
        ++first;
        center.removeObserver(firstToken);
        center.removeObserver(secondToken);
        center.addObserver(QStringLiteral("N"), [](const Notification &) {});
    });
    secondToken = center.addObserver(QStringLiteral("N"), [&](const Notification &) { ++second; });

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
                const auto token = center.addObserver(QStringLiteral("M"), [](const Notification &) {});
                center.removeObserver(token);
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(calls.load(), 2000);
}
