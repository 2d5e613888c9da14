/*
 * Turns property values into JSON text in two forms. Event records take the short one:
 * recordValueText renders a value and RecordWriter joins such texts into one object, which loses
 * the exact type and leaves out values the form cannot carry. Saved user properties take the long
 * one: encodeProperties tags each value with its type, so that decodeProperties can restore the
 * same kind. Both forms rely on appendJsonString for quoting and for repairing bad UTF-8.
 */
#include "services/AnalyticsRecords.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

#include <nlohmann/json.hpp>

namespace Kestrona::Analytics {

const std::vector<std::string>& AnalyticsReservedFields::all() {
    static const std::vector<std::string> keys = {USERID,          TIME,        TYPE,       SESSION_ID, APP_IDENTIFIER,
                                                  OPERATING_SYSTEM, APP_VERSION, OS_VERSION, SCREEN_NAME, UDID,
                                                  BUTTON_NAME,     COUNTRY,     PRICE,      CURRENCY,   SKU};
    return keys;
}

std::string Value::typeName() const {
    struct Namer {
        std::string operator()(std::monostate) const { return "null"; }
        std::string operator()(bool) const { return "bool"; }
        std::string operator()(int32_t) const { return "int32"; }
        std::string operator()(int64_t) const { return "int64"; }
        std::string operator()(float) const { return "float"; }
        std::string operator()(double) const { return "double"; }
        std::string operator()(const std::string&) const { return "string"; }
        std::string operator()(const UnsupportedValue& u) const { return u.typeName; }
    };
    // A new alternative of the variant needs an overload here, in recordValueText and in
    // encodeValue, and a branch in decodeValue to be read back.
    return std::visit(Namer{}, v_);
}

PropertyMap::PropertyMap(std::initializer_list<Entry> entries) {
    for (const auto& e : entries) set(e.first, e.second);
}

// A known key keeps its place and takes the new value: setting a=1, b=2, a=3 leaves a=3, b=2.
void PropertyMap::set(std::string key, Value value) {
    for (auto& e : entries_)
        if (e.first == key) {
            e.second = std::move(value);
            return;
        }
    entries_.emplace_back(std::move(key), std::move(value));
}

// The pointer leads to the map's own entry, so it must not outlive the map; null means the key is
// absent.
const Value* PropertyMap::find(std::string_view key) const {
    for (const auto& e : entries_)
        if (e.first == key) return &e.second;
    return nullptr;
}

// Fifteen significant digits hide binary noise: 0.1 + 0.2 gives 0.3, and 3.0 gives 3. From 1e15
// upward the general format switches to an exponent, as in 1e+15. Infinity and NaN would come out
// as words that are not JSON, so recordValueText rules them out first.
std::string formatNumber(double value) {
    char buf[40];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    if (ec != std::errc{}) return "0";
    return std::string(buf, end);
}

namespace {

// A float first goes through its own 7-digit text, as the record format asks.
double floatThroughText(float value) {
    // Widening 0.1f directly gives 0.10000000149..., which formatNumber would print as
    // 0.100000001490116. Seven digits give the text 0.1, and reading that back gives the double
    // nearest to 0.1.
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 7);
    double back = 0;
    if (ec != std::errc{} || std::from_chars(buf, end, back).ec != std::errc{}) return 0;
    return back;
}

// Length of the well-formed UTF-8 sequence at p (strict: no overlongs, surrogates or values
// past U+10FFFF), or 0 when the bytes there are not one.
size_t utf8SequenceLength(const unsigned char* p, size_t left) {
    unsigned char c = p[0];
    auto cont = [&](size_t i) { return i < left && (p[i] & 0xC0) == 0x80; };
    if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!cont(1) || !cont(2)) return 0;
        // After E0 a second byte below A0 would encode a value under U+0800, which fits in two
        // bytes; after ED one above 9F would land in the surrogates from U+D800.
        if (c == 0xE0 && p[1] < 0xA0) return 0;
        if (c == 0xED && p[1] > 0x9F) return 0;
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3)) return 0;
        // The same limits for four bytes: F0 needs at least 90 to reach U+10000, and F4 followed
        // by 90 would already be U+110000.
        if (c == 0xF0 && p[1] < 0x90) return 0;
        if (c == 0xF4 && p[1] > 0x8F) return 0;
        return 4;
    }
    return 0;
}

}  // namespace

// Appends to out without clearing it, so a caller can build a longer text around the string. Plain
// ASCII is copied in whole runs, other characters one at a time.
void appendJsonString(std::string& out, std::string_view text) {
    static const char* hex = "0123456789abcdef";
    out.push_back('"');
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        unsigned char c = p[i];
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            size_t run = i + 1;
            while (run < n && p[run] >= 0x20 && p[run] < 0x7F && p[run] != '"' && p[run] != '\\') ++run;
            out.append(text.data() + i, run - i);
            i = run;
            continue;
        }
        if (c < 0x80) {
            switch (c) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\b': out += "\\b"; break;
                case '\f': out += "\\f"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                default:
                    out += "\\u00";
                    out.push_back(hex[c >> 4]);
                    out.push_back(hex[c & 0xF]);
            }
            ++i;
            continue;
        }
        size_t len = utf8SequenceLength(p + i, n - i);
        if (len == 0) {
            // Each bad byte becomes one U+FFFD and only that byte is skipped, so a good character
            // after it survives: E2 82 followed by the letter a gives two replacements and then a.
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(text.data() + i, len);
            i += len;
        }
    }
    out.push_back('"');
}

// An empty result means that a record cannot carry the value: null, bool, unsupported types and
// non-finite numbers. Otherwise the text is finished JSON, with strings already quoted, ready for
// RecordWriter::set.
std::optional<std::string> recordValueText(const Value& value) {
    struct Render {
        std::optional<std::string> operator()(std::monostate) const { return std::nullopt; }
        std::optional<std::string> operator()(bool) const { return std::nullopt; }
        std::optional<std::string> operator()(int32_t v) const { return formatNumber(static_cast<double>(v)); }
        // Past 15 digits the number is rounded: 1234567890123456789 becomes 1.23456789012346e+18.
        // An int32 has at most ten digits and stays exact.
        std::optional<std::string> operator()(int64_t v) const { return formatNumber(static_cast<double>(v)); }
        std::optional<std::string> operator()(float v) const {
            if (!std::isfinite(v)) return std::nullopt;
            return formatNumber(floatThroughText(v));
        }
        std::optional<std::string> operator()(double v) const {
            if (!std::isfinite(v)) return std::nullopt;
            return formatNumber(v);
        }
        std::optional<std::string> operator()(const std::string& s) const {
            std::string out;
            out.reserve(s.size() + 2);
            appendJsonString(out, s);
            return out;
        }
        std::optional<std::string> operator()(const UnsupportedValue&) const { return std::nullopt; }
    };
    return std::visit(Render{}, value.storage());
}

// The value text goes into the record as it stands, so it must already be valid JSON without raw
// line breaks; the event log holds one record per line. Only the key is quoted later, in text().
void RecordWriter::set(std::string_view key, std::string valueText) {
    for (auto& f : fields_)
        if (f.first == key) {
            f.second = std::move(valueText);
            return;
        }
    fields_.emplace_back(std::string(key), std::move(valueText));
}

std::string RecordWriter::text() const {
    size_t size = 2;
    // The 4 covers two quotes, a colon and a comma: a=1 and b=2 reserve for 14 characters and need
    // 13. Escapes in a key can exceed this, which costs at most a reallocation.
    for (const auto& f : fields_) size += f.first.size() + f.second.size() + 4;
    std::string out;
    out.reserve(size + 16);
    out.push_back('{');
    bool first = true;
    for (const auto& f : fields_) {
        if (!first) out.push_back(',');
        first = false;
        appendJsonString(out, f.first);
        out.push_back(':');
        out += f.second;
    }
    out.push_back('}');
    return out;
}

namespace {
using Json = nlohmann::ordered_json;

// Keys and texts already in memory may hold stray bytes; the file must stay valid JSON.
std::string mendUtf8(const std::string& s) {
    // Quoting replaces the bad bytes and parsing removes the quotes and escapes again, which
    // leaves plain text. Without this, dump() would throw on invalid UTF-8.
    std::string quoted;
    appendJsonString(quoted, s);
    return Json::parse(quoted).get<std::string>();
}

// The tag "t" keeps apart what JSON would merge: int32 5 and int64 5 share the same number in "v"
// and differ only there.
Json encodeValue(const Value& v) {
    struct Enc {
        Json operator()(std::monostate) const { return {{"t", "null"}}; }
        Json operator()(bool b) const { return {{"t", "bool"}, {"v", b}}; }
        Json operator()(int32_t i) const { return {{"t", "int32"}, {"v", i}}; }
        Json operator()(int64_t i) const { return {{"t", "int64"}, {"v", i}}; }
        // Non-finite numbers have no JSON form; their text keeps them.
        Json operator()(float f) const {
            // Widening to double is exact, so narrowing on load returns the same float; the
            // 7-digit text of the event records is not used here.
            if (std::isfinite(f)) return {{"t", "float"}, {"v", static_cast<double>(f)}};
            return {{"t", "float"}, {"v", std::isnan(f) ? "NaN" : (f > 0 ? "Infinity" : "-Infinity")}};
        }
        Json operator()(double d) const {
            if (std::isfinite(d)) return {{"t", "double"}, {"v", d}};
            return {{"t", "double"}, {"v", std::isnan(d) ? "NaN" : (d > 0 ? "Infinity" : "-Infinity")}};
        }
        Json operator()(const std::string& s) const { return {{"t", "string"}, {"v", mendUtf8(s)}}; }
        Json operator()(const UnsupportedValue& u) const { return {{"t", "other"}, {"v", mendUtf8(u.typeName)}}; }
    };
    return std::visit(Enc{}, v.storage());
}

std::optional<double> nonFinite(const Json& v) {
    if (!v.is_string()) return std::nullopt;
    const auto& s = v.get_ref<const std::string&>();
    if (s == "NaN") return std::nan("");
    if (s == "Infinity") return HUGE_VAL;
    if (s == "-Infinity") return -HUGE_VAL;
    return std::nullopt;
}

// Accepts only the shapes that encodeValue writes, without the key "k". On failure out stays as it
// was and error says why.
bool decodeValue(const Json& j, Value& out, std::string& error) {
    if (!j.is_object() || !j.contains("t") || !j["t"].is_string()) {
        error = "a value has no type";
        return false;
    }
    const std::string t = j["t"].get<std::string>();
    // Null has only its tag, the other types have a tag and a value. An exact count also refuses
    // fields that nobody would read.
    const size_t expectedKeys = t == "null" ? 1 : 2;
    if (j.size() != expectedKeys || (expectedKeys == 2 && !j.contains("v"))) {
        error = "a " + t + " value has the wrong fields";
        return false;
    }
    if (t == "null") {
        out = Value();
        return true;
    }
    const Json& v = j["v"];
    if (t == "bool" && v.is_boolean()) {
        out = Value(v.get<bool>());
    } else if (t == "int32" && v.is_number_integer() && v.get<int64_t>() >= INT32_MIN && v.get<int64_t>() <= INT32_MAX &&
               !(v.is_number_unsigned() && v.get<uint64_t>() > INT32_MAX)) {
        // The separate unsigned test is needed because 18446744073709551615 reads as -1 through
        // get<int64_t>() and would pass the range check. The int64 branch guards against the same
        // wrap.
        out = Value(static_cast<int32_t>(v.get<int64_t>()));
    } else if (t == "int64" && v.is_number_integer() && !(v.is_number_unsigned() && v.get<uint64_t>() > INT64_MAX)) {
        out = Value(v.get<int64_t>());
    } else if (t == "float" && (v.is_number() || nonFinite(v))) {
        double d = v.is_number() ? v.get<double>() : *nonFinite(v);
        // A number such as 1e39 has no float form and is refused. Infinity and NaN arrive as text
        // and pass by this limit.
        if (std::isfinite(d) && std::fabs(d) > 3.5e38) {
            error = "a float value is out of range";
            return false;
        }
        out = Value(static_cast<float>(d));
    } else if (t == "double" && (v.is_number() || nonFinite(v))) {
        out = Value(v.is_number() ? v.get<double>() : *nonFinite(v));
    } else if (t == "string" && v.is_string()) {
        out = Value(v.get<std::string>());
    } else if (t == "other" && v.is_string()) {
        out = Value::unsupported(v.get<std::string>());
    } else {
        // Unknown tags end here, and so do known ones whose value does not fit, such as an int32
        // holding 3000000000 or 5.0.
        error = "a value of type '" + t + "' does not hold one";
        return false;
    }
    return true;
}
}  // namespace

// Properties form an array, so their order survives; level = 5 as an int32 becomes
// {"t":"int32","v":5,"k":"level"}. Mending can make two keys equal when they differ only in bad
// bytes, and decodeProperties then keeps the later value.
std::string encodeProperties(const PropertyMap& map) {
    Json props = Json::array();
    for (const auto& [key, value] : map) {
        Json entry = encodeValue(value);
        entry["k"] = mendUtf8(key);
        props.push_back(std::move(entry));
    }
    Json doc = {{"format", "ks_an_us"}, {"version", 1}, {"properties", std::move(props)}};
    return doc.dump() + "\n";
}

bool decodeProperties(std::string_view text, PropertyMap& out, std::string& error) {
    // With exceptions turned off, bad text comes back as a discarded value, which is tested next.
    Json doc = Json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded()) {
        error = "not valid JSON";
        return false;
    }
    if (!doc.is_object() || doc.size() != 3 || doc.value("format", "") != "ks_an_us" || !doc.contains("version") ||
        doc["version"] != 1 || !doc.contains("properties") || !doc["properties"].is_array()) {
        error = "not a user-properties document";
        return false;
    }
    PropertyMap result;
    size_t index = 0;
    for (const auto& entry : doc["properties"]) {
        if (!entry.is_object() || !entry.contains("k") || !entry["k"].is_string()) {
            error = "property " + std::to_string(index) + " has no key";
            return false;
        }
        // The key is taken off a copy because decodeValue counts fields and would refuse an entry
        // that still had "k".
        Json typed = entry;
        typed.erase("k");
        Value v;
        if (!decodeValue(typed, v, error)) {
            error = "property '" + entry["k"].get<std::string>() + "': " + error;
            return false;
        }
        // A repeated key is no error: the later value replaces the earlier one in its place.
        result.set(entry["k"].get<std::string>(), std::move(v));
        ++index;
    }
    // The caller's map is replaced only after every entry has decoded, so a bad entry cannot leave
    // it half filled.
    out = std::move(result);
    return true;
}

}  // namespace Kestrona::Analytics
