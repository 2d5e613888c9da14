/*
 * Converts the server-controlled settings between SyncedData and its stored or transmitted forms.
 * Scene data and JSON both go through the one field list in SyncedData::fields, each with its own
 * visitor. Text is parsed first and then takes the same path as a JSON object, which yields either
 * a complete record or an error.
 */
#include "services/SyncedData.h"

#include <type_traits>

#include "platform/Scene.h"

namespace {
template <class T>
struct IsList : std::false_type {};
template <class T, class A>
struct IsList<std::vector<T, A>> : std::true_type {};

// Lists, records and texts can be absent in a settings object; numbers and truth values cannot.
template <class T>
constexpr bool kMayBeAbsent = IsList<T>::value || std::is_same_v<T, std::string> || std::is_class_v<T>;

// Visitor for SyncedData::fields that fills one field per call from the JSON object.
struct JsonReader {
    const nlohmann::json& object;
    std::string& error;
    std::vector<std::string>* present;
    bool ok = true;

    template <class F>
    void operator()(const char* name, F& field) {
        // After the first failure the remaining fields are skipped, so error keeps describing that
        // one.
        if (!ok) return;
        auto it = object.find(name);
        if (it == object.end()) return;
        if constexpr (kMayBeAbsent<F>) {
            if (it->is_null()) return;
        }
        // Read into a fresh value, so a failed read leaves the field as it was.
        F value{};
        if (!json_fields_detail::readValue(*it, value, std::string(name), UnknownKeys::Ignore, error)) {
            ok = false;
            return;
        }
        field = std::move(value);
        if (present) present->emplace_back(name);
    }
};
}  // namespace

void SyncedData::readFields(engine::FieldReader& r) {
    auto read = [&r](const char* name, auto& field) { r.read(name, field); };
    fields(*this, read);
}

std::optional<SyncedData> SyncedData::fromJson(const nlohmann::json& j, std::string& error,
                                               std::vector<std::string>* present) {
    if (!j.is_object()) {
        error = j.is_null() ? "no settings (null)" : "settings must be an object, got " + json_fields_detail::kindOf(j);
        return std::nullopt;
    }
    SyncedData record;
    std::vector<std::string> carried;
    JsonReader reader{j, error, &carried};
    fields(record, reader);
    if (!reader.ok) return std::nullopt;
    // Handed over only on success; a failed read leaves the caller's list untouched.
    if (present) *present = std::move(carried);
    return record;
}

std::optional<SyncedData> SyncedData::fromJsonText(std::string_view text, std::string& error,
                                                   std::vector<std::string>* present) {
    // The false turns exceptions off: malformed text comes back as a discarded value, tested next.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        error = "settings are not JSON";
        return std::nullopt;
    }
    return fromJson(j, error, present);
}

nlohmann::ordered_json SyncedData::toJson() const { return JsonFields::write(*this); }

std::string SyncedData::toJsonText() const { return toJson().dump(); }
