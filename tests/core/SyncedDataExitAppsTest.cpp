/*
 * Feeds exit app entries through SyncedData::fromJson and checks which addresses survive. The
 * parameterised test puts one address into the url, image and icon of a single app, then compares
 * each field and the log with what the row expects. A separate test reads two apps together to
 * show that a dropped address costs neither the other app nor the rest of the answer.
 */
#include <string>

#include "core/SyncedData.h"
#include "platform/Log.h"
#include "support/EngineFixture.h"

namespace {

using nlohmann::json;

// Links and pictures need separate flags because a store link is accepted as a url but not as an
// image or icon.
struct AddressCase {
    const char* name;
    std::string address;
    bool keptAsLink;     // as an app's url
    bool keptAsPicture;  // as its image or icon
};

class ExitAppAddressTest : public testsupport::EngineFixture, public ::testing::WithParamInterface<AddressCase> {};

// What the server may send as an exit app's addresses: links over https or to the store,
// pictures over https only; everything else is dropped when the answer is read.
TEST_P(ExitAppAddressTest, OnlySafeAddressesAreTakenIn) {
    const AddressCase c = GetParam();
    // The innermost braces build one object and the pair around them an array, so exitApps holds a
    // single app.
    json j = {{"exitApps",
               {{{"name", "Orbit"}, {"url", c.address}, {"image", c.address}, {"icon", c.address}, {"cpi", 0.5}}}}};
    std::string error;
    auto data = SyncedData::fromJson(j, error);
    ASSERT_TRUE(data.has_value()) << error;
    ASSERT_EQ(data->exitApps.size(), 1u);
    const ExitApp& app = data->exitApps[0];
    EXPECT_EQ(app.url, c.keptAsLink ? c.address : "");
    EXPECT_EQ(app.image, c.keptAsPicture ? c.address : "");
    EXPECT_EQ(app.icon, c.keptAsPicture ? c.address : "");
    EXPECT_EQ(app.name, "Orbit");
    // A drop is logged only when there was something to drop. For the store link, the url is kept
    // without a message while the icon is reported; the empty address leaves both fields empty and
    // logs nothing.
    EXPECT_EQ(engine::Debug::contains("exitApps[0].url dropped"), !c.keptAsLink && !c.address.empty());
    EXPECT_EQ(engine::Debug::contains("exitApps[0].icon dropped"), !c.keptAsPicture && !c.address.empty());
}

// The upper-case row must come back exactly as sent, since the test compares with the original
// text. The name of each row becomes part of the test's name, so it has to be unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Addresses, ExitAppAddressTest,
    ::testing::Values(AddressCase{"Https", "https://apps.example/orbit", true, true},
                      AddressCase{"HttpsUpperCase", "HTTPS://apps.example/orbit.png", true, true},
                      AddressCase{"StoreLink", "market://details?id=com.example.orbit", true, false},
                      AddressCase{"PlainHttp", "http://apps.example/orbit", false, false},
                      AddressCase{"Script", "javascript:alert(1)", false, false},
                      AddressCase{"File", "file:///data/data/game/prefs.xml", false, false},
                      AddressCase{"Intent", "intent://scan/#Intent;scheme=zxing;end", false, false},
                      AddressCase{"NoHost", "https://", false, false},
                      AddressCase{"HiddenNewLine", "https://apps.example/a\nb", false, false},
                      AddressCase{"WithSpace", "https://apps.example/a b", false, false},
                      AddressCase{"StoreSchemeOnly", "market:", false, false},
                      AddressCase{"Empty", "", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExitAppAddressesTest, EachAppIsCheckedOnItsOwnAndTheRestOfTheAnswerStands) {
    json j = {{"exitApps",
               {{{"name", "Good"}, {"url", "https://apps.example/good"}, {"icon", "https://apps.example/good.png"}},
                {{"name", "Bad"}, {"url", "http://apps.example/bad"}, {"icon", "https://apps.example/bad.png"}}}},
              {"countryCode", "DE"}};
    std::string error;
    auto data = SyncedData::fromJson(j, error);
    ASSERT_TRUE(data.has_value()) << error;
    ASSERT_EQ(data->exitApps.size(), 2u);
    EXPECT_EQ(data->exitApps[0].url, "https://apps.example/good");
    // Only the plain http url is emptied; the https icon of the same app is kept, so fields are
    // judged one by one.
    EXPECT_EQ(data->exitApps[1].url, "");
    EXPECT_EQ(data->exitApps[1].icon, "https://apps.example/bad.png");
    EXPECT_EQ(data->countryCode, "DE");
}

}  // namespace
