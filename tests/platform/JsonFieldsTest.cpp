/*
 * Drives JsonFields with a Kit record that holds a list, a shared pointer and an optional of Part
 * records. Each record names its members in one fields function, which serves JsonFields::read and
 * JsonFields::write alike. A table of small texts is read under different FieldRules, and the
 * refused ones must give the exact error with its path. The plain tests then cover kept defaults,
 * the forms each codec accepts and writes, and floats that survive the trip through Json.
 */
#include "platform/JsonFields.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using engine::FieldRules;
using engine::Json;
using engine::JsonFields;
using engine::UnknownKeys;

namespace {
enum class Shade : int32_t { Light = 0, Dark = 1 };
}  // namespace
// The unnamed namespace is closed around this, since a specialization must stand in a namespace
// that encloses the primary template.
template <>
struct EnumTraits<Shade> {
    // OpenEnum looks names up here. Case does not matter to it: "dark" reads as Dark further down,
    // while "Grey" is refused.
    static constexpr std::array<EnumEntry<Shade>, 2> entries{{{Shade::Light, "Light"}, {Shade::Dark, "Dark"}}};
};

namespace {

struct Part {
    std::string name = "part";
    float size = 1;

    // Self is a template parameter so that the same list can run over a mutable record or a const
    // one.
    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("name", s.name);
        // The default of 1 never stands in for a missing size: the read fails, and under lenient
        // rules a null counts as missing too.
        v("size", engine::required(s.size));
    }
    // Judges the values after they are read. It names only its own field; the reader puts the path
    // in front, so -2 in the second part is reported as parts[1].size.
    void fieldsRead(engine::FieldCheck& check) const {
        if (size < 0) check.fail("size", "cannot be negative");
    }
};

struct Kit {
    // Defaults other than zero and empty let a test tell a kept default from a cleared field.
    int32_t count = 7;
    std::string label = "start";
    std::vector<Part> parts;
    std::shared_ptr<Part> spare;
    std::optional<Part> extra;
    float speed = 0;
    Shade shade = Shade::Light;
    Shade openShade = Shade::Light;
    std::vector<uint8_t> bytes;

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        // The order of these calls is the key order in written text, which CodecsKeepTheirOwnForms
        // compares as a whole.
        v("count", s.count);
        v("label", s.label);
        v("parts", s.parts);
        v("spare", s.spare);
        v("extra", s.extra);
        v("speed", engine::as<engine::ShortestFloat>(s.speed));
        // This codec takes numbers only, while OpenEnum on the next line takes a name or a number.
        // Both write the number.
        v("shade", engine::as<engine::EnumNumber>(s.shade));
        v("openShade", engine::as<engine::OpenEnum>(s.openShade));
        v("bytes", engine::as<engine::Base64Bytes>(s.bytes));
    }
};

// Only unknown keys are let through here; a null for a text is still refused, unlike under
// lenient().
constexpr FieldRules kIgnoreOnly{UnknownKeys::Ignore};
// With both flags set, errors tell number kinds apart: 1.5 is called a fraction, where strict()
// just says number.
constexpr FieldRules kKitLike{UnknownKeys::Ignore, true, true};

struct RuleCase {
    const char* name;
    const char* json;
    FieldRules rules;
    const char* error;  // nullptr: read
};
// GoogleTest finds this by argument lookup and prints the case name instead of the raw bytes of
// the struct.
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class JsonFieldsRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(JsonFieldsRules, DecideWhatIsRefused) {
    const RuleCase& c = GetParam();
    Kit kit;
    // 99 is neither the default of 7 nor a count in any case, so both a partial read and a reset
    // would show.
    kit.count = 99;
    std::string error;
    const bool ok = JsonFields::read(Json::parse(c.json), kit, error, c.rules);
    if (!c.error) {
        EXPECT_TRUE(ok) << error;
        return;
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(kit.count, 99) << "a refused text leaves the record as it was";
}

// Lenient null applies to keys, not to list elements, so [null] stays an error.
// 18446744073709551615 is the largest unsigned 64-bit value and fits no signed integer of that
// size. "AAA" fails because padded Base64 comes in groups of four characters. The last argument
// turns each case name into the test name, so names must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonFieldsRules,
    ::testing::Values(
        RuleCase{"UnknownKeyStrict", R"({"count": 1, "colour": 2})", FieldRules::strict(), "colour: unknown field"},
        RuleCase{"UnknownKeyLenient", R"({"count": 1, "colour": 2})", FieldRules::lenient(), nullptr},
        RuleCase{"UnknownNestedKeyStrict", R"({"parts": [{"size": 1, "wheel": 2}]})", FieldRules::strict(),
                 "parts[0].wheel: unknown field"},
        RuleCase{"NullTextStrict", R"({"label": null})", FieldRules::strict(), "label: expected text, got null"},
        RuleCase{"NullTextIgnoringKeysOnly", R"({"label": null})", kIgnoreOnly, "label: expected text, got null"},
        RuleCase{"NullTextLenient", R"({"label": null})", FieldRules::lenient(), nullptr},
        RuleCase{"NullInListStaysWrong", R"({"parts": [null]})", FieldRules::lenient(),
                 "parts[0]: expected object, got null"},
        RuleCase{"RequiredMissing", R"({"parts": [{"size": 1}, {"name": "b"}]})", FieldRules::strict(),
                 "parts[1].size: required field is missing"},
        RuleCase{"RequiredNullLenient", R"({"parts": [{"size": null}]})", FieldRules::lenient(),
                 "parts[0].size: required field is missing"},
        RuleCase{"CheckNamesThePath", R"({"parts": [{"size": 1}, {"size": -2}]})", FieldRules::strict(),
                 "parts[1].size: cannot be negative"},
        RuleCase{"SharedRecordOfWrongKind", R"({"spare": "bolt"})", FieldRules::strict(),
                 "spare: expected an object or null, got text"},
        RuleCase{"SharedRecordChecked", R"({"spare": {"size": -1}})", FieldRules::lenient(),
                 "spare.size: cannot be negative"},
        RuleCase{"IntegersApart", R"({"count": 1.5})", kKitLike, "count: expected integer, got fraction"},
        RuleCase{"IntegersTogether", R"({"count": 1.5})", FieldRules::strict(), "count: expected integer, got number"},
        RuleCase{"ListKindApart", R"({"parts": [5]})", kKitLike, "parts[0]: expected object, got integer"},
        RuleCase{"UnsignedBeyondSigned", R"({"count": 18446744073709551615})", FieldRules::strict(),
                 "count: integer out of range"},
        RuleCase{"EnumNumberRefusesNames", R"({"shade": "Dark"})", FieldRules::strict(),
                 "shade: expected integer, got text"},
        RuleCase{"OpenEnumRefusesUnknownNames", R"({"openShade": "Grey"})", FieldRules::strict(),
                 "openShade: no such member: \"Grey\""},
        RuleCase{"Base64OfWrongKind", R"({"bytes": [1, 2]})", FieldRules::strict(),
                 "bytes: expected Base64 text, got array"},
        RuleCase{"Base64Malformed", R"({"bytes": "AAA"})", FieldRules::strict(), "bytes: not valid Base64"},
        RuleCase{"NotAnObject", R"([])", FieldRules::lenient(), "expected object, got array"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JsonFields, MissingAndLenientNullKeysKeepTheDefaults) {
    Kit kit;
    std::string error;
    // For label, null means "keep the default"; for spare and extra it is a real value, meaning
    // empty. The unknown key x is passed over.
    ASSERT_TRUE(JsonFields::read(Json::parse(R"({"label": null, "spare": null, "extra": null, "x": 1})"), kit, error,
                                 FieldRules::lenient()))
        << error;
    EXPECT_EQ(kit.count, 7);
    EXPECT_EQ(kit.label, "start");
    EXPECT_EQ(kit.spare, nullptr);
    EXPECT_FALSE(kit.extra);
}

TEST(JsonFields, CodecsKeepTheirOwnForms) {
    Kit kit;
    std::string error;
    ASSERT_TRUE(JsonFields::read(Json::parse(R"({"shade": 9, "openShade": 9, "bytes": "AP8Q", "speed": 1.1,
        "spare": {"size": 2}, "extra": {"size": 3, "name": "x"}})"),
                                 kit, error))
        << error;
    EXPECT_EQ(static_cast<int32_t>(kit.shade), 9) << "a number no member has is kept";
    EXPECT_EQ(static_cast<int32_t>(kit.openShade), 9);
    // The four characters carry 24 bits, 000000 001111 111100 010000, which regroup into the bytes
    // 00, FF and 10.
    EXPECT_EQ(kit.bytes, (std::vector<uint8_t>{0x00, 0xFF, 0x10}));
    ASSERT_NE(kit.spare, nullptr);
    EXPECT_EQ(kit.spare->size, 2);
    ASSERT_TRUE(kit.extra);
    EXPECT_EQ(kit.extra->name, "x");

    // A read replaces the whole record.
    ASSERT_TRUE(JsonFields::read(Json::parse(R"({"openShade": "dark"})"), kit, error)) << error;
    EXPECT_EQ(kit.openShade, Shade::Dark);
    // The first read had filled spare and the second text does not mention it, so null here proves
    // the reset.
    EXPECT_EQ(kit.spare, nullptr);
    // The second read also put speed back to 0, so it is set again before writing.
    kit.speed = 1.1f;

    EXPECT_EQ(JsonFields::write(kit).dump(),
              R"({"count":7,"label":"start","parts":[],"spare":null,"extra":null,"speed":1.1,"shade":0,)"
              R"("openShade":1,"bytes":""})");
    // JSON has no NaN, so the codec writes null in its place.
    kit.speed = std::numeric_limits<float>::quiet_NaN();
    kit.spare = std::make_shared<Part>();
    kit.bytes = {0x00, 0xFF, 0x10};
    const auto written = JsonFields::write(kit);
    EXPECT_TRUE(written["speed"].is_null());
    EXPECT_EQ(written["spare"].dump(), R"({"name":"part","size":1.0})");
    EXPECT_EQ(written["bytes"], "AP8Q");
}

TEST(JsonFields, ShortestFloatsReadBackTheSame) {
    // The values mix signs, whole numbers, a very small one and one close to the largest float.
    for (float f : {1.1f, 0.3f, 212.5f, 100.0f, -7.25f, 1e-7f, 3.4e38f}) {
        const auto j = engine::ShortestFloat::write(f);
        // 1.1f widened to double is about 1.10000002; the codec writes the double 1.1 instead,
        // which rounds back to the same float.
        EXPECT_EQ(static_cast<float>(j.get<double>()), f) << j.dump();
    }
    EXPECT_EQ(engine::ShortestFloat::write(1.1f).dump(), "1.1");
    EXPECT_TRUE(engine::ShortestFloat::write(std::numeric_limits<float>::infinity()).is_null());
}

}  // namespace
