/*
 * Converts between JSON and C++ values, choosing the code for each type at compile time. read()
 * enters readValue, which calls itself for array items and, through a record's fields(), for its
 * members; write() mirrors this with writeValue. The same fields() serves both directions because
 * it only calls the visitor it is given: FieldReader or FieldWriter. The error string is passed
 * down by reference, so the innermost failure writes the message and the outer levels just return
 * false.
 */
#pragma once
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/EnumNames.h"
#include "core/Extensions.h"
#include "platform/Culture.h"
#include "platform/Math.h"

// Reading and writing of the small records. A record lists its fields once:
//
//     template <class Self, class V> static void fields(Self& s, V& v) { v("sku", s.sku); ... }
//
// and the JSON keys are those names. Reading is strict by default, because scene files are
// validated: an unknown key or a value of the wrong kind is an error naming the field's path
// ("coinPacks[1].price: expected text, got number"). A key left out keeps the field's default.
// Enumerations read from their number or member name and are written as their number; colours
// read from {"r","g","b","a"} (a defaults to 1) or "#RRGGBB[AA]"; dates are ISO 8601 text.
enum class UnknownKeys { Reject, Ignore };

namespace json_fields_detail {
// A visitor that does nothing; it exists so that the Record concept has something to pass to
// fields().
struct Probe {
    template <class F>
    void operator()(const char*, F&) {}
};

// A type counts as a record when its static fields() can be called with it and a visitor, so no
// base class or registration is needed.
template <class T>
concept Record = requires(T& t, Probe& p) { T::fields(t, p); };

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

inline std::string kindOf(const nlohmann::json& v) {
    switch (v.type()) {
        case nlohmann::json::value_t::null: return "null";
        case nlohmann::json::value_t::object: return "object";
        case nlohmann::json::value_t::array: return "array";
        case nlohmann::json::value_t::string: return "text";
        case nlohmann::json::value_t::boolean: return "bool";
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
        case nlohmann::json::value_t::number_float: return "number";
        default: return "nothing";
    }
}

// Returns false so that a caller can report and leave in one return statement. At the root the
// path is empty and the reason stands alone.
inline bool fail(std::string& error, const std::string& path, const std::string& reason) {
    error = path.empty() ? reason : path + ": " + reason;
    return false;
}
inline bool wrongKind(std::string& error, const std::string& path, const char* expected, const nlohmann::json& v) {
    return fail(error, path, std::string("expected ") + expected + ", got " + kindOf(v));
}
// Joins "coinPacks[1]" and "price" into "coinPacks[1].price"; at the root the key stands without a
// leading dot.
inline std::string member(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
}

// Declared ahead because FieldReader calls it and its own record branch creates a FieldReader.
template <class T>
bool readValue(const nlohmann::json& v, T& out, const std::string& path, UnknownKeys mode, std::string& error);

// Holds references to the JSON object, path and error of the call that made it, so it must not
// outlive that call.
struct FieldReader {
    const nlohmann::json& object;
    const std::string& path;
    UnknownKeys mode;
    std::string& error;
    std::vector<std::string_view> names;
    bool ok = true;

    template <class F>
    void operator()(const char* name, F& field) {
        // The name is noted even when the key is absent, since the unknown-key check compares
        // against this list. The views do not own their text, so names must outlive the reader;
        // string literals do.
        names.emplace_back(name);
        // After the first failure the remaining fields are skipped, which keeps the first error
        // message from being overwritten.
        if (!ok) return;
        auto it = object.find(name);
        if (it != object.end()) ok = readValue(*it, field, member(path, name), mode, error);
    }
};

struct FieldWriter {
    nlohmann::ordered_json& object;
    template <class F>
    void operator()(const char* name, const F& field);
};

template <class T>
bool readInteger(const nlohmann::json& v, T& out, const std::string& path, std::string& error) {
    // A number written as 3.0 is held as floating point and is refused here.
    if (!v.is_number_integer()) return wrongKind(error, path, "integer", v);
    // Unsigned values are compared as unsigned, so one above the int64_t range cannot wrap to a
    // negative number and pass. For an int32_t field 3000000000 exceeds 2147483647 and is out of
    // range.
    bool fits = v.is_number_unsigned()
                    ? v.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<T>::max())
                    : v.get<int64_t>() >= static_cast<int64_t>(std::numeric_limits<T>::min()) &&
                          v.get<int64_t>() <= static_cast<int64_t>(std::numeric_limits<T>::max());
    if (!fits) return fail(error, path, "integer out of range");
    out = v.is_number_unsigned() ? static_cast<T>(v.get<uint64_t>()) : static_cast<T>(v.get<int64_t>());
    return true;
}

template <class T>
bool readValue(const nlohmann::json& v, T& out, const std::string& path, UnknownKeys mode, std::string& error) {
    // bool has to be tested before the integral branch, because is_integral_v is true for bool as
    // well.
    if constexpr (std::is_same_v<T, bool>) {
        if (!v.is_boolean()) return wrongKind(error, path, "bool", v);
        out = v.get<bool>();
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!v.is_string()) return wrongKind(error, path, "text", v);
        out = v.get<std::string>();
    } else if constexpr (std::is_integral_v<T>) {
        return readInteger(v, out, path, error);
    } else if constexpr (std::is_floating_point_v<T>) {
        // Whole numbers are accepted too, so 1 reads as 1.0.
        if (!v.is_number()) return wrongKind(error, path, "number", v);
        double d = v.get<double>();
        // A double beyond the float range would not convert safely.
        if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<T>::max()))
            return fail(error, path, "number out of range");
        out = static_cast<T>(d);
    } else if constexpr (std::is_enum_v<T>) {
        std::optional<T> e;
        if (v.is_number_integer()) {
            int32_t n = 0;
            // If the number does not fit, e stays empty and the "no such member" message below
            // replaces the range error.
            if (readInteger(v, n, path, error)) e = enumFromInt<T>(n);
        } else if (v.is_string()) {
            e = parseEnum<T>(v.get<std::string>());
        } else {
            return wrongKind(error, path, "member name or number", v);
        }
        if (!e) return fail(error, path, "no such member: " + v.dump());
        out = *e;
    } else if constexpr (std::is_same_v<T, engine::Color>) {
        if (v.is_string()) {
            engine::Color c;
            if (!engine::Color::TryParseHtml(v.get<std::string>().c_str(), c))
                return fail(error, path, "not a colour: " + v.dump());
            out = c;
            return true;
        }
        if (!v.is_object()) return wrongKind(error, path, "colour", v);
        // Alpha starts at 1, which makes "a" optional; the other three are required by the check
        // after the loop.
        engine::Color c{0, 0, 0, 1};
        for (auto it = v.begin(); it != v.end(); ++it) {
            const std::string& k = it.key();
            float* channel = k == "r" ? &c.r : k == "g" ? &c.g : k == "b" ? &c.b : k == "a" ? &c.a : nullptr;
            // An unknown channel is refused in both modes, even with UnknownKeys::Ignore.
            if (!channel) return fail(error, member(path, k), "unknown field");
            if (!readValue(it.value(), *channel, member(path, k), mode, error)) return false;
        }
        for (const char* k : {"r", "g", "b"})
            if (!v.contains(k)) return fail(error, member(path, k), "missing");
        out = c;
    } else if constexpr (std::is_same_v<T, engine::DateTime>) {
        if (!v.is_string()) return wrongKind(error, path, "date text", v);
        auto d = Extensions::parseIso8601(v.get<std::string>());
        if (!d) return fail(error, path, "not an ISO 8601 date: " + v.dump());
        out = *d;
    } else if constexpr (IsVector<T>::value) {
        if (!v.is_array()) return wrongKind(error, path, "array", v);
        // Items are collected aside and moved over at the end, so a bad item leaves out untouched,
        // and a good read replaces the old contents instead of appending.
        T items;
        items.reserve(v.size());
        for (size_t i = 0; i < v.size(); ++i) {
            typename T::value_type item{};
            if (!readValue(v[i], item, path + "[" + std::to_string(i) + "]", mode, error)) return false;
            items.push_back(std::move(item));
        }
        out = std::move(items);
    } else if constexpr (Record<T>) {
        if (!v.is_object()) return wrongKind(error, path, "object", v);
        // Reading starts from a fresh T, so a key left out gets the type's default and not the
        // value that out held before.
        T record{};
        FieldReader reader{v, path, mode, error, {}};
        T::fields(record, reader);
        if (!reader.ok) return false;
        if (mode == UnknownKeys::Reject) {
            // Runs only after fields() has finished, when the reader's name list is complete.
            for (auto it = v.begin(); it != v.end(); ++it) {
                bool known = false;
                for (std::string_view n : reader.names) known = known || n == it.key();
                if (!known) return fail(error, member(path, it.key()), "unknown field");
            }
        }
        out = std::move(record);
    } else {
        // The condition depends on T, so it fails only when this branch is instantiated for an
        // unsupported type.
        static_assert(!sizeof(T), "no JSON reading for this field type");
    }
    return true;
}

template <class T>
nlohmann::ordered_json writeValue(const T& value) {
    // The number is written, not the name: LevelType::City becomes 2. Renumbering a member would
    // change the meaning of JSON already written.
    if constexpr (std::is_enum_v<T>) {
        return static_cast<int32_t>(value);
    } else if constexpr (std::is_same_v<T, engine::Color>) {
        return {{"r", value.r}, {"g", value.g}, {"b", value.b}, {"a", value.a}};
    } else if constexpr (std::is_same_v<T, engine::DateTime>) {
        return engine::Culture::iso8601Utc(value.toSeconds());
    } else if constexpr (IsVector<T>::value) {
        nlohmann::ordered_json array = nlohmann::ordered_json::array();
        for (const auto& item : value) array.push_back(writeValue(item));
        return array;
    } else if constexpr (Record<T>) {
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        FieldWriter writer{object};
        // The value is const, so Self is deduced as a const type and fields() hands the writer
        // const references.
        T::fields(value, writer);
        return object;
    } else {
        return value;
    }
}

// Defined after writeValue, which it calls; the two call each other for nested records.
template <class F>
void FieldWriter::operator()(const char* name, const F& field) {
    object[name] = writeValue(field);
}
}  // namespace json_fields_detail

struct JsonFields {
    // On failure `out` is left as it was and `error` names the offending field.
    template <class T>
    static bool read(const nlohmann::json& j, T& out, std::string& error, UnknownKeys mode = UnknownKeys::Reject) {
        return json_fields_detail::readValue(j, out, std::string(), mode, error);
    }
    // Keys in the order the record lists its fields.
    template <class T>
    static nlohmann::ordered_json write(const T& value) {
        return json_fields_detail::writeValue(value);
    }
};
