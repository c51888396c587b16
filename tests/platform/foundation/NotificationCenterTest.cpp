/*
 * Exercises observer registration, delivery and removal. The first three tests use a center of
 * their own, while the threading test goes through the shared default one. Observers record into
 * captured locals, so each expectation compares what arrived with what was posted.
 */
#include "foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using fnd::Notification;
using fnd::NotificationCenter;

TEST(NotificationCenter, DeliversToObserversOfTheNameWithTypedUserInfo)
{
    NotificationCenter center;
    auto owner = std::make_shared<int>(0);
    std::vector<std::string> seen;
    fnd::Value::Dictionary info;
    center.addObserver("VxReloadLibraryNotification", owner, [&](const Notification& n) {
        seen.push_back(n.name);
        info = n.userInfo;
        EXPECT_EQ(std::any_cast<int>(n.object), 7);
    });
    center.addObserver("Other", owner, [&](const Notification&) { seen.push_back("wrong"); });

    center.post("VxReloadLibraryNotification", 7, {{"index", fnd::Value(1)}, {"text", fnd::Value("1")}});
    EXPECT_EQ(seen, std::vector<std::string>{"VxReloadLibraryNotification"});
    EXPECT_EQ(info.at("index").asInteger(), 1);
    // A value is not converted between types: the integer 1 has no string form and the string "1"
    // no integer form.
    EXPECT_FALSE(info.at("index").asString());
    EXPECT_EQ(info.at("text").asString(), "1");
    EXPECT_FALSE(info.at("text").asInteger());
}

TEST(NotificationCenter, ObserversGoWithTheirOwnerOrWhenRemoved)
{
    NotificationCenter center;
    int a = 0, b = 0, c = 0, ownerless = 0;
    auto ownerA = std::make_shared<int>(0);
    auto ownerB = std::make_shared<int>(0);
    // The first post reaches all four observers. Then a goes with its owner and b by token, so the
    // second post reaches c and ownerless; dropping ownerB's observers leaves only ownerless for
    // the third. That gives 1, 1, 2 and 3.
    center.addObserver("n", ownerA, [&](const Notification&) { ++a; });
    const auto tokenB = center.addObserver("n", ownerB, [&](const Notification&) { ++b; });
    center.addObserver("n", ownerB, [&](const Notification&) { ++c; });
    center.addObserver("n", [&](const Notification&) { ++ownerless; });

    center.post("n");
    ownerA.reset();
    center.removeObserver(tokenB);
    center.post("n");
    center.removeObservers(ownerB.get());
    center.post("n");
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 2);
    EXPECT_EQ(ownerless, 3);
}

TEST(NotificationCenter, ObserverRemovedDuringAPostIsNotCalled)
{
    NotificationCenter center;
    int second = 0;
    NotificationCenter::Token token = 0;
    // Captures token by reference because it is assigned only by the next registration. The count
    // stays 0 only if this observer runs before the one it removes.
    center.addObserver("n", [&](const Notification&) { center.removeObserver(token); });
    token = center.addObserver("n", [&](const Notification&) { ++second; });
    center.post("n");
    center.post("n");
    EXPECT_EQ(second, 0);
}

TEST(NotificationCenter, PostFromAnotherThreadArrivesOnThatThread)
{
    auto& center = NotificationCenter::defaultCenter();
    auto owner = std::make_shared<int>(0);
    std::thread::id deliveredOn;
    int64_t value = 0;
    center.addObserver("VxReceiveShareFileNotification", owner, [&](const Notification& n) {
        deliveredOn = std::this_thread::get_id();
        value = n.userInfo.at("n").asInteger().value_or(-1);
    });
    std::thread::id poster;
    std::thread t([&] {
        poster = std::this_thread::get_id();
        center.post("VxReceiveShareFileNotification", {}, {{"n", fnd::Value(42)}});
    });
    // The join orders the other thread's writes before the reads below, which is why plain
    // variables suffice.
    t.join();
    EXPECT_EQ(deliveredOn, poster);
    EXPECT_EQ(value, 42);
    center.removeObservers(owner.get());
}
