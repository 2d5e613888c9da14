/*
 * Checks which links the application agrees to open, how the store scheme is configured and how a
 * quit request ends the main loop. The link table runs each address through acceptableURL in both
 * modes and then through openURL, whose effect is read back from the list of opened links and from
 * the log. The store scheme, that list and the quit flag are shared application state, and
 * Engine::reset brings them back to their defaults.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/Files.h"
#include "platform/Object.h"
#include "platform/Time.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

class ApplicationTest : public testsupport::EngineFixture {};

struct UrlCase {
    const char* name;
    const char* url;
    bool asLink;       // acceptable where only web links are
    bool asStoreLink;  // acceptable where store links are too; openURL opens these
    friend std::ostream& operator<<(std::ostream& os, const UrlCase& c) { return os << c.name; }
};

class UrlCheck : public ApplicationTest, public ::testing::WithParamInterface<UrlCase> {};

TEST_P(UrlCheck, OnlyHttpsAndTheStoreSchemeOpen) {
    const UrlCase& c = GetParam();
    // Without the second argument web links alone are accepted; with true the store scheme is
    // accepted too, and openURL follows this wider rule.
    EXPECT_EQ(Application::acceptableURL(c.url), c.asLink);
    EXPECT_EQ(Application::acceptableURL(c.url, true), c.asStoreLink);
    EXPECT_EQ(Application::openURL(c.url), c.asStoreLink);
    if (c.asStoreLink) {
        EXPECT_EQ(Application::openedURLs(), (std::vector<std::string>{c.url}));
    } else {
        EXPECT_TRUE(Application::openedURLs().empty());
        // Exactly one line is expected after two checks and one opening attempt, so acceptableURL
        // itself must log nothing.
        EXPECT_EQ(Debug::count("Application: refused to open '"), 1u);
    }
}

// The scheme is matched without regard to case, but it is not enough alone: https needs a host and
// "market:" needs something after it. A space or line break anywhere refuses the link.
INSTANTIATE_TEST_SUITE_P(
    Links, UrlCheck,
    ::testing::Values(UrlCase{"Https", "https://vantoria.example/news?id=4", true, true},
                      UrlCase{"HttpsInCapitals", "HTTPS://vantoria.example", true, true},
                      UrlCase{"StoreLink", "market://details?id=com.vantoria.ride", false, true},
                      UrlCase{"PlainHttp", "http://vantoria.example", false, false},
                      UrlCase{"NoHost", "https:///path", false, false},
                      UrlCase{"SchemeOnly", "market:", false, false},
                      UrlCase{"Script", "javascript:alert(1)", false, false},
                      UrlCase{"LocalFile", "file:///etc/passwd", false, false},
                      UrlCase{"IntentScheme", "intent://scan#Intent;end", false, false},
                      UrlCase{"SpaceInside", "https://vantoria.example/a b", false, false},
                      UrlCase{"LineBreakInside", "https://vantoria.example/\n--flag", false, false},
                      UrlCase{"Empty", "", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ApplicationTest, AnOverlongLinkIsRefused) {
    // The link is well formed and 3025 characters long, so its length is the one reason to refuse
    // it.
    EXPECT_FALSE(Application::openURL("https://vantoria.example/" + std::string(3000, 'a')));
    EXPECT_TRUE(Application::openedURLs().empty());
}

TEST_F(ApplicationTest, TheStoreSchemeIsASetting) {
    EXPECT_EQ(Application::storeScheme(), "market:");
    ASSERT_TRUE(Application::setStoreScheme("itms-apps:"));
    EXPECT_TRUE(Application::openURL("itms-apps://app/id1"));
    // Setting a scheme replaces the old one, so "market:" links stop opening. A rejected value,
    // malformed or empty, leaves the current scheme in place.
    EXPECT_FALSE(Application::openURL("market://details?id=x"));
    EXPECT_FALSE(Application::setStoreScheme("not a scheme"));
    EXPECT_FALSE(Application::setStoreScheme(""));
    EXPECT_EQ(Application::storeScheme(), "itms-apps:");
    Engine::reset();
    EXPECT_EQ(Application::storeScheme(), "market:");
    EXPECT_TRUE(Application::openedURLs().empty());
}

TEST_F(ApplicationTest, QuitStopsTheLoopBeforeItsNextFrame) {
    auto* quitter = GameObject::create("quitter")->AddComponent<Component>();
    quitter->invoke("quit", 0.05f, [] { Application::quit(); });
    Engine::run(100);
    EXPECT_TRUE(Application::quitRequested());
    // Three frames of 1/60 s reach the 0.05 s delay. The frame that asks to quit is completed, and
    // the rest of the 100 are not run.
    EXPECT_EQ(Time::frameCount(), 3);
    Engine::reset();
    EXPECT_FALSE(Application::quitRequested());
}

}  // namespace
