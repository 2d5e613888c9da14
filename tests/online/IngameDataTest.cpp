/*
 * Pins down the binary format of a recorded ride: event records of eleven bytes and position
 * samples of five floats, little endian and stored back to back without a header. Objects are
 * serialized and compared with hand-written hex, then read back and compared field by field, first
 * one at a time, then as streams and last against files kept on disk. Input that can't be read
 * gives no result and exactly one log line. The log is shared by the process, so tests clear it
 * before they count lines.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "RideBytes.h"
#include "online/IngameData.h"
#include "platform/Log.h"

namespace {

using ridebytes::fromHex;
using ridebytes::toHex;

// Turns hex text into one fixed-size record. ASSERT can't be used in a function that returns a
// value, so a wrong length is only reported; the copy is therefore bounded by the shorter size,
// and bytes without a source stay zero.
IngameData::Bytes record(std::string_view hex) {
    auto bytes = fromHex(hex);
    IngameData::Bytes out{};
    EXPECT_EQ(bytes.size(), out.size()) << hex;
    std::copy_n(bytes.begin(), std::min(bytes.size(), out.size()), out.begin());
    return out;
}

// Field-by-field equality across the record classes.
bool sameRecord(const IngameData& a, const IngameData& b) {
    // Times are compared by their bits, because == takes 0.0 and -0.0 as equal and would hide a
    // lost sign.
    if (a.DataType != b.DataType || std::bit_cast<uint32_t>(a.Time) != std::bit_cast<uint32_t>(b.Time)) return false;
    // The cast of b gives null when its class differs from that of a, so y is tested before it is
    // followed. An equal DataType alone does not prove an equal class.
    if (auto* x = dynamic_cast<const IngameDataCrash*>(&a)) {
        auto* y = dynamic_cast<const IngameDataCrash*>(&b);
        return y && *x == *y;
    }
    if (auto* x = dynamic_cast<const IngameDataMultiplierChanged*>(&a)) {
        auto* y = dynamic_cast<const IngameDataMultiplierChanged*>(&b);
        return y && *x == *y;
    }
    if (auto* x = dynamic_cast<const IngameDataFinished*>(&a)) {
        auto* y = dynamic_cast<const IngameDataFinished*>(&b);
        return y && *x == *y;
    }
    if (auto* x = dynamic_cast<const IngameDataNitroChanged*>(&a)) {
        auto* y = dynamic_cast<const IngameDataNitroChanged*>(&b);
        return y && *x == *y;
    }
    if (auto* x = dynamic_cast<const IngameDataLiftChanged*>(&a)) {
        auto* y = dynamic_cast<const IngameDataLiftChanged*>(&b);
        return y && *x == *y;
    }
    // A class without a branch above counts as unequal, so a new kind of record needs its own
    // branch before a round trip of it can pass.
    return false;
}

// Without the clearing, lines left by an earlier test would upset the exact counts and the checks
// for an empty log.
class IngameDataTest : public ::testing::Test {
protected:
    void SetUp() override { engine::Debug::clear(); }
};

// One event with the bytes it must produce. make is a function, so each use gets a fresh object
// and no record is built while the statics are set up.
struct RecordCase {
    const char* name;
    std::function<std::shared_ptr<IngameData>()> make;
    const char* hex;
};

// Byte 0 is the type, bytes 1 to 4 the time as a float, bytes 5 to 10 the payload, filled up with
// zeros. In the first row 12.5 is 0x41480000 and appears as 00 00 48 41; the index 7 takes four
// bytes, then come one byte for the side and one for the crash flag. An index of 300 is 0x12c and
// gives 2c 01 00 00, and -2 is stored in two's complement as fe ff ff ff.
const RecordCase kRecords[] = {
    {"crash_front_crashed", [] { return std::make_shared<IngameDataCrash>(12.5f, 7, CollisionType::FRONT, true); },
     "01 00 00 48 41 07 00 00 00 02 01"},
    {"crash_left_knock", [] { return std::make_shared<IngameDataCrash>(0.25f, 300, CollisionType::LEFT, false); },
     "01 00 00 80 3e 2c 01 00 00 00 00"},
    {"crash_none_negative_index", [] { return std::make_shared<IngameDataCrash>(1.0f, -2, CollisionType::NONE, true); },
     "01 00 00 80 3f fe ff ff ff 04 01"},
    {"multiplier", [] { return std::make_shared<IngameDataMultiplierChanged>(2.0f, 5); },
     "02 00 00 00 40 05 00 00 00 00 00"},
    {"multiplier_large", [] { return std::make_shared<IngameDataMultiplierChanged>(-1.5f, 0x01020304); },
     "02 00 00 c0 bf 04 03 02 01 00 00"},
    {"finish", [] { return std::make_shared<IngameDataFinished>(100.0f); }, "03 00 00 c8 42 00 00 00 00 00 00"},
    {"nitro_on", [] { return std::make_shared<IngameDataNitroChanged>(3.0f, true); },
     "04 00 00 40 40 01 00 00 00 00 00"},
    {"nitro_off", [] { return std::make_shared<IngameDataNitroChanged>(4.0f, false); },
     "04 00 00 80 40 00 00 00 00 00 00"},
    {"lift_on", [] { return std::make_shared<IngameDataLiftChanged>(0.5f, true); }, "05 00 00 00 3f 01 00 00 00 00 00"},
    {"lift_off_negative_zero_time", [] { return std::make_shared<IngameDataLiftChanged>(-0.0f, false); },
     "05 00 00 00 80 00 00 00 00 00 00"},
};

// The hex comparison comes first, since a round trip alone would also pass if writer and reader
// agreed on a wrong byte order.
TEST_F(IngameDataTest, EveryRecordSerializesToItsElevenLittleEndianBytesAndReadsBackTheSame) {
    for (const RecordCase& c : kRecords) {
        SCOPED_TRACE(c.name);
        auto original = c.make();
        IngameData::Bytes bytes = original->Serialize();
        EXPECT_EQ(toHex(bytes), c.hex);

        auto back = IngameData::Deserialize(bytes);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(sameRecord(*original, *back));
        // Writing the copy once more also covers a value that sameRecord might not compare.
        EXPECT_EQ(toHex(back->Serialize()), c.hex);
    }
    EXPECT_TRUE(engine::Debug::lines().empty());
}

// Begins with hand-written bytes instead of objects, so the reader is measured against the format
// and not against Serialize.
TEST_F(IngameDataTest, ThePartsExamplesReadAsTheirFields) {
    auto crash =
        std::dynamic_pointer_cast<IngameDataCrash>(IngameData::Deserialize(record("01 00 00 48 41 07 00 00 00 02 01")));
    ASSERT_NE(crash, nullptr);
    EXPECT_EQ(crash->DataType, IngameData::CRASH);
    EXPECT_EQ(crash->Time, 12.5f);
    EXPECT_EQ(crash->AIIndex, 7);
    EXPECT_EQ(crash->CollisionType, CollisionType::FRONT);
    EXPECT_TRUE(crash->CarCrashed);

    auto nitro = std::dynamic_pointer_cast<IngameDataNitroChanged>(
        IngameData::Deserialize(record("04 00 00 40 40 01 00 00 00 00 00")));
    ASSERT_NE(nitro, nullptr);
    EXPECT_EQ(nitro->DataType, IngameData::NITRO);
    EXPECT_EQ(nitro->Time, 3.0f);
    EXPECT_TRUE(nitro->isOn);

    // A position sample has no type byte: time, x, z, rotation and score follow each other in
    // twenty bytes. The x of 1.75 is 0x3fe00000 and shows as 00 00 e0 3f.
    CarPositionData sample(10.0f, 1.75f, 250.5f, -0.25f, 1234.0f);
    EXPECT_EQ(toHex(sample.Serialize()), "00 00 20 41 00 00 e0 3f 00 80 7a 43 00 00 80 be 00 40 9a 44");
}

// A flag byte other than 0 or 1 doesn't make a record unreadable, but its meaning depends on the
// class: 2 is false for a crash and true for nitro and lift. One shared helper for these flags
// would change what some of the records mean.
TEST_F(IngameDataTest, TruthBytesReadLeniently) {
    struct Case {
        const char* hex;
        bool expected;
    };
    // CarCrashed is true only for 1; isOn is true for anything but 0.
    for (const Case& c :
         {Case{"01 00 00 80 3f 01 00 00 00 02 02", false}, Case{"01 00 00 80 3f 01 00 00 00 02 ff", false},
          Case{"01 00 00 80 3f 01 00 00 00 02 01", true}}) {
        auto r = std::dynamic_pointer_cast<IngameDataCrash>(IngameData::Deserialize(record(c.hex)));
        ASSERT_NE(r, nullptr) << c.hex;
        EXPECT_EQ(r->CarCrashed, c.expected) << c.hex;
    }
    for (const Case& c :
         {Case{"04 00 00 80 3f 02 00 00 00 00 00", true}, Case{"04 00 00 80 3f ff 00 00 00 00 00", true},
          Case{"04 00 00 80 3f 00 00 00 00 00 00", false}}) {
        // Nitro and lift keep their flag in the first payload byte, offset 5, whereas a crash
        // keeps it in the last byte, offset 10.
        auto r = std::dynamic_pointer_cast<IngameDataNitroChanged>(IngameData::Deserialize(record(c.hex)));
        ASSERT_NE(r, nullptr) << c.hex;
        EXPECT_EQ(r->isOn, c.expected) << c.hex;
    }
    auto lift = std::dynamic_pointer_cast<IngameDataLiftChanged>(
        IngameData::Deserialize(record("05 00 00 80 3f 02 00 00 00 00 00")));
    ASSERT_NE(lift, nullptr);
    EXPECT_TRUE(lift->isOn);
}

// Each record here is well formed except for one thing, so the logged reason has to match exactly
// that fault.
TEST_F(IngameDataTest, RecordsThatCannotBeReadGiveNothingWithOneLogLine) {
    struct Case {
        const char* name;
        const char* hex;
        const char* logged;
    };
    // Types run from 1 to 5 and sides from 0 to 4, so 0, 6 and side 5 lie just outside. Read as
    // little endian, 00 00 c0 7f is 0x7fc00000, a NaN, and 00 00 80 7f is 0x7f800000, positive
    // infinity.
    const Case cases[] = {
        {"type_0", "00 00 00 80 3f 00 00 00 00 00 00", "unknown record type 0"},
        {"type_6", "06 00 00 80 3f 00 00 00 00 00 00", "unknown record type 6"},
        {"type_255", "ff 00 00 80 3f 01 00 00 00 00 00", "unknown record type 255"},
        {"crash_side_5", "01 00 00 80 3f 01 00 00 00 05 01", "collision side 5"},
        {"nan_time", "03 00 00 c0 7f 00 00 00 00 00 00", "not a finite number"},
        {"infinite_time", "02 00 00 80 7f 02 00 00 00 00 00", "not a finite number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Debug::clear();
        EXPECT_EQ(IngameData::Deserialize(record(c.hex)), nullptr);
        ASSERT_EQ(engine::Debug::lines().size(), 1u);
        EXPECT_NE(engine::Debug::lines()[0].text.find(c.logged), std::string::npos) << engine::Debug::lines()[0].text;
    }
    // Lengths go through a span because Bytes always holds eleven. Where there is a first byte it
    // gets a valid type, so with 10 and 12 bytes the length is the only thing wrong.
    for (size_t size : {0u, 10u, 12u}) {
        engine::Debug::clear();
        std::vector<uint8_t> bytes(size, 0);
        if (size) bytes[0] = IngameData::FINISH;
        EXPECT_EQ(IngameData::Deserialize(std::span<const uint8_t>(bytes)), nullptr) << size;
        EXPECT_EQ(engine::Debug::lines().size(), 1u) << size;
    }
}

// Puts all sample records into one stream, so different types stand next to each other and the
// order has to survive.
TEST_F(IngameDataTest, AnEventStreamIsTheRecordsBackToBackAndDecodesWhole) {
    std::vector<std::shared_ptr<IngameData>> records;
    for (const RecordCase& c : kRecords) records.push_back(c.make());
    std::vector<uint8_t> stream = IngameData::SerializeAll(records);
    ASSERT_EQ(stream.size(), records.size() * IngameData::LENGTH);
    for (size_t k = 0; k < records.size(); ++k) {
        // Record k starts at byte 11 * k, so record 2 takes bytes 22 to 32, with nothing in
        // between to skip.
        std::vector<uint8_t> slice(stream.begin() + static_cast<std::ptrdiff_t>(k * 11),
                                   stream.begin() + static_cast<std::ptrdiff_t>(k * 11 + 11));
        EXPECT_EQ(toHex(slice), kRecords[k].hex) << k;
    }

    auto decoded = IngameData::DeserializeAll(stream);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), records.size());
    for (size_t k = 0; k < records.size(); ++k) EXPECT_TRUE(sameRecord(*records[k], *(*decoded)[k])) << k;

    // No bytes are a valid stream of zero records. The result then holds an empty vector, which is
    // different from the empty result of a refused stream.
    auto empty = IngameData::DeserializeAll({});
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    EXPECT_TRUE(engine::Debug::lines().empty());
}

// One bad record refuses the entire stream, so a caller gets all the records or none and never a
// shortened ride.
TEST_F(IngameDataTest, AnEventStreamWithAnyBadPartIsRejectedWholeWithOneLogLine) {
    // Nitro, crash and finish, starting at bytes 0, 11 and 22; the edits below rely on these
    // offsets.
    const std::vector<uint8_t> good = fromHex(
        "04 00 00 40 40 01 00 00 00 00 00"
        "01 00 00 48 41 07 00 00 00 02 01"
        "03 00 00 c8 42 00 00 00 00 00 00");
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> spoil;
        const char* logged;
    };
    // An offset is the record's start plus the place in it: 11 + 9 is the side byte of the crash.
    // Bytes 3 and 4 are the upper half of the first time, and c0 7f there turns 3.0 into
    // 0x7fc00000, a NaN. The log counts records from 0.
    const Case cases[] = {
        {"one_byte_short", [](auto& s) { s.pop_back(); }, "not a whole number of 11-byte records"},
        {"one_byte_over", [](auto& s) { s.push_back(0); }, "not a whole number of 11-byte records"},
        {"unknown_type_in_the_middle", [](auto& s) { s[11] = 9; }, "record 1: unknown record type 9"},
        {"type_zero_at_the_end", [](auto& s) { s[22] = 0; }, "record 2: unknown record type 0"},
        {"side_out_of_range", [](auto& s) { s[11 + 9] = 200; }, "record 1: collision side 200"},
        {"nan_time",
         [](auto& s) {
             s[3] = 0xc0;
             s[4] = 0x7f;
         },
         "record 0: time is not a finite number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Debug::clear();
        std::vector<uint8_t> stream = good;
        c.spoil(stream);
        EXPECT_FALSE(IngameData::DeserializeAll(stream));
        ASSERT_EQ(engine::Debug::lines().size(), 1u);
        EXPECT_NE(engine::Debug::lines()[0].text.find(c.logged), std::string::npos) << engine::Debug::lines()[0].text;
        // check gives a true value when it finds a problem, the reverse of DeserializeAll, so it
        // must not be read as a test for a valid stream. It is called after the log lines have
        // been counted, so it can't disturb that count.
        EXPECT_TRUE(IngameData::check(stream));
    }
}

// Includes negative zero, the smallest denormal and both ends of the float range. No step between
// writing and reading may round, flush to zero or go through text.
TEST_F(IngameDataTest, APositionStreamIsFiveFloatsPerSampleBitForBit) {
    const std::vector<CarPositionData> samples = {
        {10.0f, 1.75f, 250.5f, -0.25f, 1234.0f},
        {-0.0f, std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max(),
         std::numeric_limits<float>::lowest(), 1e-30f},
        {0.1f, -1.75f, 1e6f, 3.5f, 0.0f},
    };
    // SerializeFloats takes a flat list in the stream's own field order, while SerializeAll takes
    // samples. Both have to produce the same bytes, so either may write what the reader expects.
    std::vector<float> floats;
    for (const auto& s : samples) floats.insert(floats.end(), {s.Time, s.PosX, s.PosZ, s.RotationX, s.Score});

    std::vector<uint8_t> stream = CarPositionData::SerializeFloats(floats);
    EXPECT_EQ(stream, CarPositionData::SerializeAll(samples));
    ASSERT_EQ(stream.size(), samples.size() * CarPositionData::LENGTH);
    // Comparing the two writers would still pass if both swapped their bytes; the literal text
    // settles the order.
    EXPECT_EQ(toHex(std::vector<uint8_t>(stream.begin(), stream.begin() + 20)),
              "00 00 20 41 00 00 e0 3f 00 80 7a 43 00 00 80 be 00 40 9a 44");

    auto decoded = CarPositionData::DeserializeAll(stream);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        const CarPositionData& a = samples[i];
        const CarPositionData& b = (*decoded)[i];
        // Only the first pair names its type. The type of the list is deduced from it and the bare
        // braces convert to it, so it can't be shortened like the others.
        for (auto [x, y] : {std::pair{a.Time, b.Time},
                            {a.PosX, b.PosX},
                            {a.PosZ, b.PosZ},
                            {a.RotationX, b.RotationX},
                            {a.Score, b.Score}})
            EXPECT_EQ(std::bit_cast<uint32_t>(x), std::bit_cast<uint32_t>(y)) << i;
    }
    EXPECT_TRUE(engine::Debug::lines().empty());
}

// Seven values are one sample of five and two left over. Writing those two would give 28 bytes,
// which is no multiple of 20, and the reader would then refuse the good sample as well.
TEST_F(IngameDataTest, PackingDropsAnUnfinishedSampleSoTheStreamStaysWhole) {
    std::vector<float> floats = {1, 2, 3, 4, 5, 6, 7};
    std::vector<uint8_t> stream = CarPositionData::SerializeFloats(floats);
    EXPECT_EQ(stream.size(), 20u);
    EXPECT_TRUE(engine::Debug::contains("2 values of an unfinished sample were left out"));
    EXPECT_TRUE(CarPositionData::SerializeFloats({}).empty());
}

// Two wrong lengths and three non-finite values in each of five fields make 2 + 5 * 3 = 17 cases.
TEST_F(IngameDataTest, APositionStreamWithAnyBadPartIsRejectedWholeWithOneLogLine) {
    const std::vector<uint8_t> good = CarPositionData::SerializeAll({{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}});
    std::vector<std::pair<std::string, std::vector<uint8_t>>> cases;
    cases.push_back({"one_byte_short", std::vector<uint8_t>(good.begin(), good.end() - 1)});
    auto over = good;
    over.push_back(0);
    cases.push_back({"one_byte_over", over});
    for (int field = 0; field < 5; ++field) {
        // NaN is listed beside the infinities because it compares false with everything: a check
        // written as x > max stops infinity and lets NaN pass.
        for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity()}) {
            CarPositionData s(1, 2, 3, 4, 5);
            // Pointers to the members let the loop spoil one field by its index, in the order of
            // the stream.
            float* fields[] = {&s.Time, &s.PosX, &s.PosZ, &s.RotationX, &s.Score};
            *fields[field] = bad;
            // The bad sample comes second, so a good one has already been read and must be given
            // up too. SerializeAll writes the value as it is; refusing it is the reader's task.
            cases.push_back({"field_" + std::to_string(field) + "_" + std::to_string(bad),
                             CarPositionData::SerializeAll({{1, 2, 3, 4, 5}, s})});
        }
    }
    for (const auto& [name, stream] : cases) {
        SCOPED_TRACE(name);
        engine::Debug::clear();
        EXPECT_FALSE(CarPositionData::DeserializeAll(stream));
        EXPECT_EQ(engine::Debug::lines().size(), 1u);
        EXPECT_TRUE(engine::Debug::contains("Ride positions rejected"));
    }
}

// The copy has to live at its own address, and changing it must leave the original alone, so
// values are copied and not shared.
TEST_F(IngameDataTest, CloneIsANewSampleWithTheSameValues) {
    CarPositionData s(1.5f, -1.75f, 420.25f, 0.125f, 99.0f);
    auto copy = s.Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy.get(), &s);
    EXPECT_EQ(*copy, s);
    copy->PosX = 0;
    EXPECT_EQ(s.PosX, -1.75f);
}

// A short scripted ride, kept as files so any change to the byte layout shows up as a diff.
// Run with VANTORIA_REWRITE_GOLDEN=1 to write them again after a deliberate format change.
TEST_F(IngameDataTest, AScriptedRideMatchesTheGoldenFiles) {
    // Twelve samples 0.1 apart that swing from side to side, odd steps at x 1.75 and even ones at
    // -1.75. Step 3, for example, holds about 0.3, 1.75, 37.5, -0.15 and 300.
    std::vector<float> positions;
    for (int i = 0; i < 12; ++i) {
        const float t = 0.1f * static_cast<float>(i);
        positions.insert(positions.end(), {t, i % 2 ? 1.75f : -1.75f, 12.5f * static_cast<float>(i),
                                           0.05f * static_cast<float>(i - 6), 100.0f * static_cast<float>(i)});
    }
    // Holds each of the five event types at least once, in time order and with the finish last, so
    // the golden file covers the complete event format.
    const std::vector<std::shared_ptr<IngameData>> events = {
        std::make_shared<IngameDataNitroChanged>(0.2f, true),
        std::make_shared<IngameDataMultiplierChanged>(0.35f, 2),
        std::make_shared<IngameDataLiftChanged>(0.5f, true),
        std::make_shared<IngameDataCrash>(0.6f, 14, CollisionType::RIGHT, false),
        std::make_shared<IngameDataLiftChanged>(0.7f, false),
        std::make_shared<IngameDataNitroChanged>(0.8f, false),
        std::make_shared<IngameDataCrash>(0.9f, 15, CollisionType::BACK, true),
        std::make_shared<IngameDataFinished>(1.1f),
    };
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> files = {
        {"ride_positions.bin", CarPositionData::SerializeFloats(positions)},
        {"ride_events.bin", IngameData::SerializeAll(events)},
    };
    // The path leads from the asset directory to its sibling tests. The macro must not end in a
    // slash, because parent_path would then remove only that slash.
    const auto dir = std::filesystem::path(VANTORIA_ASSET_DIR).parent_path() / "tests" / "online" / "golden";
    const char* rewrite = std::getenv("VANTORIA_REWRITE_GOLDEN");
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        // Only the value 1 counts. The files are written first and then compared with the same
        // bytes, so such a run can't reveal a changed layout; the difference in the files
        // themselves has to be read.
        if (rewrite && std::string(rewrite) == "1") {
            std::filesystem::create_directories(dir);
            // The stream is a temporary and closes at the end of this statement, so the bytes are
            // on disk before the file is opened again below.
            std::ofstream(dir / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        // Binary mode matters on Windows, where text mode would translate line ends and could stop
        // early at a byte of 1a.
        std::ifstream in(dir / name, std::ios::binary);
        ASSERT_TRUE(in) << (dir / name);
        // The extra parentheses around the first argument keep the line from being taken as the
        // declaration of a function.
        std::vector<uint8_t> golden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(toHex(bytes), toHex(golden));
    }
    // Index 1 is the event stream, so this line depends on the order of the list above.
    auto decoded = IngameData::DeserializeAll(files[1].second);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), events.size());
    for (size_t k = 0; k < events.size(); ++k) EXPECT_TRUE(sameRecord(*events[k], *(*decoded)[k])) << k;
}

}  // namespace
