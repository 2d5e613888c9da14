/*
 * Checks how Event keeps its handlers: they run in the order they were added, and each can be
 * removed by its object and method or by the id that add returned.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/Event.h"

using engine::Event;

namespace {
struct Listener {
    // The tag shows who was called: tag 2 with value 6 records 206.
    std::vector<int>* seen;
    int tag;
    void onValue(int v) { seen->push_back(tag * 100 + v); }
};

TEST(EventTest, HandlersRunInOrderAndRemoveByIdentity) {
    std::vector<int> seen;
    Listener a{&seen, 1}, b{&seen, 2};
    Event<int> e;
    e.add(&a, &Listener::onValue);
    e.add(&b, &Listener::onValue);
    auto id = e.add([&](int v) { seen.push_back(v); });
    e.raise(5);
    EXPECT_EQ(seen, (std::vector<int>{105, 205, 5}));
    e.remove(&a, &Listener::onValue);
    e.remove(id);
    seen.clear();
    e(6);
    EXPECT_EQ(seen, std::vector<int>{206});
    e.remove(&a, &Listener::onValue);  // removing twice is harmless
    EXPECT_EQ(e.size(), 1u);
}

TEST(EventTest, ARaiseCallsTheHandlersPresentWhenItBegan) {
    Event<> e;
    int first = 0, second = 0, late = 0;
    Event<>::Id secondId = 0;
    e.add([&] {
        ++first;
        // The lambda captures secondId by reference, so it sees the id assigned after this handler
        // was added. On the second raise that id is already gone.
        e.remove(secondId);
        e.add([&] { ++late; });
    });
    secondId = e.add([&] { ++second; });
    e.raise();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);  // still called: it was there when the raise began
    EXPECT_EQ(late, 0);
    e.raise();
    EXPECT_EQ(second, 1);
    EXPECT_EQ(late, 1);
}
}  // namespace
