/*
 * Covers the helpers in Utilities that compute a result from plain input: MD5 digests, gzip
 * unpacking, the local timestamp and the device quality level. The gzip tests build their streams
 * with zlib at run time, then damage, cut or join them before handing them to GZipDecompress. The
 * timestamp and quality tests replace process-wide clock and device facts, so their fixtures
 * restore these after each test.
 */
#include "core/Utilities.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <limits>

#include "platform/Clock.h"
#include "platform/Device.h"

namespace {

struct Md5Case {
    const char* text;
    const char* digest;
};
void PrintTo(const Md5Case& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class Md5Test : public ::testing::TestWithParam<Md5Case> {};

TEST_P(Md5Test, MatchesPublishedDigest) {
    std::string digest = Utilities::md5(GetParam().text);
    EXPECT_EQ(digest, GetParam().digest);
    // The digest must be exactly 32 lower-case hex digits, so a leading zero may not be lost.
    ASSERT_EQ(digest.size(), 32u);
    for (char c : digest) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << digest;
}

INSTANTIATE_TEST_SUITE_P(
    KnownTexts, Md5Test,
    ::testing::Values(Md5Case{"", "d41d8cd98f00b204e9800998ecf8427e"},
                      Md5Case{"abc", "900150983cd24fb0d6963f7d28e17f72"},
                      Md5Case{"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
                      // First byte 0x0c: the leading zero must stay.
                      Md5Case{"a", "0cc175b9c0f1b6a831c399e269772661"},
                      Md5Case{"Yarış motoru ğüşöçİ 🏍", "d548bae4be55ad08fa7c0e78c7ece70f"},
                      Md5Case{"DUID123456", "6fa0d652a15a2e9bf0d069d311984435"}));

// The length of 3 is needed because a string built from the bare literal would end at the NUL.
// Equal digests would mean that hashing stopped there too.
TEST(Md5, HashesEmbeddedNulBytes) {
    EXPECT_NE(Utilities::md5(std::string("a\0b", 3)), Utilities::md5("a"));
}

// Packs data into a single gzip member. Adding 16 to the window bits makes zlib write a gzip
// header and trailer instead of its own format. The buffer is sized from deflateBound, so one
// deflate call with Z_FINISH can complete the stream, and total_out then gives the true length.
std::vector<uint8_t> gzip(const std::vector<uint8_t>& data) {
    z_stream zs{};
    EXPECT_EQ(deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::vector<uint8_t> out(deflateBound(&zs, static_cast<uLong>(data.size())) + 32);
    zs.next_in = const_cast<Bytef*>(data.data());
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

std::vector<uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

// Poorly compressible, so the packed stream spans several read blocks too.
std::vector<uint8_t> noise(size_t n) {
    // A xorshift generator with a fixed seed, so each run gets the same bytes. The seed must not
    // be 0, because shifts and exclusive-ors would then yield 0 for ever.
    std::vector<uint8_t> v(n);
    uint32_t x = 2463534242u;
    for (auto& b : v) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<uint8_t>(x);
    }
    return v;
}

struct RoundTripCase {
    const char* name;
    std::vector<uint8_t> data;
};
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class GZipRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(GZipRoundTrip, UnpacksWhatZlibPacked) {
    // Starts with leftover bytes to show that a successful call replaces the output rather than
    // appending to it; the empty case must leave it empty.
    std::vector<uint8_t> out{1, 2, 3};
    std::string error;
    ASSERT_TRUE(Utilities::GZipDecompress(gzip(GetParam().data), out, error)) << error;
    EXPECT_EQ(out, GetParam().data);
}

// The sizes 4096 and 4097 sit on either side of a block edge, while the two large cases make the
// unpacked data span many blocks.
INSTANTIATE_TEST_SUITE_P(Sizes, GZipRoundTrip,
                         ::testing::Values(RoundTripCase{"Empty", {}}, RoundTripCase{"Text", bytesOf("{\"ver\":7}")},
                                           RoundTripCase{"OneBlock", std::vector<uint8_t>(4096, 'x')},
                                           RoundTripCase{"JustOverOneBlock", std::vector<uint8_t>(4097, 'y')},
                                           RoundTripCase{"Noise", noise(50000)},
                                           RoundTripCase{"Repetitive", std::vector<uint8_t>(300000, 'z')}),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadCase {
    const char* name;
    std::vector<uint8_t> data;
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

// Keeps the first bytes of a valid stream; 0 stands for all but the last byte. The noise hardly
// shrinks, so a cut at 5000 still falls inside the packed body.
std::vector<uint8_t> truncated(size_t keep) {
    auto packed = gzip(noise(10000));
    packed.resize(keep == 0 ? packed.size() - 1 : keep);
    return packed;
}

// Damages one byte; a negative position counts from the end. A gzip stream ends with four checksum
// bytes and then four length bytes, so -6 hits the checksum and -2 the length. An exclusive-or
// with a non-zero value is sure to change the byte.
std::vector<uint8_t> flipped(long at) {
    auto packed = gzip(noise(10000));
    size_t i = at < 0 ? packed.size() + at : static_cast<size_t>(at);
    packed[i] ^= 0x5A;
    return packed;
}

// Produces a valid zlib stream without the gzip wrapper, which must be refused although the
// compressed body is the same kind. The len variable goes in as the room available and comes out
// as the size written.
std::vector<uint8_t> zlibFormat() {
    std::vector<uint8_t> data = bytesOf("not wrapped in gzip");
    std::vector<uint8_t> out(compressBound(static_cast<uLong>(data.size())));
    uLongf len = static_cast<uLongf>(out.size());
    compress(out.data(), &len, data.data(), static_cast<uLong>(data.size()));
    out.resize(len);
    return out;
}

// The member itself is complete and valid, so only the four bytes after it can cause the refusal.
std::vector<uint8_t> withTrailingGarbage() {
    auto packed = gzip(bytesOf("payload"));
    for (char c : std::string("junk")) packed.push_back(static_cast<uint8_t>(c));
    return packed;
}

class GZipRejects : public ::testing::TestWithParam<BadCase> {};

// The marker bytes 9, 9 must survive each failure, even when the damage lies in the trailer and
// the whole body has already been unpacked.
TEST_P(GZipRejects, ReportsErrorAndKeepsOutput) {
    std::vector<uint8_t> out{9, 9};
    std::string error;
    EXPECT_FALSE(Utilities::GZipDecompress(GetParam().data, out, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(out, (std::vector<uint8_t>{9, 9}));
}

// The 10 bytes of HeaderOnly are exactly the fixed gzip header, leaving no compressed data at all.
INSTANTIATE_TEST_SUITE_P(
    BadStreams, GZipRejects,
    ::testing::Values(BadCase{"NoBytes", {}}, BadCase{"PlainText", bytesOf("this is not gzip at all")},
                      BadCase{"ZlibNotGzip", zlibFormat()}, BadCase{"HeaderOnly", truncated(10)},
                      BadCase{"OneByte", truncated(1)}, BadCase{"CutInHalf", truncated(5000)},
                      BadCase{"LastByteMissing", truncated(0)}, BadCase{"CorruptBody", flipped(200)},
                      BadCase{"CorruptChecksum", flipped(-6)}, BadCase{"CorruptLength", flipped(-2)},
                      BadCase{"TrailingGarbage", withTrailingGarbage()}),
    [](const auto& info) { return std::string(info.param.name); });

// The gzip format allows several members in a row, so bytes after the first member are an error
// only when they do not start another one.
TEST(GZip, ConcatenatedMembersUnpackInOrder) {
    auto stream = gzip(bytesOf("first,"));
    auto second = gzip(bytesOf("second"));
    stream.insert(stream.end(), second.begin(), second.end());
    std::vector<uint8_t> out;
    std::string error;
    ASSERT_TRUE(Utilities::GZipDecompress(stream, out, error)) << error;
    EXPECT_EQ(out, bytesOf("first,second"));
}

// The same 10000 bytes pass with a cap of 10000 and fail with 9999. The output is cleared in
// between, so finding it empty afterwards shows that the failed call delivered no partial data.
TEST(GZip, OutputCapIsInclusive) {
    auto packed = gzip(std::vector<uint8_t>(10000, 0));
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(Utilities::GZipDecompress(packed, out, error, 10000)) << error;
    EXPECT_EQ(out.size(), 10000u);
    out.clear();
    EXPECT_FALSE(Utilities::GZipDecompress(packed, out, error, 9999));
    EXPECT_NE(error.find("exceeds"), std::string::npos) << error;
    EXPECT_TRUE(out.empty());
}

TEST(GZip, DefaultCapStopsAnInflationBomb) {
    // A few kilobytes that would unpack to 17 MiB.
    auto packed = gzip(std::vector<uint8_t>(Utilities::kMaxGZipOutput + 1024 * 1024, 0));
    // Makes sure the input really is small, so the refusal is due to the unpacked size and not the
    // packed one.
    ASSERT_LT(packed.size(), 100000u);
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_FALSE(Utilities::GZipDecompress(packed, out, error));
    EXPECT_NE(error.find("exceeds"), std::string::npos) << error;
    EXPECT_TRUE(out.empty());
}

class TimestampTest : public ::testing::Test {
protected:
    // The clock settings are global, and one test installs a source that refers to its own loop
    // variable, so they must not outlast the test.
    void TearDown() override { engine::Clock::useSystemClocks(); }
};

// The offset of three hours is 10800 seconds, so the expected result is 1700010800 rather than the
// UTC value.
TEST_F(TimestampTest, CountsLocalWallClockNotUtc) {
    engine::Clock::fix(1700000000, 3 * 3600);
    EXPECT_EQ(Utilities::currentTimestamp(), 1700000000 + 3 * 3600);
}

// Only the low 32 bits of the local time are kept: 2^32 + 5 becomes 5, and 2^31 turns into the
// lowest negative value.
TEST_F(TimestampTest, TruncatesToThirtyTwoBits) {
    struct Case {
        int64_t local;
        int32_t expected;
    };
    const Case cases[] = {{0, 0},
                          {int64_t{1} << 32, 0},
                          {(int64_t{1} << 32) + 5, 5},
                          {int64_t{std::numeric_limits<int32_t>::max()}, std::numeric_limits<int32_t>::max()},
                          {int64_t{1} << 31, std::numeric_limits<int32_t>::min()}};
    for (const auto& c : cases) {
        engine::Clock::setLocalSource([&] { return c.local; });
        EXPECT_EQ(Utilities::currentTimestamp(), c.expected) << c.local;
    }
}

struct DeviceCase {
    const char* name;
    int processors, shaderLevel, graphicsMemory, systemMemory, screenWidth;
    int32_t quality;
};
void PrintTo(const DeviceCase& c, std::ostream* os) { *os << c.name; }

class QualityTest : public ::testing::TestWithParam<DeviceCase> {
protected:
    // The test changes the shared device record in place, so it has to be reset for whichever test
    // runs next.
    void TearDown() override { engine::SystemInfo::reset(); }
};

// As the rows show, four processors and graphics memory of 220 give one point each. Shader level
// gives one point from 30 and two from 35, system memory one above 512 and two above 1024, width
// one from 1280 and two from 1920. A score of 8 is quality 3, 6 or 7 is 2, 4 or 5 is 1, and less
// is 0. For example, Score5 gets 0 + 0 + 1 + 2 + 2 = 5 and so quality 1.
TEST_P(QualityTest, ScoresDeviceFacts) {
    const DeviceCase& c = GetParam();
    auto& d = engine::SystemInfo::current();
    d.processorCount = c.processors;
    d.graphicsShaderLevel = c.shaderLevel;
    d.graphicsMemorySize = c.graphicsMemory;
    d.systemMemorySize = c.systemMemory;
    d.screenWidth = c.screenWidth;
    EXPECT_EQ(Utilities::calculateDeviceQualityLevel(), c.quality);
}

// Each row notes its score; the "Just..." rows sit one step below a single fact's threshold.
INSTANTIATE_TEST_SUITE_P(
    Thresholds, QualityTest,
    ::testing::Values(DeviceCase{"AllPoints8", 4, 35, 220, 1025, 1920, 3},
                      DeviceCase{"JustThreeCores7", 3, 35, 220, 1025, 1920, 2},
                      DeviceCase{"ShaderLevel34_7", 4, 34, 220, 1025, 1920, 2},
                      DeviceCase{"ShaderLevel29_6", 4, 29, 220, 1025, 1920, 2},
                      DeviceCase{"GraphicsMemory219_7", 4, 35, 219, 1025, 1920, 2},
                      DeviceCase{"SystemMemory1024_7", 4, 35, 220, 1024, 1920, 2},
                      DeviceCase{"SystemMemory512_6", 4, 35, 220, 512, 1920, 2},
                      DeviceCase{"Width1919_7", 4, 35, 220, 1025, 1919, 2},
                      DeviceCase{"Width1279_6", 4, 35, 220, 1025, 1279, 2},
                      DeviceCase{"Score6", 4, 30, 219, 1025, 1920, 2},
                      DeviceCase{"Score5", 3, 29, 220, 1025, 1920, 1},
                      DeviceCase{"Score4", 3, 29, 220, 1025, 1280, 1},
                      DeviceCase{"Score3", 3, 29, 220, 1025, 1279, 0},
                      DeviceCase{"Score0", 1, 20, 128, 256, 800, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
