/*
 * Holds the fast JSON reader to the results of Json::parse. A table of small documents and the
 * shipped asset files are read both ways and compared by a strict recursive equality. The fast
 * reader may decline a text by returning nothing, but it may not return a different value or
 * accept what Json::parse refuses. The lenient entry point, parseJsonOrDiscarded, is checked
 * against the same table.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/FastJson.h"

using namespace engine;

namespace {

// Equal kind for kind and value for value, which Json's own == is not (it takes 1u == 1 and
// 0.0 == -0.0); the path of the first difference goes into `why`.
bool same(const Json& a, const Json& b, const std::string& at, std::string& why) {
    // This is what separates 1u, 1 and 1.0, which are three different kinds here although Json's
    // == calls them equal. The later cases can then rely on both sides having one kind.
    if (a.type() != b.type()) {
        why = at + ": " + a.type_name() + " " + a.dump() + " against " + b.type_name() + " " + b.dump() +
              (a.is_number() ? " (number kinds differ)" : "");
        return false;
    }
    switch (a.type()) {
        case Json::value_t::object: {
            if (a.size() != b.size()) {
                why = at + ": " + std::to_string(a.size()) + " keys against " + std::to_string(b.size());
                return false;
            }
            // The sizes are already known to be equal, so testing i alone against its end also
            // keeps j in range. Keys have to match position by position, not just as a set.
            for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
                if (i.key() != j.key()) {
                    why = at + ": key '" + i.key() + "' against '" + j.key() + "'";
                    return false;
                }
                // The path grows on the way down, so a difference deep inside reads like
                // "$.children[0].name". The innermost call writes why, and its callers only pass
                // the false on.
                if (!same(*i, *j, at + "." + i.key(), why)) return false;
            }
            return true;
        }
        case Json::value_t::array:
            if (a.size() != b.size()) {
                why = at + ": " + std::to_string(a.size()) + " items against " + std::to_string(b.size());
                return false;
            }
            for (size_t i = 0; i < a.size(); ++i)
                if (!same(a[i], b[i], at + "[" + std::to_string(i) + "]", why)) return false;
            return true;
        case Json::value_t::number_float:
            // Comparing the bits tells 0.0 from -0.0 and shows a result that is off in the last
            // binary digit.
            if (std::bit_cast<uint64_t>(a.get<double>()) != std::bit_cast<uint64_t>(b.get<double>())) {
                why = at + ": " + a.dump() + " against " + b.dump();
                return false;
            }
            return true;
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::string:
        case Json::value_t::boolean:
        case Json::value_t::null:
            if (a != b) {
                why = at + ": " + a.dump() + " against " + b.dump();
                return false;
            }
            return true;
        // Binary and discarded values end up here. Neither is a plain JSON value, so even two of
        // the same kind do not count as equal.
        default:
            why = at + ": unexpected kind " + a.type_name();
            return false;
    }
}

// The fast reading of `text` must be Json::parse's, or be absent so that Json::parse is asked;
// absent for every text Json::parse refuses. Read both from a tight copy and from one with room.
void expectSameAsJsonParse(const std::string& text, const std::string& label, bool mustBeFast) {
    // Stays empty when Json::parse throws, and from there on means that the text must be refused.
    std::optional<Json> expected;
    try {
        expected = Json::parse(text);
    } catch (const Json::exception&) {
    }
    std::string roomy;
    // Reserving before the assignment leaves spare capacity behind the text. The assertion below
    // confirms that the room is really there before the reader is told it can count on it.
    roomy.reserve(text.size() + jsonFastPadding());
    roomy = text;
    ASSERT_GE(roomy.capacity() - roomy.size(), jsonFastPadding());
    for (bool padded : {false, true}) {
        auto fast = parseJsonFast(padded ? std::string_view(roomy) : std::string_view(text), padded);
        if (!expected) {
            // The message calls fast->dump(), which is only evaluated when the expectation fails,
            // that is, when fast holds a value.
            EXPECT_FALSE(fast) << label << ": Json::parse refuses it, the fast reading gave " << fast->dump();
            continue;
        }
        if (mustBeFast) EXPECT_TRUE(fast) << label << ": read by the fallback, expected the fast reading";
        // Declining is allowed for a text not marked as fast, and then there is nothing to
        // compare.
        if (!fast) continue;
        std::string why;
        EXPECT_TRUE(same(*fast, *expected, "$", why)) << label << (padded ? " (padded)" : "") << ": " << why;
    }
}

// Fast means that the fast reader itself must deliver the value. Either means that Json::parse
// accepts the text and the fast reader may decline it. Refused means that both must turn it down.
enum class Reading { Fast, Either, Refused };

// The text is a std::string because some rows contain NUL bytes, where a C string would end early.
// Such rows pass their length explicitly.
struct Doc {
    const char* name;
    std::string text;
    Reading reading;
};

// deep(2) gives "[[1]]". Different depths test the reader both within its nesting limit and beyond
// it.
std::string deep(int levels) { return std::string(levels, '[') + "1" + std::string(levels, ']'); }
// deepObject(2) gives {"k":{"k":null}}, with each level closed at the end in one go.
std::string deepObject(int levels) {
    std::string s;
    for (int i = 0; i < levels; ++i) s += "{\"k\":";
    s += "null";
    return s + std::string(levels, '}');
}

// Each row is one test case, and its name becomes part of the test's name, so it has to be unique
// and made of letters and digits only. The number rows sit on the borders between kinds:
// 18446744073709551615 still fits an unsigned 64-bit integer, while one more has to become a
// double. Overflow and underflow differ too, since 1e400 is refused but 1e-400 is read as zero.
const std::vector<Doc>& docs() {
    static const std::vector<Doc> d = {
        // numbers of each kind and at each edge
        {"Zero", "0", Reading::Fast},
        {"SmallUnsigned", "[1, 42, 1000000]", Reading::Fast},
        {"Negative", "[-1, -42]", Reading::Fast},
        {"Int64Max", "9223372036854775807", Reading::Fast},
        {"AboveInt64Max", "9223372036854775808", Reading::Fast},
        {"Uint64Max", "18446744073709551615", Reading::Fast},
        {"AboveUint64Max", "18446744073709551616", Reading::Either},
        {"Int64Min", "-9223372036854775808", Reading::Fast},
        {"BelowInt64Min", "-9223372036854775809", Reading::Either},
        {"HugeInteger", "123456789012345678901234567890", Reading::Either},
        {"MinusZero", "-0", Reading::Either},
        {"MinusZeroInList", "[1, -0, 2]", Reading::Either},
        {"MinusZeroInObject", "{\"a\": -0}", Reading::Either},
        {"MinusZeroFloat", "[-0.0, -0e0, -0E1]", Reading::Fast},
        {"MinusZeroInText", "[\"-0\", 1]", Reading::Either},
        {"Fractions", "[0.5, -0.5, 1.0, 3.14159, 0.1, 1e0]", Reading::Fast},
        {"Exponents", "[1e2, 1E2, 1e+2, 1e-2, -2.5E-3, 1e308, 5e-324, 1e-400, -1e-400]", Reading::Fast},
        {"ExponentNoFraction", "[7e0, 100e-2]", Reading::Fast},
        {"LongMantissa", "[3.141592653589793238462643383279, 0.30000000000000000000000001]", Reading::Fast},
        {"Halfway", "[9007199254740993, 9007199254740993.0, 2.2250738585072011e-308]", Reading::Fast},
        {"BeyondDouble", "1e400", Reading::Refused},
        {"NegativeBeyondDouble", "[-1e400]", Reading::Refused},
        {"LeadingZero", "01", Reading::Refused},
        {"BareMinus", "-", Reading::Refused},
        {"TrailingDot", "1.", Reading::Refused},
        {"LeadingDot", ".5", Reading::Refused},
        {"EmptyExponent", "1e", Reading::Refused},
        {"PlusSign", "+1", Reading::Refused},
        {"Hex", "0x10", Reading::Refused},
        {"NaN", "NaN", Reading::Refused},
        {"Infinity", "[Infinity]", Reading::Refused},
        // texts, escapes and Unicode
        {"Escapes", R"(["\"", "\\", "\/", "\b", "\f", "\n", "\r", "\t", "a\u0041b"])", Reading::Fast},
        {"NulEscape", R"(["a\u0000b"])", Reading::Fast},
        {"SurrogatePair", R"(["\ud83d\ude00", "\uD834\uDD1E"])", Reading::Fast},
        {"RawUtf8", "[\"caf\xC3\xA9\", \"\xE2\x82\xAC\", \"\xF0\x9F\x8F\x8D\"]", Reading::Fast},
        {"LoneHighSurrogate", R"(["\ud800"])", Reading::Refused},
        {"LoneLowSurrogate", R"(["\udc00"])", Reading::Refused},
        {"HighThenText", R"(["\ud800x"])", Reading::Refused},
        {"TwoLowSurrogates", R"(["\udc00\udc00"])", Reading::Refused},
        {"BadEscape", R"(["\x"])", Reading::Refused},
        {"ShortUnicodeEscape", R"(["\u12"])", Reading::Refused},
        {"RawControl", std::string("[\"a\x01") + "\"]", Reading::Refused},
        {"RawNewlineInText", "[\"a\nb\"]", Reading::Refused},
        {"RawTabInText", "[\"a\tb\"]", Reading::Refused},
        {"BadUtf8", "[\"\xC3\x28\"]", Reading::Refused},
        {"EncodedSurrogate", "[\"\xED\xA0\x80\"]", Reading::Refused},
        {"Overlong", "[\"\xC0\xAF\"]", Reading::Refused},
        {"UnclosedText", "[\"abc]", Reading::Refused},
        {"SingleQuotes", "['a']", Reading::Refused},
        // containers
        {"EmptyObject", "{}", Reading::Fast},
        {"EmptyArray", "[]", Reading::Fast},
        {"EmptyInside", R"({"a": {}, "b": [], "c": [[], {}], "": ""})", Reading::Fast},
        {"Mixed", R"({"name": "Menu", "active": true, "off": false, "none": null, "pos": [1, -2, 0.5],
                     "children": [{"name": "A", "components": [{"type": "Image", "color": "#FFFFFF"}]}]})",
         Reading::Fast},
        {"KeysOutOfOrder", R"({"zeta": 1, "alpha": 2, "Mid": 3, "mid": 4, "é": 5})", Reading::Fast},
        {"DuplicateKeys", R"({"a": 1, "b": 2, "a": 3})", Reading::Fast},
        {"DuplicateKeysOfOtherKinds", R"({"a": {"x": 1}, "a": [2], "b": null, "b": "last"})", Reading::Fast},
        {"DuplicateNested", R"({"o": {"k": 1, "k": {"deep": true}}})", Reading::Fast},
        {"DeepArrays", deep(500), Reading::Fast},
        {"DeepObjects", deepObject(500), Reading::Fast},
        {"DeeperThanTheFastReader", deep(3000), Reading::Either},
        {"TrailingComma", "[1,]", Reading::Refused},
        {"TrailingCommaObject", R"({"a": 1,})", Reading::Refused},
        {"MissingColon", R"({"a" 1})", Reading::Refused},
        {"NonTextKey", R"({1: 2})", Reading::Refused},
        {"Unclosed", "[1, 2", Reading::Refused},
        {"UnclosedObject", "{\"a\": 1", Reading::Refused},
        {"ExtraClose", "[1]]", Reading::Refused},
        {"TwoValues", "1 2", Reading::Refused},
        {"Garbage", "{} x", Reading::Refused},
        {"Empty", "", Reading::Refused},
        {"OnlySpace", "  \n ", Reading::Refused},
        // literals and whitespace
        {"Literals", "[true, false, null]", Reading::Fast},
        {"TopLevelText", "\"alone\"", Reading::Fast},
        {"TopLevelLiteral", "null", Reading::Fast},
        {"MisspeltLiteral", "[tru]", Reading::Refused},
        {"CapitalLiteral", "[True]", Reading::Refused},
        {"AllLayout", " \t\r\n{ \t\r\n\"a\" \t\r\n: \t\r\n[ 1 , 2 ] \t\r\n} \t\r\n", Reading::Fast},
        {"FormFeed", "\f[1]", Reading::Refused},
        {"VerticalTab", "[1,\v2]", Reading::Refused},
        {"NoBreakSpace", "[1,\xC2\xA0 2]", Reading::Refused},
        {"ByteOrderMark", "\xEF\xBB\xBF{\"a\": 1}", Reading::Either},
        // Json::parse ends the text at a NUL byte; whatever follows is not looked at.
        {"NulAfter", std::string("[1]\0", 4), Reading::Either},
        {"NulThenGarbage", std::string("[1]\0 x]", 6), Reading::Either},
        {"NulInside", std::string("[1,\0 2]", 7), Reading::Refused},
        {"Comment", "[1 /* no */]", Reading::Refused},
    };
    return d;
}

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Failures then
// show the row's name instead of its text, which may hold control bytes or thousands of brackets.
void PrintTo(const Doc& d, std::ostream* os) { *os << d.name; }

class FastJsonTest : public ::testing::TestWithParam<Doc> {};

TEST_P(FastJsonTest, ReadsAsJsonParseDoes) {
    const Doc& d = GetParam();
    bool parses = true;
    try {
        (void)Json::parse(d.text);
    } catch (const Json::exception&) {
        parses = false;
    }
    // Checks the table before the reader. A row with the wrong expectation stops here and is not
    // mistaken for a fault of the fast reader.
    ASSERT_EQ(parses, d.reading != Reading::Refused) << "the table's expectation of Json::parse is wrong";
    expectSameAsJsonParse(d.text, d.name, d.reading == Reading::Fast);
}

// The lenient form every table document goes through: the same value, or discarded where
// Json::parse refuses.
TEST_P(FastJsonTest, OrDiscardedGivesWhatLenientJsonParseGives) {
    const Doc& d = GetParam();
    // With false as the last argument, Json::parse returns a discarded value where it would
    // otherwise throw, which is the behaviour parseJsonOrDiscarded has to match.
    const Json expected = Json::parse(d.text, nullptr, false);
    const Json got = parseJsonOrDiscarded(d.text);
    ASSERT_EQ(got.is_discarded(), expected.is_discarded()) << d.name;
    // holdsJsonObject must be true only for a text that parses completely and has an object at its
    // top level: "[]" gives false, and so does an object followed by garbage.
    EXPECT_EQ(holdsJsonObject(d.text), !expected.is_discarded() && expected.is_object()) << d.name;
    // Where the fast reader declines, the value is Json::parse's own.
    if (expected.is_discarded() || !parseJsonFast(d.text)) return;
    std::string why;
    EXPECT_TRUE(same(got, expected, "$", why)) << d.name << ": " << why;
}

// The lambda turns the row's name into the test suffix, so a single document can be picked with a
// filter.
INSTANTIATE_TEST_SUITE_P(Documents, FastJsonTest, ::testing::ValuesIn(docs()),
                         [](const auto& info) { return std::string(info.param.name); });

// The other tests trust same to notice differences, so it is tested on its own here. If it
// returned true too easily, they would pass without checking anything.
TEST(FastJsonComparison, TellsNumberKindsAndSignedZeroApart) {
    std::string why;
    EXPECT_FALSE(same(Json(1u), Json(1), "$", why));
    EXPECT_FALSE(same(Json(1.0), Json(1u), "$", why));
    EXPECT_FALSE(same(Json(0.0), Json(-0.0), "$", why));
    // Both objects have two keys, so the size check lets them through and only the comparison of
    // keys can tell them apart.
    EXPECT_FALSE(same(Json::parse(R"({"a":1,"b":2})"), Json::parse(R"({"a":1,"c":2})"), "$", why));
    EXPECT_TRUE(same(Json::parse(R"({"a":[1,-1,0.5]})"), Json::parse(R"({"a":[1,-1,0.5]})"), "$", why)) << why;
}

// Every JSON text the game ships reads the same, and by the fast reader.
TEST(FastJsonAssets, EveryShippedJsonReadsAsJsonParseDoes) {
    namespace fs = std::filesystem;
    int checked = 0;
    for (auto& e : fs::recursive_directory_iterator(VANTORIA_ASSET_DIR)) {
        if (!e.is_regular_file() || e.path().extension() != ".json") continue;
        auto text = readFileForJson(e.path().string());
        ASSERT_TRUE(text) << e.path();
        // Opened in binary so that line ends are not translated on any platform and the bytes can
        // be compared exactly with what readFileForJson returned.
        std::ifstream in(e.path(), std::ios::binary);
        const std::string plain((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_EQ(*text, plain) << e.path();
        // readFileForJson has to leave the spare room itself, so that its result can be handed to
        // the reader as padded without another copy.
        ASSERT_GE(text->capacity() - text->size(), jsonFastPadding()) << e.path();
        expectSameAsJsonParse(*text, e.path().string(), true);
        ++checked;
    }
    // Without a lower bound, an empty asset folder would let the loop run zero times and the test
    // pass.
    EXPECT_GT(checked, 100);
}

}  // namespace
