/*
 * Checks the conversion between UTF-8 text and UTF-16 bytes, low byte first, in both directions.
 * The two sides treat bad input differently: toUtf16LE puts U+FFFD in place of broken UTF-8, while
 * fromUtf16LE refuses the whole input with nullopt.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/TextEncoding.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(TextEncodingTest, TextBecomesLowByteFirstCodeUnitsWithoutAMarkAndComesBack) {
    struct Case {
        const char* name;
        std::string text;
        Bytes bytes;
    };
    // The last case is U+1F3CD. Less 0x10000 that is 0xF3CD; its upper ten bits, 0x3C, give the
    // unit 0xD83C and its lower ten, 0x3CD, give 0xDFCD, each stored low byte first.
    const Case cases[] = {
        {"empty", "", {}},
        {"plain", "{\"a\":1}", {'{', 0, '"', 0, 'a', 0, '"', 0, ':', 0, '1', 0, '}', 0}},
        {"two-byte letter", "\xC3\xBC", {0xFC, 0x00}},                 // u with diaeresis
        {"three-byte sign", "\xE2\x82\xAC", {0xAC, 0x20}},             // euro sign
        {"outside the basic plane", "\xF0\x9F\x8F\x8D", {0x3C, 0xD8, 0xCD, 0xDF}},  // a motorbike, as a pair
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = engine::toUtf16LE(c.text);
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(engine::fromUtf16LE(bytes), c.text);
    }
}

TEST(TextEncodingTest, BrokenUnitsAreRefused) {
    // One broken unit spoils the whole input, even after a good 'a'.
    const std::pair<const char*, Bytes> cases[] = {
        {"odd byte count", {'a', 0, 'b'}},
        {"a high surrogate at the end", {'a', 0, 0x3C, 0xD8}},
        {"a high surrogate without its low half", {0x3C, 0xD8, 'a', 0}},
        {"a low surrogate alone", {0xCD, 0xDF, 'a', 0}},
    };
    for (const auto& [name, bytes] : cases) EXPECT_EQ(engine::fromUtf16LE(bytes), std::nullopt) << name;
}

TEST(TextEncodingTest, BytesThatAreNoUtf8BecomeTheReplacementCharacter) {
    const std::pair<const char*, std::string> cases[] = {
        {"a lone continuation byte", "a\x80"},
        {"a cut sequence", "a\xE2\x82"},
        {"an encoded surrogate", "a\xED\xA0\x80"},
        {"past the last code point", "a\xF7\xBF\xBF\xBF"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        const Bytes bytes = engine::toUtf16LE(text);
        // Guards the indexing below: 'a' takes two bytes and U+FFFD the next two, as FD FF. How
        // many replacements follow is left open.
        ASSERT_GE(bytes.size(), 4u);
        EXPECT_EQ(bytes[0], 'a');
        EXPECT_EQ(bytes[2], 0xFD);
        EXPECT_EQ(bytes[3], 0xFF);
        EXPECT_TRUE(engine::fromUtf16LE(bytes).has_value());
    }
}

}  // namespace
