/*
 * Checks how MultiplayerData plays back, saves and loads the two byte streams of a ride: opponent
 * positions in 20-byte samples and in-game events in 11-byte records. Each stream has its own
 * cursor, which a read moves on by one whole item and ResetIndexes puts back to 0. The tests build
 * streams with two helpers, then either hand them to the constructor or pass them through toJson
 * and fromJson. The two ways in treat bad bytes differently: playback skips an unknown record and
 * ignores a partial tail, while fromJson refuses the whole object.
 */
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "RideBytes.h"
#include "online/MultiplayerData.h"
#include "platform/Base64.h"
#include "platform/Log.h"

namespace {

using nlohmann::json;
using ridebytes::fromHex;

// Gives 60 bytes, 20 for each sample, so the samples start at offsets 0, 20 and 40. Tests below
// cut and patch the bytes by these offsets.
std::vector<uint8_t> threeSamples() {
    return CarPositionData::SerializeAll(
        {{0.0f, 1.75f, 0.0f, 0.0f, 0.0f}, {0.1f, 1.70f, 2.5f, -0.1f, 10.0f}, {0.2f, 1.60f, 5.0f, -0.2f, 20.0f}});
}

// NITRO on, an unknown type, FINISH.
std::vector<uint8_t> eventsWithOneUnknown(uint8_t unknownType) {
    // The literals join into one string without a space between rows, which is harmless because
    // fromHex pairs digits and ignores spacing. Each row is one 11-byte record, 33 bytes in all.
    auto bytes = fromHex(
        "04 00 00 40 40 01 00 00 00 00 00"
        "00 00 00 80 40 00 00 00 00 00 00"
        "03 00 00 c8 42 00 00 00 00 00 00");
    // The second record starts at offset 11, and its first byte is the type.
    bytes[11] = unknownType;
    return bytes;
}

class MultiplayerDataTest : public ::testing::Test {
protected:
    void SetUp() override { engine::Debug::clear(); }
};

TEST_F(MultiplayerDataTest, SamplesAreReadInOrderEachOnceAndAgainAfterAReset) {
    MultiplayerData ride(threeSamples(), std::nullopt);
    // The second pass runs after ResetIndexes and must yield the same samples.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        std::vector<float> times;
        while (ride.HasPositionDataLeft()) {
            auto sample = ride.GetNextOppponentPosition();
            // Ends the test on null, before the next line dereferences the sample.
            ASSERT_NE(sample, nullptr);
            times.push_back(sample->Time);
            // The cursor counts bytes, not samples: 20, 40, then 60.
            EXPECT_EQ(ride.opponentPositionsIndex(), times.size() * CarPositionData::LENGTH);
        }
        EXPECT_EQ(times, (std::vector<float>{0.0f, 0.1f, 0.2f}));
        // Reading past the end returns null and leaves the cursor where it was.
        EXPECT_EQ(ride.GetNextOppponentPosition(), nullptr);
        EXPECT_EQ(ride.opponentPositionsIndex(), 60u);
        ride.ResetIndexes();
        EXPECT_EQ(ride.opponentPositionsIndex(), 0u);
    }
}

TEST_F(MultiplayerDataTest, ARecordOfUnknownTypeIsSkippedButStillConsumesItsElevenBytes) {
    for (uint8_t type : {uint8_t{0}, uint8_t{6}, uint8_t{255}}) {
        SCOPED_TRACE(static_cast<int>(type));
        MultiplayerData ride({}, eventsWithOneUnknown(type));
        std::vector<std::shared_ptr<IngameData>> read;
        std::vector<size_t> cursors;
        while (ride.HasIngameDataLeft()) {
            // Null here means a skipped record, not the end of the stream, so the loop has to ask
            // HasIngameDataLeft instead of testing the pointer.
            read.push_back(ride.GetNextIngameData());
            cursors.push_back(ride.ingameDataIndex());
        }
        ASSERT_EQ(read.size(), 3u);
        EXPECT_EQ(cursors, (std::vector<size_t>{11, 22, 33}));
        ASSERT_NE(read[0], nullptr);
        EXPECT_EQ(read[0]->DataType, IngameData::NITRO);
        EXPECT_EQ(read[1], nullptr);
        ASSERT_NE(read[2], nullptr);
        EXPECT_EQ(read[2]->DataType, IngameData::FINISH);

        ride.ResetIndexes();
        ASSERT_TRUE(ride.HasIngameDataLeft());
        EXPECT_EQ(ride.GetNextIngameData()->DataType, IngameData::NITRO);
    }
}

TEST_F(MultiplayerDataTest, EmptyAndAbsentStreamsReportNothingLeftAtOnce) {
    MultiplayerData none({}, std::nullopt);
    EXPECT_FALSE(none.HasPositionDataLeft());
    EXPECT_FALSE(none.HasIngameDataLeft());
    EXPECT_EQ(none.GetNextOppponentPosition(), nullptr);
    EXPECT_EQ(none.GetNextIngameData(), nullptr);

    MultiplayerData emptyEvents({}, std::vector<uint8_t>{});
    EXPECT_FALSE(emptyEvents.HasIngameDataLeft());
}

TEST_F(MultiplayerDataTest, TrailingBytesThatMakeNoWholeSampleOrRecordAreNeverRead) {
    auto positions = threeSamples();
    // Leaves 55 bytes: two whole samples take 40, and the last 15 are too few for a third.
    positions.resize(positions.size() - 5);
    auto events = eventsWithOneUnknown(1);
    // Leaves 32 bytes: two whole records take 22, and the last 10 are not enough for another.
    events.resize(events.size() - 1);
    MultiplayerData ride(positions, events);

    int samples = 0;
    while (ride.HasPositionDataLeft()) {
        ASSERT_NE(ride.GetNextOppponentPosition(), nullptr);
        ++samples;
    }
    EXPECT_EQ(samples, 2);
    EXPECT_EQ(ride.GetNextOppponentPosition(), nullptr);
    EXPECT_EQ(ride.opponentPositionsIndex(), 40u);

    int records = 0;
    while (ride.HasIngameDataLeft()) {
        ride.GetNextIngameData();
        ++records;
    }
    EXPECT_EQ(records, 2);
    EXPECT_EQ(ride.ingameDataIndex(), 22u);
}

TEST_F(MultiplayerDataTest, JsonCarriesBothStreamsAsBase64AndNeverTheCursors) {
    MultiplayerData ride(threeSamples(), eventsWithOneUnknown(IngameData::LIFT));
    // Moves the position cursor off 0 first, so the dump below would differ if toJson wrote it
    // out.
    ride.GetNextOppponentPosition();
    const auto j = ride.toJson();
    // Comparing text against an ordered_json checks the order of the keys as well as their values.
    EXPECT_EQ(j.dump(),
              nlohmann::ordered_json({{"OpponentPositions", engine::Base64::encode(threeSamples())},
                                      {"IngameData", engine::Base64::encode(eventsWithOneUnknown(IngameData::LIFT))}})
                  .dump());

    json withExtras = json::parse(j.dump());
    // Both extras are valid offsets into their streams, yet loading must ignore them and start
    // both cursors at 0.
    withExtras["OpponentPositionsIndex"] = 40;
    withExtras["IngameDataIndex"] = 11;
    MultiplayerData back;
    std::string error;
    ASSERT_TRUE(MultiplayerData::fromJson(withExtras, back, error)) << error;
    EXPECT_EQ(back.OpponentPositions, threeSamples());
    EXPECT_EQ(back.IngameData, eventsWithOneUnknown(IngameData::LIFT));
    EXPECT_EQ(back.opponentPositionsIndex(), 0u);
    EXPECT_EQ(back.ingameDataIndex(), 0u);
}

TEST_F(MultiplayerDataTest, NullOrMissingStreamsReadAsEmptyPositionsAndAbsentEvents) {
    struct Case {
        const char* text;
        bool hasEvents;
    };
    // Positions have no absent state and fall back to an empty vector, whereas IngameData is
    // optional, so null or a missing key leaves it without a value.
    for (const Case& c : {Case{R"({"OpponentPositions": null, "IngameData": null})", false}, Case{"{}", false},
                          Case{R"({"IngameData": ""})", true}}) {
        SCOPED_TRACE(c.text);
        MultiplayerData ride;
        std::string error;
        ASSERT_TRUE(MultiplayerData::fromJson(json::parse(c.text), ride, error)) << error;
        EXPECT_TRUE(ride.OpponentPositions.empty());
        EXPECT_EQ(ride.IngameData.has_value(), c.hasEvents);
        EXPECT_FALSE(ride.HasPositionDataLeft());
        EXPECT_FALSE(ride.HasIngameDataLeft());
    }
}

TEST_F(MultiplayerDataTest, HostileStreamsAreRefusedWholeAndLeaveTheRecordAsItWas) {
    const std::string goodPositions = engine::Base64::encode(threeSamples());
    const std::string goodEvents = engine::Base64::encode(eventsWithOneUnknown(IngameData::LIFT));
    // Each helper spoils one stream and keeps the other valid, so the error can only come from the
    // value under test.
    auto positions = [&](json v) { return json{{"OpponentPositions", std::move(v)}, {"IngameData", goodEvents}}; };
    auto events = [&](json v) { return json{{"OpponentPositions", goodPositions}, {"IngameData", std::move(v)}}; };
    auto encoded = [](std::vector<uint8_t> bytes) { return engine::Base64::encode(bytes); };
    auto withNaN = threeSamples();
    // Sample 2 starts at offset 40 and its second float fills bytes 44 to 47. Setting the top two
    // bytes to c0 7f, low byte first, turns 1.60 into a NaN.
    withNaN[46] = 0xc0;
    withNaN[47] = 0x7f;

    struct Case {
        const char* name;
        json value;
        const char* error;
    };
    // Expected errors are fragments, found anywhere in the message. Samples and records are
    // numbered from 0, so type 9 at offset 11 is reported as record 1. The uneven sizes miss
    // narrowly: 19 bytes is one short of a sample, and 12 is one record plus one byte.
    const Case cases[] = {
        {"positions_not_base64", positions("@@@@"), "OpponentPositions: not Base64"},
        {"positions_a_number", positions(12), "OpponentPositions: expected Base64"},
        {"positions_an_array", positions(json::array({1, 2})), "OpponentPositions: expected Base64"},
        {"positions_not_whole", positions(encoded(std::vector<uint8_t>(19, 0))), "not a whole number of 20-byte"},
        {"positions_nan", positions(encoded(withNaN)), "sample 2 holds a value that is not a finite number"},
        {"positions_over_cap", positions(encoded(std::vector<uint8_t>(MultiplayerData::kMaxStreamBytes + 20, 0))),
         "over the size limit"},
        {"positions_text_over_cap", positions(std::string(MultiplayerData::kMaxStreamBytes * 3, 'A')),
         "over the size limit"},
        {"events_not_base64", events("AAA"), "IngameData: not Base64"},
        {"events_an_object", events(json::object()), "IngameData: expected Base64"},
        {"events_unknown_type", events(encoded(eventsWithOneUnknown(9))),
         "IngameData: record 1: unknown record type 9"},
        {"events_not_whole", events(encoded(std::vector<uint8_t>(12, 3))), "not a whole number of 11-byte"},
        {"events_over_cap", events(encoded(std::vector<uint8_t>(MultiplayerData::kMaxStreamBytes + 11, 0))),
         "over the size limit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from recognisable contents, so a refused load that had already overwritten either
        // stream would be noticed.
        MultiplayerData kept({1, 2, 3}, std::nullopt);
        std::string error;
        EXPECT_FALSE(MultiplayerData::fromJson(c.value, kept, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(kept.OpponentPositions, (std::vector<uint8_t>{1, 2, 3}));
        EXPECT_FALSE(kept.IngameData);
    }
    MultiplayerData kept;
    std::string error;
    // The top-level value must be an object; an array is refused too.
    EXPECT_FALSE(MultiplayerData::fromJson(json::array(), kept, error));
}

}  // namespace
