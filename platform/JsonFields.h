#pragma once
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/Base64.h"
#include "platform/Culture.h"
#include "platform/EnumNames.h"
#include "platform/Math.h"

// A record lists its fields once, in the order they are written:
//
//     template <class Self, class V> static void fields(Self& s, V& v) { v("sku", s.sku); ... }
//
// and every reader and writer walks that list: the scene reader (platform/Scene.h) with its own
// value kinds and references, and JsonFields below for stored texts, server answers and kit
// messages. The keys are the names given. A field may be required
// (`v("size", engine::required(s.size))`) or handed to a codec that reads or writes it its own
// way (`v("Speed", engine::as<engine::ShortestFloat>(s.Speed))`). A record may tidy or refuse
// what was read in `void fieldsRead(engine::FieldCheck&)`, called once its fields are in.
namespace engine {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

enum class UnknownKeys { Reject, Ignore };

// How strictly a JSON text is held to a record's fields.
struct FieldRules {
    UnknownKeys unknownKeys = UnknownKeys::Reject;
    // A key given as null keeps the field's default, as if it were missing.
    bool nullIsMissing = false;
    // Error texts tell integers ("integer") from other numbers ("fraction") rather than
    // calling both "number".
    bool integersApart = false;

    // Scene data and our own stored texts: every key must be a field, every value of its kind.
    static constexpr FieldRules strict() { return {}; }
    // Answers of servers, which add keys and send null for nothing.
    static constexpr FieldRules lenient() { return {UnknownKeys::Ignore, true}; }
};

template <class T>
struct Required {
    T& value;
};
// A field whose key must be given.
template <class T>
Required<T> required(T& value) {
    return {value};
}

// A field read or written by `Codec`, which offers either or both of
//     static bool read(const Json& v, T& out, std::string& why, const FieldRules& rules);
//     static OrderedJson write(const T& value);
// and leaves the other half to the field's kind.
template <class Codec, class T>
struct As {
    T& value;
};
template <class Codec, class T>
As<Codec, T> as(T& value) {
    return {value};
}

// What a record's `fieldsRead` says of the values just read.
class FieldCheck {
public:
    // Refuses the record; `field` names the key at fault, empty for the record as a whole.
    void fail(std::string field, std::string message) {
        if (failed_) return;
        failed_ = true;
        field_ = std::move(field);
        message_ = std::move(message);
    }
    bool failed() const { return failed_; }
    const std::string& field() const { return field_; }
    const std::string& message() const { return message_; }

private:
    bool failed_ = false;
    std::string field_;
    std::string message_;
};

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};
template <class T>
struct IsFieldWrapper : std::false_type {};
template <class T>
struct IsFieldWrapper<Required<T>> : std::true_type {};
template <class C, class T>
struct IsFieldWrapper<As<C, T>> : std::true_type {};

namespace fields_detail {
struct Probe {
    template <class F>
    void operator()(const char*, F&&) {}
};
}  // namespace fields_detail

template <class T>
concept Record = requires(T& t, fields_detail::Probe& p) { T::fields(t, p); };
template <class T>
concept ChecksFields = requires(T& t, FieldCheck& c) { t.fieldsRead(c); };
template <class C, class T>
concept CodecReads = requires(const Json& j, T& t, std::string& why, const FieldRules& r) {
    { C::read(j, t, why, r) } -> std::convertible_to<bool>;
};
template <class C, class T>
concept CodecWrites = requires(const T& t) {
    { C::write(t) } -> std::convertible_to<OrderedJson>;
};

// Records to and from JSON. Enumerations read from their number or member name and are written
// as their number; colours read from {"r","g","b","a"} (a defaults to 1) or "#RRGGBB[AA]";
// dates are ISO 8601 text; an optional value or a shared record is null when absent. A key left
// out keeps the field's default. An error names the field's path ("coinPacks[1].price: expected
// text, got number") and leaves the output as it was.
class JsonFields {
public:
    template <class T>
    static bool read(const Json& j, T& out, std::string& error, const FieldRules& rules = FieldRules::strict()) {
        return readValue(j, out, std::string(), rules, error);
    }
    // Keys in the order the record lists its fields.
    template <class T>
    static OrderedJson write(const T& value);

    // One value found at `path`, for readers that walk a record their own way.
    template <class T>
    static bool readValue(const Json& v, T& out, const std::string& path, const FieldRules& rules, std::string& error);

    // The kind of a value as error texts name it: "object", "text", "number", ...
    static std::string kindOf(const Json& v, const FieldRules& rules = FieldRules::strict()) {
        switch (v.type()) {
            case Json::value_t::null: return "null";
            case Json::value_t::object: return "object";
            case Json::value_t::array: return "array";
            case Json::value_t::string: return "text";
            case Json::value_t::boolean: return "bool";
            case Json::value_t::number_integer:
            case Json::value_t::number_unsigned: return rules.integersApart ? "integer" : "number";
            case Json::value_t::number_float: return rules.integersApart ? "fraction" : "number";
            default: return "nothing";
        }
    }
    // "expected <what>, got <kind>"
    static std::string expected(const std::string& what, const Json& v, const FieldRules& rules) {
        return "expected " + what + ", got " + kindOf(v, rules);
    }
    // An integer within T's range, or why not.
    template <class T>
    static bool readInteger(const Json& v, T& out, std::string& why, const FieldRules& rules);

private:
    struct Reading;
    struct Writing;

    static bool fail(std::string& error, const std::string& path, const std::string& why) {
        error = path.empty() ? why : path + ": " + why;
        return false;
    }
    static std::string member(const std::string& path, std::string_view key) {
        return path.empty() ? std::string(key) : path + "." + std::string(key);
    }
};

// Walks a record's fields over one JSON object.
struct JsonFields::Reading {
    const Json& object;
    const std::string& path;
    const FieldRules& rules;
    std::string& error;
    std::vector<std::string_view> names;
    bool ok = true;

    const Json* given(const char* name, bool isRequired) {
        names.emplace_back(name);
        if (!ok) return nullptr;
        auto it = object.find(name);
        const Json* v = it == object.end() || (rules.nullIsMissing && it->is_null()) ? nullptr : &*it;
        if (!v && isRequired) ok = fail(error, member(path, name), "required field is missing");
        return v;
    }

    template <class F>
    void operator()(const char* name, F& field) {
        if (const Json* v = given(name, false)) ok = readValue(*v, field, member(path, name), rules, error);
    }
    template <class F>
    void operator()(const char* name, Required<F> f) {
        if (const Json* v = given(name, true)) ok = readValue(*v, f.value, member(path, name), rules, error);
    }
    template <class C, class F>
    void operator()(const char* name, As<C, F> f) {
        const Json* v = given(name, false);
        if (!v) return;
        if constexpr (CodecReads<C, F>) {
            F value{};
            std::string why;
            if (!C::read(*v, value, why, rules)) {
                ok = fail(error, member(path, name), why);
                return;
            }
            f.value = std::move(value);
        } else {
            ok = readValue(*v, f.value, member(path, name), rules, error);
        }
    }
};

struct JsonFields::Writing {
    OrderedJson& object;

    template <class F>
        requires(!IsFieldWrapper<F>::value)
    void operator()(const char* name, const F& field) {
        object[name] = write(field);
    }
    template <class F>
    void operator()(const char* name, Required<F> f) {
        object[name] = write(f.value);
    }
    template <class C, class F>
    void operator()(const char* name, As<C, F> f) {
        if constexpr (CodecWrites<C, std::remove_const_t<F>>)
            object[name] = C::write(f.value);
        else
            object[name] = write(f.value);
    }
};

template <class T>
bool JsonFields::readInteger(const Json& v, T& out, std::string& why, const FieldRules& rules) {
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
    if (!v.is_number_integer()) {
        why = expected("integer", v, rules);
        return false;
    }
    bool fits;
    if (v.is_number_unsigned()) {
        fits = v.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<T>::max());
    } else {
        const int64_t n = v.get<int64_t>();
        if constexpr (std::is_signed_v<T>)
            fits = n >= static_cast<int64_t>(std::numeric_limits<T>::min()) &&
                   n <= static_cast<int64_t>(std::numeric_limits<T>::max());
        else
            fits = n >= 0 && static_cast<uint64_t>(n) <= static_cast<uint64_t>(std::numeric_limits<T>::max());
    }
    if (!fits) {
        why = "integer out of range";
        return false;
    }
    out = v.is_number_unsigned() ? static_cast<T>(v.get<uint64_t>()) : static_cast<T>(v.get<int64_t>());
    return true;
}

template <class T>
bool JsonFields::readValue(const Json& v, T& out, const std::string& path, const FieldRules& rules,
                           std::string& error) {
    auto wrongKind = [&](const char* what) { return fail(error, path, expected(what, v, rules)); };
    if constexpr (std::is_same_v<T, bool>) {
        if (!v.is_boolean()) return wrongKind("bool");
        out = v.get<bool>();
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!v.is_string()) return wrongKind("text");
        out = v.get<std::string>();
    } else if constexpr (std::is_integral_v<T>) {
        std::string why;
        T n{};
        if (!readInteger(v, n, why, rules)) return fail(error, path, why);
        out = n;
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!v.is_number()) return wrongKind("number");
        const double d = v.get<double>();
        // A double beyond the float range would not convert safely.
        if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<T>::max()))
            return fail(error, path, "number out of range");
        out = static_cast<T>(d);
    } else if constexpr (std::is_enum_v<T>) {
        std::optional<T> e;
        if (v.is_number_integer()) {
            std::string why;
            int32_t n = 0;
            if (!readInteger(v, n, why, rules)) return fail(error, path, why);
            e = enumFromInt<T>(n);
        } else if (v.is_string()) {
            e = parseEnum<T>(v.get<std::string>());
        } else {
            return wrongKind("member name or number");
        }
        if (!e) return fail(error, path, "no such member: " + v.dump());
        out = *e;
    } else if constexpr (std::is_same_v<T, Color>) {
        if (v.is_string()) {
            Color c;
            if (!Color::TryParseHtml(v.get<std::string>().c_str(), c))
                return fail(error, path, "not a colour: " + v.dump());
            out = c;
            return true;
        }
        if (!v.is_object()) return wrongKind("colour");
        Color c{0, 0, 0, 1};
        for (auto it = v.begin(); it != v.end(); ++it) {
            const std::string& k = it.key();
            float* channel = k == "r" ? &c.r : k == "g" ? &c.g : k == "b" ? &c.b : k == "a" ? &c.a : nullptr;
            if (!channel) return fail(error, member(path, k), "unknown field");
            if (!readValue(it.value(), *channel, member(path, k), rules, error)) return false;
        }
        for (const char* k : {"r", "g", "b"})
            if (!v.contains(k)) return fail(error, member(path, k), "missing");
        out = c;
    } else if constexpr (std::is_same_v<T, DateTime>) {
        if (!v.is_string()) return wrongKind("date text");
        auto d = Culture::parseIso8601(v.get<std::string>());
        if (!d) return fail(error, path, "not an ISO 8601 date: " + v.dump());
        out = *d;
    } else if constexpr (IsOptional<T>::value) {
        if (v.is_null()) {
            out.reset();
            return true;
        }
        typename T::value_type inner{};
        if (!readValue(v, inner, path, rules, error)) return false;
        out = std::move(inner);
    } else if constexpr (IsSharedPtr<T>::value) {
        using Element = typename T::element_type;
        static_assert(Record<Element>, "only records are shared");
        if (v.is_null()) {
            out.reset();
            return true;
        }
        if (!v.is_object()) return wrongKind("an object or null");
        auto made = std::make_shared<Element>();
        if (!readValue(v, *made, path, rules, error)) return false;
        out = std::move(made);
    } else if constexpr (IsVector<T>::value) {
        if (!v.is_array()) return wrongKind("array");
        T items;
        items.reserve(v.size());
        for (size_t i = 0; i < v.size(); ++i) {
            typename T::value_type item{};
            if (!readValue(v[i], item, path + "[" + std::to_string(i) + "]", rules, error)) return false;
            items.push_back(std::move(item));
        }
        out = std::move(items);
    } else if constexpr (Record<T>) {
        if (!v.is_object()) return wrongKind("object");
        T record{};
        Reading reader{v, path, rules, error, {}};
        T::fields(record, reader);
        if (!reader.ok) return false;
        if constexpr (ChecksFields<T>) {
            FieldCheck check;
            record.fieldsRead(check);
            if (check.failed())
                return fail(error, check.field().empty() ? path : member(path, check.field()), check.message());
        }
        if (rules.unknownKeys == UnknownKeys::Reject) {
            for (auto it = v.begin(); it != v.end(); ++it) {
                bool known = false;
                for (std::string_view n : reader.names) known = known || n == it.key();
                if (!known) return fail(error, member(path, it.key()), "unknown field");
            }
        }
        out = std::move(record);
    } else {
        static_assert(!sizeof(T), "no JSON reading for this field type");
    }
    return true;
}

template <class T>
OrderedJson JsonFields::write(const T& value) {
    if constexpr (std::is_enum_v<T>) {
        return static_cast<int32_t>(value);
    } else if constexpr (std::is_same_v<T, Color>) {
        return {{"r", value.r}, {"g", value.g}, {"b", value.b}, {"a", value.a}};
    } else if constexpr (std::is_same_v<T, DateTime>) {
        return Culture::iso8601Utc(value.toSeconds());
    } else if constexpr (IsOptional<T>::value || IsSharedPtr<T>::value) {
        return value ? write(*value) : OrderedJson(nullptr);
    } else if constexpr (IsVector<T>::value) {
        OrderedJson array = OrderedJson::array();
        for (const auto& item : value) array.push_back(write(item));
        return array;
    } else if constexpr (Record<T>) {
        OrderedJson object = OrderedJson::object();
        Writing writer{object};
        T::fields(value, writer);
        return object;
    } else {
        return value;
    }
}

// Codecs for fields that keep a form of their own.

// Written as the shortest text that reads back as the same float ("1.1", not
// 1.100000023841858); a value that is not finite is written as null.
struct ShortestFloat {
    static OrderedJson write(float value) {
        if (!std::isfinite(value)) return nullptr;
        auto shortest = Culture::parseNumber(Culture::number(value));
        return shortest ? OrderedJson(*shortest) : OrderedJson(static_cast<double>(value));
    }
};

// An enumeration read from its plain number only, kept as it came even when no member has it.
struct EnumNumber {
    template <class E>
        requires std::is_enum_v<E>
    static bool read(const Json& v, E& out, std::string& why, const FieldRules& rules) {
        std::underlying_type_t<E> n{};
        if (!JsonFields::readInteger(v, n, why, rules)) return false;
        out = static_cast<E>(n);
        return true;
    }
};

// An enumeration read from a member name, or from any number, kept as it came: for kinds that a
// newer sender may add to.
struct OpenEnum {
    template <class E>
        requires std::is_enum_v<E>
    static bool read(const Json& v, E& out, std::string& why, const FieldRules& rules) {
        if (v.is_string()) {
            auto e = parseEnum<E>(v.get<std::string>());
            if (!e) {
                why = "no such member: " + v.dump();
                return false;
            }
            out = *e;
            return true;
        }
        return EnumNumber::read(v, out, why, rules);
    }
};

// Bytes as Base64 text.
struct Base64Bytes {
    static bool read(const Json& v, std::vector<uint8_t>& out, std::string& why, const FieldRules& rules) {
        if (!v.is_string()) {
            why = JsonFields::expected("Base64 text", v, rules);
            return false;
        }
        auto bytes = Base64::decode(v.get_ref<const std::string&>());
        if (!bytes) {
            why = "not valid Base64";
            return false;
        }
        out = std::move(*bytes);
        return true;
    }
    static OrderedJson write(const std::vector<uint8_t>& bytes) { return Base64::encode(bytes); }
};

}  // namespace engine
