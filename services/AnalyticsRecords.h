#pragma once
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace Kestrona::Analytics {

enum class LogLevel : int32_t { DEBUG = 0, WARNING = 1, ERROR = 2, FATAL = 3 };

// Event names of the client itself.
struct AnalyticsEvents {
    static constexpr const char* INSTALL = "install";
    static constexpr const char* SESSION_START = "session_start";
    static constexpr const char* SCREEN = "screen";
    static constexpr const char* BUTTON = "button";
    static constexpr const char* PURCHASE = "purchase";
};

// Keys the client fills itself; callers may not set them.
struct AnalyticsReservedFields {
    static constexpr const char* USERID = "user_id";
    static constexpr const char* TIME = "time";
    static constexpr const char* TYPE = "type";
    static constexpr const char* SESSION_ID = "sid";
    static constexpr const char* APP_IDENTIFIER = "app_id";
    static constexpr const char* OPERATING_SYSTEM = "os";
    static constexpr const char* APP_VERSION = "version";
    static constexpr const char* OS_VERSION = "os_version";
    static constexpr const char* SCREEN_NAME = "screen_name";
    static constexpr const char* UDID = "udid";
    static constexpr const char* BUTTON_NAME = "button";
    static constexpr const char* COUNTRY = "country";
    static constexpr const char* PRICE = "price";
    static constexpr const char* CURRENCY = "currency";
    static constexpr const char* SKU = "sku";

    // The fifteen keys in declaration order.
    static const std::vector<std::string>& all();
};

// A value a caller can hand the client. Records hold numbers and texts; anything else is kept
// as its type name so the client can say what it left out.
struct UnsupportedValue {
    std::string typeName;
    bool operator==(const UnsupportedValue&) const = default;
};

class Value {
public:
    using Storage = std::variant<std::monostate, bool, int32_t, int64_t, float, double, std::string, UnsupportedValue>;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool v) : v_(v) {}
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    Value(T v) {
        if constexpr (std::is_signed_v<T> && sizeof(T) <= 4) v_ = static_cast<int32_t>(v);
        else if constexpr (!std::is_signed_v<T> && sizeof(T) < 4) v_ = static_cast<int32_t>(v);
        else if constexpr (std::is_signed_v<T> || sizeof(T) < 8) v_ = static_cast<int64_t>(v);
        else if (v <= static_cast<T>(INT64_MAX)) v_ = static_cast<int64_t>(v);
        else v_ = UnsupportedValue{"uint64"};
    }
    template <std::floating_point T>
    Value(T v) {
        if constexpr (std::same_as<T, float>) v_ = v;
        else v_ = static_cast<double>(v);
    }
    Value(const char* s) {
        if (s) v_ = std::string(s);
    }
    Value(std::string s) : v_(std::move(s)) {}
    Value(std::string_view s) : v_(std::string(s)) {}

    static Value unsupported(std::string typeName) {
        Value v;
        v.v_ = UnsupportedValue{std::move(typeName)};
        return v;
    }

    const Storage& storage() const { return v_; }
    bool isMissing() const { return std::holds_alternative<std::monostate>(v_); }
    // The name the invalid-type warning shows.
    std::string typeName() const;

    bool operator==(const Value&) const = default;

private:
    Storage v_;
};

// A map that keeps its keys in the order they were first set; setting a key again replaces the
// value in place.
class PropertyMap {
public:
    using Entry = std::pair<std::string, Value>;

    PropertyMap() = default;
    PropertyMap(std::initializer_list<Entry> entries);

    void set(std::string key, Value value);
    const Value* find(std::string_view key) const;
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    void clear() { entries_.clear(); }

    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

    bool operator==(const PropertyMap&) const = default;

private:
    std::vector<Entry> entries_;
};

// Numbers go out in the double's general form with up to 15 significant digits.
std::string formatNumber(double value);
// A quoted JSON string: quote, backslash and control characters escaped, bytes that are not
// UTF-8 replaced by U+FFFD so the record stays valid JSON.
void appendJsonString(std::string& out, std::string_view text);

// The JSON text of a value inside a record, or nothing when the value cannot go into one
// (truth values, other types, numbers that are not finite). A missing value gives nothing too.
std::optional<std::string> recordValueText(const Value& value);

// Builds one record compactly; a key set again keeps its first position.
class RecordWriter {
public:
    void set(std::string_view key, std::string valueText);
    std::string text() const;
    size_t size() const { return fields_.size(); }

private:
    std::vector<std::pair<std::string, std::string>> fields_;
};

// The user-properties file: typed values, so a float reads back as a float.
std::string encodeProperties(const PropertyMap& map);
// False with the reason when the text is not a whole, valid properties document.
bool decodeProperties(std::string_view text, PropertyMap& out, std::string& error);

}  // namespace Kestrona::Analytics
