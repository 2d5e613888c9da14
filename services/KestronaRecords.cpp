#include "services/KestronaRecords.h"

#include <limits>
#include <type_traits>

#include "platform/Base64.h"
#include "platform/Log.h"

namespace KestronaTools {
namespace {
using Json = nlohmann::json;

template <class T>
struct IsList : std::false_type {};
template <class T>
struct IsList<std::vector<T>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
concept Record = requires { T::kTypeName; };

template <class T>
std::string typeName() {
    if constexpr (IsList<T>::value) return std::string("list of ") + T::value_type::kTypeName;
    else return T::kTypeName;
}

const char* kindOf(const Json& v) {
    switch (v.type()) {
        case Json::value_t::object: return "object";
        case Json::value_t::array: return "array";
        case Json::value_t::string: return "text";
        case Json::value_t::boolean: return "bool";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return "integer";
        case Json::value_t::number_float: return "fraction";
        default: return "null";
    }
}

bool fail(std::string& error, const std::string& path, const std::string& reason) {
    error = path.empty() ? reason : path + ": " + reason;
    return false;
}
bool wrongKind(std::string& error, const std::string& path, const char* expected, const Json& v) {
    return fail(error, path, std::string("expected ") + expected + ", got " + kindOf(v));
}

template <class I>
bool readInteger(const Json& v, I& out, const std::string& path, std::string& error) {
    if (!v.is_number_integer()) return wrongKind(error, path, "integer", v);
    if (v.is_number_unsigned()) {
        auto u = v.get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<I>::max())) return fail(error, path, "integer out of range");
        out = static_cast<I>(u);
        return true;
    }
    auto s = v.get<int64_t>();
    if (s < static_cast<int64_t>(std::numeric_limits<I>::min()) || s > static_cast<int64_t>(std::numeric_limits<I>::max()))
        return fail(error, path, "integer out of range");
    out = static_cast<I>(s);
    return true;
}

template <class T>
bool readValue(const Json& v, T& out, const std::string& path, std::string& error);

template <class R>
struct FieldVisitor {
    const Json& object;
    const std::string& path;
    std::string& error;
    bool ok = true;

    template <class F>
    void operator()(const char* key, F& field) {
        if (!ok) return;
        auto it = object.find(key);
        if (it == object.end() || it->is_null()) return;
        ok = readValue(*it, field, path.empty() ? std::string(key) : path + "." + key, error);
    }
};

template <class T>
bool readValue(const Json& v, T& out, const std::string& path, std::string& error) {
    if constexpr (std::is_same_v<T, std::string>) {
        if (!v.is_string()) return wrongKind(error, path, "text", v);
        out = v.get<std::string>();
    } else if constexpr (std::is_same_v<T, std::vector<uint8_t>>) {
        if (!v.is_string()) return wrongKind(error, path, "Base64 text", v);
        auto bytes = engine::Base64::decode(v.get_ref<const std::string&>());
        if (!bytes) return fail(error, path, "not valid Base64");
        out = std::move(*bytes);
    } else if constexpr (std::is_integral_v<T>) {
        return readInteger(v, out, path, error);
    } else if constexpr (std::is_enum_v<T>) {
        // Kit enums are plain 32-bit numbers; a value outside the members is kept as it came.
        std::underlying_type_t<T> n{};
        if (!readInteger(v, n, path, error)) return false;
        out = static_cast<T>(n);
    } else if constexpr (IsOptional<T>::value) {
        typename T::value_type inner{};
        if (!readValue(v, inner, path, error)) return false;
        out = std::move(inner);
    } else if constexpr (IsList<T>::value) {
        if (!v.is_array()) return wrongKind(error, path, "array", v);
        T items;
        items.reserve(v.size());
        for (size_t i = 0; i < v.size(); ++i) {
            typename T::value_type item{};
            if (!readValue(v[i], item, path + "[" + std::to_string(i) + "]", error)) return false;
            items.push_back(std::move(item));
        }
        out = std::move(items);
    } else if constexpr (Record<T>) {
        if (!v.is_object()) return wrongKind(error, path, "object", v);
        T record{};
        FieldVisitor<T> visitor{v, path, error};
        T::fields(record, visitor);
        if (!visitor.ok) return false;
        out = std::move(record);
    } else {
        static_assert(!sizeof(T), "no kit JSON reading for this type");
    }
    return true;
}
}  // namespace

template <class T>
bool TryFromJsonValue(const nlohmann::json& value, T& out, std::string& error) {
    T fresh{};
    if (!readValue(value, fresh, std::string(), error)) return false;
    out = std::move(fresh);
    return true;
}

template <class T>
bool TryFromJson(const std::string& text, T& out, std::string& error) {
    Json parsed = Json::parse(text, nullptr, false);
    if (parsed.is_discarded()) return fail(error, std::string(), "not JSON");
    return TryFromJsonValue(parsed, out, error);
}

template <class T>
bool FromJson(const std::string& text, T& out) {
    std::string error;
    if (TryFromJson(text, out, error)) return true;
    engine::Debug::LogWarning("KestronaTools: " + typeName<T>() + " not read: " + error);
    return false;
}

#define KESTRONA_READABLE(T)                                                          \
    template bool TryFromJsonValue<T>(const nlohmann::json&, T&, std::string&);     \
    template bool TryFromJson<T>(const std::string&, T&, std::string&);             \
    template bool FromJson<T>(const std::string&, T&)

KESTRONA_READABLE(Purchase);
KESTRONA_READABLE(SkuInfo);
KESTRONA_READABLE(QueryInventoryResult);
KESTRONA_READABLE(PlayerLevel);
KESTRONA_READABLE(PlayerInfo);
KESTRONA_READABLE(QuestMilestone);
KESTRONA_READABLE(Quest);
KESTRONA_READABLE(GiftRequest);
KESTRONA_READABLE(std::vector<GiftRequest>);
KESTRONA_READABLE(SnapshotMetadata);
KESTRONA_READABLE(Snapshot);
#undef KESTRONA_READABLE

}  // namespace KestronaTools
