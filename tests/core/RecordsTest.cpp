/*
 * Pins down how the plain data records are read from and written to JSON: which defaults stay when
 * a key is left out, which spellings of colours, dates and enums are accepted, and what the error
 * says when a value is refused. Good input goes through the read helper, which reports a failure
 * and hands back the record. Bad input runs through a table that pairs a record type with a text
 * and the exact message. Reading is strict about unknown keys unless the caller asks for them to
 * be ignored.
 */
#include "core/Records.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

// A failed read is reported with the text and the error, but the test goes on with whatever the
// record holds by then, so later failures in the same test may only be consequences.
template <class T>
T read(const char* json) {
    T out;
    std::string error;
    EXPECT_TRUE(T::fromJson(nlohmann::json::parse(json), out, error)) << json << ": " << error;
    return out;
}

// Keys that are absent leave the members at the values the struct starts with; only name and
// weatherType are replaced here.
TEST(Records, WeatherDefaultsWhenTheSceneLeavesThemOut) {
    WeatherData w = read<WeatherData>(R"({"name": "Dusk", "weatherType": "Evening"})");
    EXPECT_EQ(w.weatherType, WeatherType::Evening);
    EXPECT_EQ(w.fogColor, engine::Color(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(w.fogMode, FogMode::Linear);
    EXPECT_FLOAT_EQ(w.fogDensity, 0.015f);
    EXPECT_EQ(w.ambientColor, engine::Color(0, 0, 0, 1));
    EXPECT_TRUE(w.isLightsOpen);
}

// Any ordinary position compares smaller than the largest float, so the first one found wins a
// search for the minimum. Reset() has to restore both fields, or a stale distance would remain.
TEST(Records, FrontCarStartsAndResetsAtLargestFloat) {
    const float far = std::numeric_limits<float>::max();
    FrontCarData f;
    EXPECT_EQ(f.frontPosZ, far);
    EXPECT_EQ(f.backPosZ, far);
    f.frontPosZ = 12.5f;
    f.backPosZ = -3.0f;
    f.Reset();
    EXPECT_EQ(f.frontPosZ, far);
    EXPECT_EQ(f.backPosZ, far);
}

// Alpha may be left out and is then 1, in channel form as in HTML form. The other three channels
// are required, as the rejected cases further down show.
TEST(Records, ColoursReadFromChannelsOrHtml) {
    AvatarData a = read<AvatarData>(R"({"color": {"r": 1, "g": 0.5, "b": 0}})");
    EXPECT_EQ(a.color, engine::Color(1, 0.5f, 0, 1));
    a = read<AvatarData>(R"({"color": {"r": 0, "g": 0, "b": 0, "a": 0.25}})");
    EXPECT_EQ(a.color, engine::Color(0, 0, 0, 0.25f));
    a = read<AvatarData>(R"({"color": "#FF0000"})");
    EXPECT_EQ(a.color, engine::Color(1, 0, 0, 1));
}

TEST(Records, CoinLogEntryWritesItsKeysInOrder) {
    StoredTransaction t{CoinTransactionType::PURCHASE, engine::DateTime{2024, 5, 17, 10, 20, 30}, -250};
    // The type is written as its number, 16 for PURCHASE, so renumbering the enum would change the
    // meaning of logs already saved. Comparing the whole text also fixes the key order and the
    // date form.
    EXPECT_EQ(engine::JsonFields::write(t).dump(), R"({"transactionType":16,"date":"2024-05-17T10:20:30Z","coins":-250})");

    std::vector<StoredTransaction> log{t, {CoinTransactionType::QUEST, engine::DateTime{}, 40}};
    std::vector<StoredTransaction> back;
    std::string error;
    // Goes through text and back, as a saved log would, instead of handing over the JSON value in
    // memory.
    ASSERT_TRUE(engine::JsonFields::read(nlohmann::json::parse(engine::JsonFields::write(log).dump()), back, error)) << error;
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].transactionType, CoinTransactionType::PURCHASE);
    EXPECT_EQ(back[0].date, t.date);
    EXPECT_EQ(back[0].coins, -250);
    EXPECT_EQ(back[1].transactionType, CoinTransactionType::QUEST);
    EXPECT_EQ(back[1].coins, 40);
}

// Seven fractional digits are accepted and dropped: 30.1234567 seconds is read as 30.
TEST(Records, CoinLogEntryReadsFractionalUtcDates) {
    StoredTransaction t = read<StoredTransaction>(
        R"({"transactionType": 7, "date": "2024-05-17T10:20:30.1234567Z", "coins": 1200})");
    EXPECT_EQ(t.transactionType, CoinTransactionType::SINGLEPLAYER);
    EXPECT_EQ(t.date, (engine::DateTime{2024, 5, 17, 10, 20, 30}));
}

TEST(Records, SyncedRecordsMayIgnoreUnknownKeys) {
    auto j = nlohmann::json::parse(R"({"image": "http://a/b.png", "cpi": 0.35, "campaign": "x"})");
    ExitApp app;
    std::string error;
    EXPECT_FALSE(ExitApp::fromJson(j, app, error));
    EXPECT_EQ(error, "campaign: unknown field");
    // The same input that fromJson refused now passes, and the known keys are still read; only the
    // rule for unknown keys differs.
    ASSERT_TRUE(engine::JsonFields::read(j, app, error, engine::FieldRules{engine::UnknownKeys::Ignore})) << error;
    EXPECT_EQ(app.image, "http://a/b.png");
    EXPECT_DOUBLE_EQ(app.cpi, 0.35);
}

// The reader is held as a std::function, which hides the record type, so that one table can mix
// cases for many records.
struct BadRecord {
    const char* name;
    std::function<bool(const nlohmann::json&, std::string&)> read;
    const char* json;
    const char* error;
};
void PrintTo(const BadRecord& c, std::ostream* os) { *os << c.name; }

// Wraps T::fromJson with a record of its own, as the cases care about the answer and the message,
// not about the half-read result.
template <class T>
std::function<bool(const nlohmann::json&, std::string&)> reader() {
    return [](const nlohmann::json& j, std::string& error) {
        T out;
        return T::fromJson(j, out, error);
    };
}

class RecordsReject : public ::testing::TestWithParam<BadRecord> {};

TEST_P(RecordsReject, NamesTheField) {
    std::string error;
    EXPECT_FALSE(GetParam().read(nlohmann::json::parse(GetParam().json), error));
    // Compares the complete message, so any change of wording shows up here.
    EXPECT_EQ(error, GetParam().error);
}

// Messages begin with the path of the field, down to a channel such as color.b; a text that is no
// object at all has no field to name. 1.5 is refused for an integer instead of being cut to 1.
// 1e300 is a valid JSON number but lies beyond a float, which ends near 3.4e38, so it is an error
// and not infinity.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordsReject,
    ::testing::Values(
        BadRecord{"CpiAsText", reader<ExitApp>(), R"({"cpi": "0.3"})", "cpi: expected number, got text"},
        BadRecord{"FractionalDuration", reader<StarterPackData>(), R"({"duration": 1.5})",
                  "duration: expected integer, got number"},
        BadRecord{"ColourMissingChannel", reader<AvatarData>(), R"({"color": {"r": 1, "g": 0}})", "color.b: missing"},
        BadRecord{"ColourExtraChannel", reader<AvatarData>(), R"({"color": {"r": 1, "g": 0, "b": 0, "x": 1}})",
                  "color.x: unknown field"},
        BadRecord{"ColourBadHtml", reader<AvatarData>(), R"({"color": "#zz"})", "color: not a colour: \"#zz\""},
        BadRecord{"ColourAsArray", reader<WeatherData>(), R"({"fogColor": [1, 1, 1]})", "fogColor: expected colour, got array"},
        BadRecord{"EnumNumberOutside", reader<StoredTransaction>(), R"({"transactionType": 20})",
                  "transactionType: no such member: 20"},
        BadRecord{"EnumAsBool", reader<CameraSettings>(), R"({"mode": true})",
                  "mode: expected member name or number, got bool"},
        BadRecord{"DateNotIso", reader<StoredTransaction>(), R"({"date": "05/17/2024 10:20:30"})",
                  "date: not an ISO 8601 date: \"05/17/2024 10:20:30\""},
        BadRecord{"DateAsNumber", reader<StoredTransaction>(), R"({"date": 1715941230})", "date: expected date text, got number"},
        BadRecord{"FloatOverflow", reader<FrontCarData>(), R"({"frontPosZ": 1e300})", "frontPosZ: number out of range"},
        BadRecord{"SuccessAsNumber", reader<BatchStatusData>(), R"({"success": 1})", "success: expected bool, got number"},
        BadRecord{"RowUnknownWidget", reader<TicketPack>(), R"({"sku": "t", "coinsLabel": "row/coins"})",
                  "coinsLabel: unknown field"},
        BadRecord{"NotAnObject", reader<GarageTab>(), R"("Color")", "expected object, got text"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
