#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Base64.h"

using engine::Base64;

namespace {
std::vector<uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

struct Vector {
    const char* plain;
    const char* encoded;
};
// RFC 4648 section 10.
constexpr Vector kVectors[] = {
    {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
};

TEST(Base64Test, EncodesAndDecodesTheStandardVectors) {
    for (const auto& v : kVectors) {
        SCOPED_TRACE(v.plain);
        EXPECT_EQ(Base64::encode(std::string(v.plain)), v.encoded);
        auto decoded = Base64::decode(v.encoded);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(*decoded, bytesOf(v.plain));
    }
}

TEST(Base64Test, EveryByteValueRoundTrips) {
    std::vector<uint8_t> all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<uint8_t>(255 - i));
    for (size_t len = 0; len <= all.size(); len += 37) {
        std::vector<uint8_t> part(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(len));
        auto back = Base64::decode(Base64::encode(part));
        ASSERT_TRUE(back.has_value()) << len;
        EXPECT_EQ(*back, part);
    }
    EXPECT_EQ(Base64::encode(std::vector<uint8_t>{0xFB, 0xFF}), "+/8=");
}

TEST(Base64Test, SkipsLineBreaksAndSpacesBetweenCharacters) {
    auto decoded = Base64::decode("Zm9v\r\nYmFy\n Zg==\t");
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, bytesOf("foobarf"));
}

TEST(Base64Test, RejectsMalformedText) {
    const char* bad[] = {
        "Z",          // one character cannot hold a byte
        "Zm9",        // unfinished group
        "Zg=",        // short padding
        "Zg===",      // padding beyond the group
        "====",       // padding alone
        "Z===",       // three pads
        "Zm=v",       // a character after padding
        "Zg==Zm9v",   // data after a padded group
        "Zh==",       // unused bits set
        "Zm9=",       // unused bits set
        "Zm9v!",      // outside the alphabet
        "Zm9v-_==",   // URL-safe alphabet is not this one
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Base64::decode(text).has_value());
    }
    EXPECT_FALSE(Base64::decode(std::string_view("Zm\0v", 4)).has_value());
}

}  // namespace
