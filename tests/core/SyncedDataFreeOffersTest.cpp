/*
 * Checks which store page and icon addresses of a free offer survive SyncedData::fromJson. Each
 * row puts one address into both appLink and appIcon, and the test then compares the two fields
 * and the log messages with the row's flags. The offer's package and coins are checked too, since
 * a refused address must not take the offer with it.
 */
#include <string>

#include "core/SyncedData.h"
#include "platform/Log.h"
#include "support/EngineFixture.h"

namespace {

using nlohmann::json;

struct OfferAddressCase {
    const char* name;
    std::string address;
    bool keptAsLink;  // as the offer's store page
    bool keptAsIcon;
};

class FreeOfferAddressTest : public testsupport::EngineFixture,
                             public ::testing::WithParamInterface<OfferAddressCase> {};

// A free app offer's store page may be https or a store link, its icon https only; anything else
// is dropped when the settings are read, and the offer itself stays.
TEST_P(FreeOfferAddressTest, OnlySafeAddressesAreTakenIn) {
    const OfferAddressCase c = GetParam();
    // Both fields get the same address, so a single read shows where the two rules differ: the
    // market link stays as appLink but is emptied as appIcon.
    json j = {{"freeOffers",
               {{{"offerType", 3}, {"coins", 1500}, {"appName", "Orbit"}, {"appPackage", "com.example.orbit"},
                 {"appLink", c.address}, {"appIcon", c.address}}}}};
    std::string error;
    auto data = SyncedData::fromJson(j, error);
    ASSERT_TRUE(data.has_value()) << error;
    // Asserted before the element is used, and itself part of the rule: the offer must remain even
    // when both addresses are refused.
    ASSERT_EQ(data->freeOffers.size(), 1u);
    const FreeOfferData& offer = data->freeOffers[0];
    EXPECT_EQ(offer.appLink, c.keptAsLink ? c.address : "");
    EXPECT_EQ(offer.appIcon, c.keptAsIcon ? c.address : "");
    EXPECT_EQ(offer.appPackage, "com.example.orbit");
    EXPECT_EQ(offer.coins, 1500);
    // A message is expected only for a non-empty address that was refused. The empty row ends with
    // the same empty fields but must log nothing.
    EXPECT_EQ(engine::Debug::contains("freeOffers[0].appLink dropped"), !c.keptAsLink && !c.address.empty());
    EXPECT_EQ(engine::Debug::contains("freeOffers[0].appIcon dropped"), !c.keptAsIcon && !c.address.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, FreeOfferAddressTest,
    ::testing::Values(OfferAddressCase{"Https", "https://apps.example/orbit", true, true},
                      OfferAddressCase{"StoreLink", "market://details?id=com.example.orbit", true, false},
                      OfferAddressCase{"PlainHttp", "http://apps.example/orbit", false, false},
                      OfferAddressCase{"Script", "javascript:alert(1)", false, false},
                      OfferAddressCase{"File", "file:///data/data/game/prefs.xml", false, false},
                      OfferAddressCase{"Intent", "intent://scan/#Intent;scheme=zxing;end", false, false},
                      OfferAddressCase{"HiddenNewLine", "https://apps.example/a\nb", false, false},
                      OfferAddressCase{"Empty", "", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
