/*
 * Checks how a server's answer becomes a GameData and how a bike travels as JSON. Sample objects
 * from onlinetest are dumped to text, often after one edit, and read back through
 * MultiPlayerCarData::fromJson or GameData::readAnswer. The reading tests look at three things
 * together: the result, the error text and the output argument. That output is replaced only when
 * reading succeeds, so a caller may pass in an object it still uses. The tests share no state with
 * each other and may run in any order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "OnlineSamples.h"
#include "online/GameData.h"
#include "platform/Base64.h"

namespace {

using nlohmann::json;

using onlinetest::matchJson;
using onlinetest::oneFinish;
using onlinetest::someBike;
using onlinetest::twoSamples;

// The whole text is compared, so key order and number format are part of the contract: 0.3f has to
// appear as 0.3 and not as its widened double, 0.30000001192092896, and a whole float keeps its
// .0.
TEST(MultiPlayerCarDataTest, ItsJsonIsTheTenKeysInTableOrderWithShortFloats) {
    EXPECT_EQ(someBike().toJsonText(),
              R"({"CarModel":"bike03","CarPR":412,"ColorID":2,"DecalID":1,"TireID":3,)"
              R"("MaxSpeed":212.5,"Braking":1.1,"Handling":0.3,"Acceleration":7.25,"Nitro":100.0})");

    // The shortened digits must still name the same float, so the text is parsed again and the
    // result is held against the sample.
    MultiPlayerCarData back;
    std::string error;
    ASSERT_TRUE(MultiPlayerCarData::fromJson(json::parse(someBike().toJsonText()), back, error)) << error;
    EXPECT_EQ(back, someBike());
}

// Each argument has a different value. The integers and floats convert into each other silently,
// so two swapped parameters would compile and only show here.
TEST(MultiPlayerCarDataTest, TheCreationStoresTheTenValuesInOrder) {
    MultiPlayerCarData c("m", 1, 2, 3, 4, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f);
    EXPECT_EQ(c.CarModel, "m");
    EXPECT_EQ((std::vector<int32_t>{c.CarPR, c.ColorID, c.DecalID, c.TireID}), (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ((std::vector<float>{c.MaxSpeed, c.Braking, c.Handling, c.Acceleration, c.Nitro}),
              (std::vector<float>{5, 6, 7, 8, 9}));
}

// Feeds each text into a bike that already holds values. A refusal has to explain itself and leave
// that bike as it was; an accepted text starts from the defaults, not from the old values.
TEST(MultiPlayerCarDataTest, ServerValuesOfTheWrongKindOrAnUnsafeModelAreRefused) {
    struct Case {
        const char* text;
        const char* error;  // nothing: accepted
    };
    // 4294967296 is 2 to the power 32, which a plain narrowing to 32 bits would turn into 0
    // without notice. 1e300 is a valid double but far above the float maximum of about 3.4e38. The
    // last row is the accepted one, and its unknown key is skipped although it holds an array.
    const Case cases[] = {
        {R"({"CarPR": "412"})", "CarPR: expected integer"},
        {R"({"ColorID": 1.5})", "ColorID: expected integer"},
        {R"({"TireID": 4294967296})", "TireID: integer out of range"},
        {R"({"MaxSpeed": true})", "MaxSpeed: expected number"},
        {R"({"CarModel": 5})", "CarModel: expected text"},
        {R"({"CarModel": "../../scenes/boot"})", "CarModel: not a plain model name"},
        {R"({"CarModel": "bike 01"})", "CarModel: not a plain model name"},
        {R"({"MaxSpeed": 1e300})", "MaxSpeed: number out of range"},
        {R"([1])", "expected an object"},
        {R"({"CarModel": "bike_01-b", "Extra": [1, 2], "CarPR": null})", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Filled beforehand so that both directions show: after a refusal all sample values must
        // still be there, and after success the old CarPR of 412 must have become 0.
        MultiPlayerCarData kept = someBike();
        std::string error;
        const bool ok = MultiPlayerCarData::fromJson(json::parse(c.text), kept, error);
        if (!c.error) {
            EXPECT_TRUE(ok) << error;
            EXPECT_EQ(kept.CarModel, "bike_01-b");
            EXPECT_EQ(kept.CarPR, 0);  // null and missing keep the creation default
            continue;
        }
        EXPECT_FALSE(ok);
        // Only part of the message is matched, so a path may stand in front of it, as in
        // Opponent.CarData.CarModel when the bike is read inside a match.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(kept, someBike());
    }
    // The limit is inclusive: kMaxModelLength characters pass, one more fails.
    EXPECT_FALSE(MultiPlayerCarData::isPlainModel(std::string(MultiPlayerCarData::kMaxModelLength + 1, 'a')));
    EXPECT_TRUE(MultiPlayerCarData::isPlainModel(std::string(MultiPlayerCarData::kMaxModelLength, 'a')));
    // The ends of each range of the set, and the characters just outside them.
    for (char c : std::string("azAZ09_-")) EXPECT_TRUE(MultiPlayerCarData::isPlainModel(std::string("bike") + c)) << c;
    // In ASCII the backquote and { sit next to a and z, @ and [ next to A and Z, / and : next to 0
    // and 9, and comma and dot on either side of the hyphen, so a range that is off by one fails
    // here.
    for (char c : std::string("`{@[/:.,+ ")) EXPECT_FALSE(MultiPlayerCarData::isPlainModel(std::string("bike") + c)) << c;
}

// Reads the complete sample and checks it value by value. The two ride streams are compared as raw
// bytes, so their Base64 decoding is covered as well.
TEST(GameDataTest, AMatchAnswerIsReadWithEveryField) {
    std::shared_ptr<GameData> match;
    std::string error;
    ASSERT_EQ(GameData::readAnswer(matchJson().dump(), match, error), GameData::Read::Match) << error;
    EXPECT_EQ(match->GameID, 9001);
    EXPECT_EQ(match->RoomID, 3);
    EXPECT_TRUE(match->IsPlayer1);
    EXPECT_EQ(match->Seed, -12345);
    EXPECT_EQ(match->Speed, 1.25f);
    EXPECT_FALSE(match->SelfFinished);
    // ASSERT is needed wherever the next lines follow the pointer: it leaves the test at once,
    // while EXPECT would go on and dereference null.
    ASSERT_NE(match->Opponent, nullptr);
    EXPECT_EQ(match->Opponent->UserID, 77);
    EXPECT_EQ(match->Opponent->Name, "Kaya");
    EXPECT_EQ(match->Opponent->Country, "TR");
    EXPECT_EQ(match->Opponent->Level, 12);
    EXPECT_EQ(match->Opponent->Wins, 40);
    EXPECT_EQ(match->Opponent->PictureURL, "http://127.0.0.1/p.png");
    EXPECT_EQ(match->Opponent->PictureTexture, nullptr);
    ASSERT_NE(match->Opponent->CarData, nullptr);
    EXPECT_EQ(*match->Opponent->CarData, MultiPlayerCarData("bike05", 530, 4, 2, 1, 240, 1.5f, 0.8f, 9, 120));
    ASSERT_NE(match->MultiplayerData, nullptr);
    EXPECT_EQ(match->MultiplayerData->OpponentPositions, twoSamples());
    EXPECT_EQ(match->MultiplayerData->IngameData, oneFinish());

    // Written back, it reads the same.
    std::shared_ptr<GameData> again;
    // Comparing the two dumps shows a value that toJson writes in a form readAnswer takes
    // differently, for example a stream that is encoded anew.
    ASSERT_EQ(GameData::readAnswer(match->toJson().dump(), again, error), GameData::Read::Match) << error;
    EXPECT_EQ(again->toJson().dump(), match->toJson().dump());
}

// Nothing stands for an answer without a game, which is a normal result; Invalid stands for one
// that can't be used. Only Match may replace the caller's object.
TEST(GameDataTest, AnswersAreSortedIntoNoMatchAMatchOrRefused) {
    struct Case {
        const char* name;
        // A function rather than a string, so the text is built inside the loop, after the row's
        // trace has been set.
        std::function<std::string()> text;
        GameData::Read expected;
        const char* error;
    };
    // Turns an edit of the sample match into a text builder. The edit is captured by value because
    // the returned lambda outlives this call.
    auto edited = [](std::function<void(json&)> edit) {
        return [edit] {
            json j = matchJson();
            edit(j);
            return j.dump();
        };
    };
    auto plain = [](const char* text) { return [text] { return std::string(text); }; };
    // In bad_ride the text AAAA is valid Base64 for three zero bytes, so decoding works and the
    // length of the samples is at fault. In too_large the expected message shows that size is
    // judged before content, since blanks followed by an x would otherwise be reported as not
    // JSON.
    const Case cases[] = {
        {"empty", plain(""), GameData::Read::Nothing, ""},
        {"blank", plain(" \r\n"), GameData::Read::Nothing, ""},
        {"null", plain("null"), GameData::Read::Nothing, ""},
        {"null_with_blanks", plain("  null\n"), GameData::Read::Nothing, ""},
        {"events_null", edited([](json& j) { j["MultiplayerData"]["IngameData"] = nullptr; }), GameData::Read::Match,
         ""},
        {"unknown_keys", edited([](json& j) {
             // Unknown keys are added at the top and inside the opponent, so both levels have to
             // ignore what they don't know.
             j["Extra"] = {{"a", 1}};
             j["Opponent"]["Rank"] = "gold";
         }),
         GameData::Read::Match, ""},
        {"html", plain("<html>busy</html>"), GameData::Read::Invalid, "not JSON"},
        {"truncated",
         [] {
             // Half of an object leaves its opening brace unclosed, so the parser must refuse the
             // text instead of giving a partly filled match.
             std::string t = matchJson().dump();
             return t.substr(0, t.size() / 2);
         },
         GameData::Read::Invalid, "not JSON"},
        {"array", plain("[]"), GameData::Read::Invalid, "expected an object"},
        {"number", plain("0"), GameData::Read::Invalid, "expected an object"},
        {"no_ride", edited([](json& j) { j.erase("MultiplayerData"); }), GameData::Read::Invalid, "no ride"},
        {"null_ride", edited([](json& j) { j["MultiplayerData"] = nullptr; }), GameData::Read::Invalid, "no ride"},
        {"no_opponent", edited([](json& j) { j.erase("Opponent"); }), GameData::Read::Invalid, "no opponent"},
        {"opponent_without_bike", edited([](json& j) { j["Opponent"]["CarData"] = nullptr; }), GameData::Read::Invalid,
         "no bike"},
        {"bike_without_model", edited([](json& j) { j["Opponent"]["CarData"].erase("CarModel"); }),
         GameData::Read::Invalid, "no bike"},
        {"unsafe_model", edited([](json& j) { j["Opponent"]["CarData"]["CarModel"] = "../x"; }),
         GameData::Read::Invalid, "Opponent.CarData.CarModel: not a plain model name"},
        {"opponent_a_string", edited([](json& j) { j["Opponent"] = "Kaya"; }), GameData::Read::Invalid,
         "Opponent: expected an object"},
        {"game_id_text", edited([](json& j) { j["GameID"] = "9001"; }), GameData::Read::Invalid,
         "GameID: expected integer"},
        {"is_player1_number", edited([](json& j) { j["IsPlayer1"] = 1; }), GameData::Read::Invalid,
         "IsPlayer1: expected bool"},
        {"speed_text", edited([](json& j) { j["Speed"] = "fast"; }), GameData::Read::Invalid, "Speed: expected number"},
        {"level_float", edited([](json& j) { j["Opponent"]["Level"] = 2.5; }), GameData::Read::Invalid,
         "Opponent.Level: expected integer"},
        {"bad_ride", edited([](json& j) { j["MultiplayerData"]["OpponentPositions"] = "AAAA"; }),
         GameData::Read::Invalid, "MultiplayerData.OpponentPositions: 3 bytes are not a whole number"},
        {"too_large", [] { return std::string(GameData::kMaxAnswerBytes + 1, ' ') + "x"; }, GameData::Read::Invalid,
         "over the size limit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second pointer to the same object keeps it alive, so its address can't be reused and
        // comparing pointers tells reliably whether readAnswer put a new match in out.
        auto kept = std::make_shared<GameData>();
        auto out = kept;
        std::string error;
        EXPECT_EQ(GameData::readAnswer(c.text(), out, error), c.expected) << error;
        if (c.expected == GameData::Read::Match) {
            EXPECT_NE(out, kept);
            continue;
        }
        EXPECT_EQ(out, kept);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

// Both keys belong to the client alone. The answer stays a Match even though PictureTexture holds
// a string, so the keys are passed over rather than checked, and toJson leaves them out again.
TEST(GameDataTest, AnAnswerCannotFinishThePlayersRaceOrCarryAPicture) {
    json j = matchJson();
    j["SelfFinished"] = true;
    j["Opponent"]["PictureTexture"] = "x";
    std::shared_ptr<GameData> match;
    std::string error;
    ASSERT_EQ(GameData::readAnswer(j.dump(), match, error), GameData::Read::Match) << error;
    EXPECT_FALSE(match->SelfFinished);
    EXPECT_EQ(match->Opponent->PictureTexture, nullptr);
    EXPECT_FALSE(match->toJson().contains("SelfFinished"));
    EXPECT_FALSE(match->Opponent->toJson().contains("PictureTexture"));
}

// Null events don't spoil a match: the ride then has positions only. HasIngameDataLeft has to cope
// with the absent stream and say false, while the positions can still be played.
TEST(GameDataTest, AMatchWhoseEventsAreNullHasARideWithoutAnEventStream) {
    json j = matchJson();
    j["MultiplayerData"]["IngameData"] = nullptr;
    std::shared_ptr<GameData> match;
    std::string error;
    ASSERT_EQ(GameData::readAnswer(j.dump(), match, error), GameData::Read::Match) << error;
    EXPECT_FALSE(match->MultiplayerData->IngameData);
    EXPECT_FALSE(match->MultiplayerData->HasIngameDataLeft());
    EXPECT_TRUE(match->MultiplayerData->HasPositionDataLeft());
    EXPECT_TRUE(match->toJson()["MultiplayerData"]["IngameData"].is_null());
}

}  // namespace
