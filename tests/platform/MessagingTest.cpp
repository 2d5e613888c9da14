/*
 * Sends text to a handler found by object name and message name, and checks the answer for hits
 * and misses.
 */
#include <gtest/gtest.h>

#include "platform/Messaging.h"
#include "platform/Object.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {
class Receiver : public Component {
public:
    std::string got;
    void awake() override {
        // Registered in awake, which AddComponent runs at once on an active object.
        onMessage("onLoginSucceed", [this](const std::string& t) { got = t; });
    }
};

class MessagingTest : public testsupport::EngineFixture {};

TEST_F(MessagingTest, TextReachesTheNamedMethodOfTheNamedObject) {
    auto* r = GameObject::create("KitBridge")->AddComponent<Receiver>();
    EXPECT_TRUE(SendMessage("KitBridge", "onLoginSucceed", "player-1"));
    EXPECT_EQ(r->got, "player-1");
    EXPECT_FALSE(SendMessage("KitBridge", "onNothing", "x"));
    EXPECT_FALSE(SendMessage("Nobody", "onLoginSucceed", "x"));
    r->gameObject()->SetActive(false);
    // An inactive object counts as not found, and its last text stays.
    EXPECT_FALSE(SendMessage("KitBridge", "onLoginSucceed", "y"));
    EXPECT_EQ(r->got, "player-1");
}
}  // namespace
