/*
 * Checks that a SyncedData record keeps its values and field order on the way in from JSON and
 * back out. Most tests feed SyncedData::fromJson or fromJsonText, which give an optional record,
 * an error text and, on request, the list of keys that were found. The order of fields is held in
 * one list here and compared with both the reader's key list and the written form. The scene
 * fixture at the end puts the same record inside a component and loads it through the engine's
 * asset path, where unknown keys are refused instead of ignored.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/Scene.h"
#include "core/SyncedData.h"
#include "support/EngineFixture.h"

namespace {

using nlohmann::json;

// Compared as a sequence, not as a set, with the keys found on reading and the keys written by
// toJson. A field added to or moved in the record has to take the same place here.
const std::vector<std::string> kFieldOrder = {
    "exitApps", "gameTypes", "promotions", "starterPack", "freeOffers", "skus",
    "ABinterstitialsMinInterval_1", "ABinterstitialsMinInterval_2", "ABinterstitialsMinInterval_3",
    "ABinterstitialsMinInterval_4", "interstitialsMinInterval", "interstitialsMinIntervalMulti",
    "interstitialsMinPlay", "videosEnabled", "multiplayerEnabled", "mailInviteEnabled", "newVersion", "admobCPC",
    "rematchMaxDiff", "rematchPercent", "emailBatchInterval", "isWatchAndEarnEnable", "isWatchAndContinueEnable",
    "isWatchAndMultiplyEnable", "watchAndEarnReward", "countryCode", "countryName", "versionCode"};

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. If reading fails,
// the error text is reported and the caller goes on with a fresh record, so no empty optional is
// ever dereferenced.
SyncedData parsed(const json& j, std::vector<std::string>* present = nullptr) {
    std::string error;
    auto data = SyncedData::fromJson(j, error, present);
    EXPECT_TRUE(data.has_value()) << error;
    return data.value_or(SyncedData{});
}

// These start values are also what a partial settings document leaves in place, so changing one
// changes the meaning of every document that omits that key.
TEST(SyncedDataTest, ANewRecordStartsWithTheVideoSwitchesOnAndTheWatchRewardAt500) {
    SyncedData s;
    EXPECT_TRUE(s.isWatchAndEarnEnable);
    EXPECT_TRUE(s.isWatchAndContinueEnable);
    EXPECT_TRUE(s.isWatchAndMultiplyEnable);
    EXPECT_EQ(s.watchAndEarnReward, 500);
    EXPECT_EQ(s.interstitialsMinPlay, 0);
    EXPECT_FALSE(s.videosEnabled);
    EXPECT_TRUE(s.skus.empty());
    EXPECT_EQ(s.versionCode, 0);
    EXPECT_FALSE(s.isReady());
    EXPECT_FALSE(s.isSyncing());
}

TEST(SyncedDataTest, MissingKeysKeepTheNewRecordsStartValues) {
    std::vector<std::string> present;
    SyncedData s = parsed(json{{"versionCode", 7}, {"skus", {"sc002"}}}, &present);
    EXPECT_EQ(s.versionCode, 7);
    EXPECT_EQ(s.skus, std::vector<std::string>{"sc002"});
    EXPECT_EQ(s.watchAndEarnReward, 500);
    EXPECT_TRUE(s.isWatchAndEarnEnable);
    EXPECT_EQ(s.interstitialsMinPlay, 0);
    // Only the keys that were in the input are listed, which lets a caller tell a sent value from
    // a start value that happens to be equal.
    EXPECT_EQ(present, (std::vector<std::string>{"skus", "versionCode"}));
}

TEST(SyncedDataTest, EveryFieldIsReadFromItsKey) {
    // Brace depth decides the JSON type. A braced list of name and value pairs is an object, as
    // for starterPack, and one more pair of braces around it makes an array holding one object, as
    // for exitApps and promotions.
    json j = {
        {"exitApps", {{{"image", "https://example.invalid/b.png"}, {"icon", "i"}, {"cpi", 0.25}, {"name", "Orbit"},
                       {"url", "u"}}}},
        {"gameTypes", {{{"RoomID", 3}, {"Name", "City Rush"}, {"Level", 2}, {"VipLevel", 1}, {"TargetPoint", 0},
                        {"TargetDistance", 3}, {"Bet", 4000}, {"Color", {{"r", 255}, {"g", 0}, {"b", 0}, {"a", 255}}},
                        {"Online", 12}}}},
        {"promotions", {{{"id", "p1"}, {"coins", 1000}, {"noAD", true}, {"SKU", "sc004"}, {"carModel", "bike03"}}}},
        {"starterPack", {{"duration", 3600}, {"coins", 50}, {"tickets", 2}, {"carModel", "bike04"}, {"price", "$1"},
                         {"oldPrice", "$2"}}},
        {"freeOffers", {{{"offerType", 2}, {"coins", 3000}, {"revenue", 0.5}, {"appName", "a"}}}},
        {"skus", {"sc001", "sc002"}},
        {"ABinterstitialsMinInterval_1", 1}, {"ABinterstitialsMinInterval_2", 2},
        {"ABinterstitialsMinInterval_3", 3}, {"ABinterstitialsMinInterval_4", 4},
        {"interstitialsMinInterval", 120}, {"interstitialsMinIntervalMulti", 90}, {"interstitialsMinPlay", 3},
        {"videosEnabled", true}, {"multiplayerEnabled", true}, {"mailInviteEnabled", true}, {"newVersion", true},
        {"admobCPC", 0.5}, {"rematchMaxDiff", 10.5}, {"rematchPercent", 0.25}, {"emailBatchInterval", 60},
        {"isWatchAndEarnEnable", false}, {"isWatchAndContinueEnable", false}, {"isWatchAndMultiplyEnable", false},
        {"watchAndEarnReward", 750}, {"countryCode", "NO"}, {"countryName", "Norway"}, {"versionCode", 4}};
    std::vector<std::string> present;
    SyncedData s = parsed(j, &present);
    // The nlohmann::json object keeps its keys sorted by name, so this order cannot come from the
    // input and has to come from the reader's own sequence of fields.
    EXPECT_EQ(present, kFieldOrder);
    ASSERT_EQ(s.exitApps.size(), 1u);
    EXPECT_EQ(s.exitApps[0].name, "Orbit");
    EXPECT_EQ(s.exitApps[0].cpi, 0.25);
    ASSERT_EQ(s.gameTypes.size(), 1u);
    // The input held the number 2. Enums are accepted as numbers here, and as names in other
    // tests.
    EXPECT_EQ(s.gameTypes[0].Level, LevelType::City);
    EXPECT_EQ(s.gameTypes[0].Bet, 4000);
    EXPECT_EQ(s.gameTypes[0].Color, (Color32{255, 0, 0, 255}));
    EXPECT_EQ(s.gameTypes[0].Online, 12);
    ASSERT_EQ(s.promotions.size(), 1u);
    EXPECT_TRUE(s.promotions[0].noAD);
    EXPECT_EQ(s.promotions[0].SKU, "sc004");
    EXPECT_EQ(s.starterPack.carModel, "bike04");
    ASSERT_EQ(s.freeOffers.size(), 1u);
    EXPECT_EQ(s.freeOffers[0].offerType, FreeOfferType::RATE);
    EXPECT_EQ(s.freeOffers[0].revenue, 0.5);
    EXPECT_EQ(s.skus, (std::vector<std::string>{"sc001", "sc002"}));
    EXPECT_EQ(s.ABinterstitialsMinInterval_4, 4);
    EXPECT_EQ(s.interstitialsMinIntervalMulti, 90);
    EXPECT_TRUE(s.newVersion);
    // The fractions used in this test, such as 10.5, 0.25 and 0.5, are exact in binary, so
    // comparing with == is sound for both float and double.
    EXPECT_EQ(s.rematchMaxDiff, 10.5f);
    EXPECT_FALSE(s.isWatchAndContinueEnable);
    EXPECT_EQ(s.watchAndEarnReward, 750);
    EXPECT_EQ(s.countryName, "Norway");
    EXPECT_EQ(s.versionCode, 4);
}

TEST(SyncedDataTest, UnknownKeysAreIgnoredAtEveryDepth) {
    json j = {{"campaignBanner", "x"},
              {"gameTypes", {{{"RoomID", 1}, {"Level", 0}, {"Color", {{"r", 1}, {"hue", 5}}}, {"extra", true}}}},
              {"starterPack", {{"coins", 9}, {"badge", "new"}}},
              {"versionCode", 2}};
    SyncedData s = parsed(j);
    EXPECT_EQ(s.versionCode, 2);
    ASSERT_EQ(s.gameTypes.size(), 1u);
    // Only r was given, so g, b and also alpha stay 0, while the unknown hue is dropped without
    // failing the record around it.
    EXPECT_EQ(s.gameTypes[0].Color, (Color32{1, 0, 0, 0}));
    EXPECT_EQ(s.starterPack.coins, 9);
}

// Null stands for "not sent" only for lists, records and texts. A null number is rejected, as the
// interstitialsMinPlay row of the bad cases shows, and so is a null element inside a list.
TEST(SyncedDataTest, NullListsRecordsAndTextsCountAsMissing) {
    std::vector<std::string> present;
    SyncedData s = parsed(json{{"skus", nullptr}, {"starterPack", nullptr}, {"countryCode", nullptr},
                               {"exitApps", nullptr}, {"interstitialsMinPlay", 2}},
                          &present);
    EXPECT_EQ(present, std::vector<std::string>{"interstitialsMinPlay"});
    EXPECT_TRUE(s.skus.empty());
    EXPECT_EQ(s.interstitialsMinPlay, 2);
}

TEST(SyncedDataTest, AnOfferTypeThisEditionDoesNotKnowIsKeptAsItsNumber) {
    SyncedData s = parsed(json{{"freeOffers", {{{"offerType", 9}, {"coins", 1}}, {{"offerType", "TWITTER"}}}}});
    ASSERT_EQ(s.freeOffers.size(), 2u);
    // No enumerator has the value 9, so it is compared as an integer. Code that switches on
    // offerType must expect values without a name, whereas an unknown Level is refused.
    EXPECT_EQ(static_cast<int32_t>(s.freeOffers[0].offerType), 9);
    EXPECT_EQ(s.freeOffers[1].offerType, FreeOfferType::TWITTER);
}

struct BadCase {
    const char* text;
    const char* named;  // what the error must name
};

// Reading is all or nothing: one bad value anywhere gives no record, an error that names the path
// to it, and an untouched key list.
TEST(SyncedDataTest, InputIsCheckedWholeAndABadValueRejectsEverything) {
    // The numeric rows probe the edges: 4294967296 is 2 to the power 32 and would wrap to 0 if cut
    // to 32 bits, 256 is one more than a colour byte holds, and 4.5 would lose its fraction.
    const BadCase cases[] = {
        {R"({"skus": ["sc001", 2]})", "skus[1]"},
        {R"({"skus": "sc001"})", "skus"},
        {R"({"versionCode": "4"})", "versionCode"},
        {R"({"versionCode": 4.5})", "versionCode"},
        {R"({"versionCode": 4294967296})", "versionCode"},
        {R"({"interstitialsMinPlay": null})", "interstitialsMinPlay"},
        {R"({"videosEnabled": 1})", "videosEnabled"},
        {R"({"rematchPercent": "half"})", "rematchPercent"},
        {R"({"gameTypes": [{"Level": 9}]})", "gameTypes[0].Level"},
        {R"({"gameTypes": [{"Color": {"r": 256}}]})", "gameTypes[0].Color.r"},
        {R"({"gameTypes": [null]})", "gameTypes[0]"},
        {R"({"starterPack": {"coins": "many"}})", "starterPack.coins"},
        {R"({"freeOffers": [{"offerType": true}]})", "freeOffers[0].offerType"},
        {R"({"countryCode": 47})", "countryCode"},
        {"null", "null"},
        {"[]", "object"},
        {"\"settings\"", "object"},
        {"{\"versionCode\": 4", "JSON"},
        {"", "JSON"},
    };
    for (const auto& c : cases) {
        std::string error;
        // A marker entry rather than an empty list, so that clearing the list on failure is caught
        // as well as adding to it.
        std::vector<std::string> present = {"untouched"};
        EXPECT_FALSE(SyncedData::fromJsonText(c.text, error, &present).has_value()) << c.text;
        // A substring match, so the wording of the error may change as long as the path or the key
        // word stays in it.
        EXPECT_NE(error.find(c.named), std::string::npos) << c.text << " -> " << error;
        EXPECT_EQ(present, std::vector<std::string>{"untouched"}) << c.text;
    }
}

TEST(SyncedDataTest, TheStoredFormHasEveryFieldInOrderAndReadsBackTheSame) {
    SyncedData s;
    s.skus = {"sc001", "sc011"};
    s.gameTypes.push_back(MultiPlayerGameType{2, "Desert Dash", LevelType::Desert, 1, 0, 3, 1500, {240, 170, 60, 255}, 0});
    s.freeOffers.push_back(FreeOfferData{FreeOfferType::SIGNIN, 2500, 0, "", "", "", ""});
    s.starterPack.carModel = "bike04";
    s.isWatchAndMultiplyEnable = false;
    s.rematchPercent = 0.5f;
    s.versionCode = 3;

    // An ordered_json keeps insertion order. With the plain json type the keys would come out
    // sorted and the order check below would prove nothing.
    nlohmann::ordered_json written = s.toJson();
    std::vector<std::string> keys;
    for (auto it = written.begin(); it != written.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, kFieldOrder);
    EXPECT_EQ(written["gameTypes"][0]["Level"], 1) << "enums are written as numbers";
    EXPECT_EQ(written["gameTypes"][0]["Color"].dump(), R"({"r":240,"g":170,"b":60,"a":255})");
    EXPECT_EQ(written["freeOffers"][0]["offerType"], 1);
    // Readiness is state of the running record, not a setting, so it must stay out of the stored
    // form.
    EXPECT_FALSE(written.contains("isReady"));

    std::string error;
    auto back = SyncedData::fromJsonText(s.toJsonText(), error);
    ASSERT_TRUE(back.has_value()) << error;
    // The two records are compared through their written forms, which covers each written field
    // without needing an equality operator on the record.
    EXPECT_EQ(back->toJson(), written);
}

// Reads the record the way scene files do, through a component's readFields, instead of through
// fromJson.
class SyncedDataSceneTest : public testsupport::EngineFixture {
protected:
    // A scratch component type whose one field is a synced-settings record.
    struct Holder final : engine::Component {
        SyncedData settings;
        void readFields(engine::FieldReader& r) override { r.read("settings", settings); }
    };
    // The function-local static makes the registration run once per process, however many times
    // load is called.
    static void registerHolder() {
        static const bool once = engine::ComponentRegistry::add<Holder>("SyncedDataHolder");
        (void)once;
    }
    // Wraps the given settings text in a one-component template and instantiates it. The result is
    // null when the settings are refused.
    engine::GameObject* load(const std::string& settings) {
        registerHolder();
        writeAsset("Test/Settings.json", R"({"template": {"name": "S", "components": [{"type": "SyncedDataHolder", "settings": )" +
                                             settings + "}]}}");
        // Each call rewrites the same asset path, so the cache is emptied to make the new text the
        // one that is read.
        engine::Resources::clearCache();
        return engine::Instantiate("Test/Settings");
    }
};

TEST_F(SyncedDataSceneTest, SceneDataIsReadStrictly) {
    // Must come before load, which writes an asset file.
    useScratchAssets();
    engine::GameObject* go = load(R"({"skus": ["sc001"], "versionCode": 4, "isWatchAndEarnEnable": false,
        "gameTypes": [{"RoomID": 1, "Name": "Village Sprint", "Level": "Village", "Color": {"r": 9, "g": 8, "b": 7, "a": 255}}],
        "freeOffers": [{"offerType": "RATE", "coins": 3000}], "starterPack": {"coins": 5}})");
    ASSERT_NE(go, nullptr);
    const SyncedData& s = go->GetComponent<Holder>()->settings;
    EXPECT_EQ(s.skus, std::vector<std::string>{"sc001"});
    EXPECT_EQ(s.versionCode, 4);
    EXPECT_FALSE(s.isWatchAndEarnEnable);
    // Keys left out of a scene keep the start values too. Strictness concerns unknown keys, not
    // missing ones.
    EXPECT_TRUE(s.isWatchAndMultiplyEnable);
    EXPECT_EQ(s.watchAndEarnReward, 500);
    ASSERT_EQ(s.gameTypes.size(), 1u);
    EXPECT_EQ(s.gameTypes[0].Color, (Color32{9, 8, 7, 255}));
    EXPECT_EQ(s.freeOffers[0].offerType, FreeOfferType::RATE);
    EXPECT_EQ(s.starterPack.coins, 5);

    // In a scene a misspelt key is an error, at the top and inside a record.
    for (const char* bad : {R"({"skuz": []})", R"({"starterPack": {"coin": 5}})", R"({"isReady": true})"}) {
        engine::Debug::clear();
        EXPECT_EQ(load(bad), nullptr) << bad;
    }
}

}  // namespace
