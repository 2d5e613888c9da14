/*
 * Turns JSON texts into the record structs and says why a text was refused. FromJson calls
 * TryFromJson, which parses the text and hands the value to TryFromJsonValue, where
 * engine::JsonFields reads it under one shared set of rules. The templates are defined here only,
 * so other files can link against just the types listed at the end.
 */
#include "services/KestronaRecords.h"

#include <type_traits>

#include "platform/Log.h"

namespace KestronaTools {
namespace {
template <class T>
struct IsList : std::false_type {};
template <class T>
struct IsList<std::vector<T>> : std::true_type {};

// A vector has no kTypeName, so its element's is used: std::vector<GiftRequest> gives "list of
// GiftRequest".
template <class T>
std::string typeName() {
    if constexpr (IsList<T>::value) return std::string("list of ") + T::value_type::kTypeName;
    else return T::kTypeName;
}

// Keys the kit adds are ignored and its nulls mean nothing sent; its texts name integers apart.
constexpr engine::FieldRules kKitRules{engine::UnknownKeys::Ignore, true, true};
}  // namespace

template <class T>
bool TryFromJsonValue(const nlohmann::json& value, T& out, std::string& error) {
    return engine::JsonFields::read(value, out, error, kKitRules);
}

template <class T>
bool TryFromJson(const std::string& text, T& out, std::string& error) {
    // The false turns parse exceptions off; bad text comes back as a discarded value, which must
    // be tested before use.
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded()) {
        error = "not JSON";
        return false;
    }
    return TryFromJsonValue(parsed, out, error);
}

template <class T>
bool FromJson(const std::string& text, T& out) {
    std::string error;
    if (TryFromJson(text, out, error)) return true;
    engine::Debug::LogWarning("KestronaTools: " + typeName<T>() + " not read: " + error);
    return false;
}

// A type left out of this list still compiles in callers but fails at link time.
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
