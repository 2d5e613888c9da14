#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/EnumNames.h"
#include "platform/Event.h"
#include "platform/JsonFields.h"
#include "platform/Math.h"
#include "platform/Object.h"

namespace engine {

// Maps component type names used in scene files to the classes that implement them.
class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;

    template <typename T>
    static bool add(const std::string& name) {
        return addFactory(name, typeid(T), [] {
            auto c = std::unique_ptr<Component>(new T());
            c->passes_ = Component::passesOf<T>();
            return c;
        });
    }
    static bool addFactory(const std::string& name, std::type_index type, Factory f);
    static std::unique_ptr<Component> create(const std::string& name);
    static bool has(const std::string& name);
    static std::string nameOf(std::type_index type);
};

#define VANTORIA_REGISTER_COMPONENT(T) \
    static const bool vantoria_component_registered_##T = ::engine::ComponentRegistry::add<T>(#T)

// A loading error that names the file and the place inside it.
class SceneError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A path to a shipped resource ("UI/coin", "Sounds/Car/e1_on"); it must exist under assets/.
struct ResourcePath {
    std::string path;
    bool empty() const { return path.empty(); }
    bool operator==(const ResourcePath&) const = default;
};

struct LoadContext;

// Where a value sits in its file ("objects[0](Menu).components[1](Image).color"), kept as a chain
// of parts on the stack and spelt out only when an error names it: building the text for every
// field read made a large share of a scene's load time.
struct FieldPlace {
    const FieldPlace* up = nullptr;
    const std::string* text = nullptr;  // a whole place, or the start of one
    const char* key = nullptr;          // ".key"
    size_t index = static_cast<size_t>(-1);  // "[index]"
    const std::string* label = nullptr;  // "(label)", an object's name or a component's type
    std::string str() const;
    void appendTo(std::string& out) const;
    FieldPlace member(const char* k) const { return FieldPlace{this, nullptr, k}; }
    FieldPlace item(size_t i) const { return FieldPlace{this, nullptr, nullptr, i}; }
};

// Values with a reading of their own: a component, or a value that is more than its fields.
template <typename T>
concept HasReadFields = requires(T& t, class FieldReader& r) { t.readFields(r); };
// Values that read themselves from JSON (strictly, naming the bad field in `error`).
template <typename T>
concept HasFromJson = requires(const Json& j, T& t, std::string& e) {
    { T::fromJson(j, t, e) } -> std::convertible_to<bool>;
};
template <typename T>
concept IsEnum = std::is_enum_v<T> && requires { EnumTraits<T>::entries; };
template <typename T>
struct IsHandle : std::false_type {};
template <typename T>
struct IsHandle<Handle<T>> : std::true_type { using type = T; };

// Reads the fields of one component or record. Every key must be read by the reader's owner,
// so a misspelt field is a load error rather than a silent default. A record's `fields()` list
// is walked with the reader itself as the visitor, so its fields take the scene's value kinds
// (vectors, colour arrays, resource paths, references) and are held to the same strictness.
class FieldReader {
public:
    FieldReader(const Json& object, std::string place, LoadContext* ctx);
    // A nested reader; `place` must outlive it.
    FieldReader(const Json& object, const FieldPlace& place, LoadContext* ctx);
    FieldReader(const FieldReader&) = delete;
    FieldReader& operator=(const FieldReader&) = delete;

    const std::string& place() const;
    bool has(const char* key) const;
    // The raw value, marked as read; nullptr when absent.
    const Json* raw(const char* key);
    [[noreturn]] void fail(const std::string& key, const std::string& message) const;

    // Absent keys leave the value as it was and answer false.
    template <typename T>
    bool read(const char* key, T& out) {
        const Json* v = raw(key);
        if (!v) return false;
        readValue(*v, out, here_.member(key));
        return true;
    }
    template <typename T>
    void require(const char* key, T& out) {
        if (!read(key, out)) fail(key, "required field is missing");
    }
    // A field read by a codec (see platform/JsonFields.h).
    template <typename Codec, typename T>
    bool readAs(const char* key, T& out) {
        const Json* v = raw(key);
        if (!v) return false;
        const FieldPlace at = here_.member(key);
        if constexpr (CodecReads<Codec, T>) {
            std::string why;
            if (!Codec::read(*v, out, why, FieldRules::strict())) failAt(at, why);
        } else {
            readValue(*v, out, at);
        }
        return true;
    }

    // The visitor of a record's `fields()`.
    template <typename T>
    void operator()(const char* key, T& field) {
        read(key, field);
    }
    template <typename T>
    void operator()(const char* key, Required<T> field) {
        require(key, field.value);
    }
    template <typename Codec, typename T>
    void operator()(const char* key, As<Codec, T> field) {
        readAs<Codec>(key, field.value);
    }
    // Checks that no key was left unread.
    void finish() const;

    // Decoding of one value, used for fields, list entries and nested records.
    template <typename T>
    void readValue(const Json& v, T& out, const std::string& at) {
        readValue(v, out, FieldPlace{nullptr, &at});
    }
    template <typename T>
    void readValue(const Json& v, T& out, const FieldPlace& at);

private:
    [[noreturn]] static void failAt(const FieldPlace& at, const std::string& message);
    [[noreturn]] static void failAt(const std::string& at, const std::string& message);
    void readRef(const Json& v, std::function<void(GameObject*)> assign, std::function<bool(GameObject*)> accepts,
                 const FieldPlace& at, const char* kind);
    void checkResource(const std::string& path, const FieldPlace& at) const;

    void indexKeys();

    const Json& obj_;
    std::string ownPlace_;
    FieldPlace here_;
    mutable std::string placeText_;  // here_ spelt out, on first asking
    LoadContext* ctx_;
    // Most objects have a handful of keys: those are listed here once, in the object's order,
    // and looked up by a scan that compares lengths first, which beats the map's own search.
    struct Key {
        const std::string* name;
        const Json* value;
        bool read;
    };
    static constexpr size_t kListedKeys = 16;
    Key keys_[kListedKeys];
    size_t keyCount_ = 0;
    bool listed_ = false;
    // The keys read of a larger object, as the object's own key strings (so no copies are made).
    std::vector<const std::string*> readMore_;
};

template <typename T>
void FieldReader::readValue(const Json& v, T& out, const FieldPlace& at) {
    if constexpr (std::is_same_v<T, bool>) {
        if (!v.is_boolean()) failAt(at, "expected true or false");
        out = v.get<bool>();
    } else if constexpr (std::is_integral_v<T>) {
        if (!v.is_number_integer()) failAt(at, "expected an integer");
        std::string why;
        if (!JsonFields::readInteger(v, out, why, FieldRules::strict())) failAt(at, "integer out of range");
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!v.is_number()) failAt(at, "expected a number");
        const double d = v.get<double>();
        if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<T>::max()))
            failAt(at, "number out of range");
        out = static_cast<T>(d);
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!v.is_string()) failAt(at, "expected a text");
        out = v.get_ref<const std::string&>();
    } else if constexpr (IsEnum<T>) {
        if (v.is_string()) {
            auto e = parseEnum<T>(v.get_ref<const std::string&>());
            if (!e) failAt(at, "unknown member '" + v.get<std::string>() + "'");
            out = *e;
        } else if (v.is_number_integer()) {
            std::string why;
            int32_t n = 0;
            std::optional<T> e;
            if (JsonFields::readInteger(v, n, why, FieldRules::strict())) e = enumFromInt<T>(n);
            if (!e) failAt(at, "no member with value " + v.dump());
            out = *e;
        } else {
            failAt(at, "expected a member name");
        }
    } else if constexpr (std::is_same_v<T, Vector3>) {
        if (!v.is_array() || v.size() != 3) failAt(at, "expected [x, y, z]");
        for (auto& e : v) if (!e.is_number()) failAt(at, "expected [x, y, z]");
        out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
    } else if constexpr (std::is_same_v<T, Vector2>) {
        if (!v.is_array() || v.size() != 2) failAt(at, "expected [x, y]");
        for (auto& e : v) if (!e.is_number()) failAt(at, "expected [x, y]");
        out = {v[0].get<float>(), v[1].get<float>()};
    } else if constexpr (std::is_same_v<T, Quaternion>) {
        if (!v.is_array() || v.size() != 3) failAt(at, "expected Euler angles [x, y, z]");
        for (auto& e : v) if (!e.is_number()) failAt(at, "expected Euler angles [x, y, z]");
        out = Quaternion::Euler(v[0].get<float>(), v[1].get<float>(), v[2].get<float>());
    } else if constexpr (std::is_same_v<T, Color>) {
        if (v.is_string()) {
            if (!Color::TryParseHtml(v.get_ref<const std::string&>().c_str(), out)) failAt(at, "expected a colour \"#RRGGBB\"");
        } else if (v.is_object()) {
            Color c{0, 0, 0, 1};
            for (auto it = v.begin(); it != v.end(); ++it) {
                const std::string& k = it.key();
                float* channel = k == "r" ? &c.r : k == "g" ? &c.g : k == "b" ? &c.b : k == "a" ? &c.a : nullptr;
                if (!channel) failAt(at.member(k.c_str()), "unknown field");
                readValue(it.value(), *channel, at.member(k.c_str()));
            }
            for (const char* k : {"r", "g", "b"})
                if (!v.contains(k)) failAt(at.member(k), "required field is missing");
            out = c;
        } else {
            if (!v.is_array() || (v.size() != 3 && v.size() != 4)) failAt(at, "expected [r, g, b, a]");
            for (auto& e : v) if (!e.is_number()) failAt(at, "expected [r, g, b, a]");
            out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v.size() == 4 ? v[3].get<float>() : 1.0f};
        }
    } else if constexpr (std::is_same_v<T, ResourcePath>) {
        if (!v.is_string()) failAt(at, "expected a resource path");
        out.path = v.get_ref<const std::string&>();
        if (!out.path.empty()) checkResource(out.path, at);
    } else if constexpr (std::is_same_v<T, Json>) {
        out = v;
    } else if constexpr (IsOptional<T>::value) {
        if (v.is_null()) { out.reset(); return; }
        typename T::value_type x{};
        readValue(v, x, at);
        out = std::move(x);
    } else if constexpr (IsVector<T>::value) {
        if (!v.is_array()) failAt(at, "expected a list");
        out.clear();
        out.resize(v.size());
        for (size_t i = 0; i < v.size(); ++i) readValue(v[i], out[i], at.item(i));
    } else if constexpr (IsHandle<T>::value) {
        using Target = typename IsHandle<T>::type;
        if (v.is_null()) { out.reset(); return; }
        T* slot = &out;
        if constexpr (std::is_same_v<Target, GameObject>) {
            readRef(v, [slot](GameObject* g) { slot->reset(g); }, [](GameObject*) { return true; }, at, "object");
        } else {
            readRef(
                v, [slot](GameObject* g) { slot->reset(g->GetComponent<Target>()); },
                [](GameObject* g) { return g->GetComponent<Target>() != nullptr; }, at, "component");
        }
    } else if constexpr (Record<T>) {
        if (!v.is_object()) failAt(at, "expected an object");
        FieldReader nested(v, at, ctx_);
        T::fields(out, nested);
        if constexpr (ChecksFields<T>) {
            FieldCheck check;
            out.fieldsRead(check);
            if (check.failed()) {
                if (check.field().empty()) failAt(at, check.message());
                failAt(at.member(check.field().c_str()), check.message());
            }
        }
        nested.finish();
    } else if constexpr (HasFromJson<T> && !HasReadFields<T>) {
        std::string error;
        if (!T::fromJson(v, out, error)) failAt(at, error.empty() ? "not a valid record" : error);
    } else if constexpr (HasReadFields<T>) {
        if (!v.is_object()) failAt(at, "expected an object");
        FieldReader nested(v, at, ctx_);
        out.readFields(nested);
        nested.finish();
    } else {
        static_assert(sizeof(T) == 0, "no scene reader for this field type");
    }
}

// Where an object was built from, so a copy of it can be built the same way. Its place in the
// file is spelt out only when asked, from its parent's: only a copy of a live object needs it.
struct SourceNode {
    explicit SourceNode(std::shared_ptr<const std::string> fileName)
        : fileName_(std::move(fileName)), file(*fileName_) {}
    SourceNode(const SourceNode&) = delete;
    SourceNode& operator=(const SourceNode&) = delete;

    std::shared_ptr<const Json> document;
    const Json* node = nullptr;

private:
    std::shared_ptr<const std::string> fileName_;  // shared by every object of the file

public:
    const std::string& file;
    const std::shared_ptr<const std::string>& fileName() const { return fileName_; }
    // A root's place ("objects[2]"), or the parent of a child and where it sits in its children.
    std::string rootPlace;
    std::shared_ptr<const SourceNode> up;
    size_t childIndex = 0;

    // "objects[0](Menu).children[3](Play)"
    std::string place() const;
};

// A template ("Cars/..." or "UI/...") parsed once and instantiated any number of times.
struct Template {
    std::string path;
    std::string file;
    std::shared_ptr<const Json> document;
    std::shared_ptr<const std::string> fileName;  // file, shared with the objects built of it
};

class Resources {
public:
    // True when assets/<path> exists as a file with any extension, or as a folder.
    static bool exists(const std::string& path);
    // The template under assets/<path>.json, parsed and checked once; nullptr (with a log line) on failure.
    static std::shared_ptr<const Template> loadTemplate(const std::string& path);
    static std::optional<std::string> loadText(const std::string& path);
    static void clearCache();
    // The templates parsed so far, for the exit that keeps their memory to the end.
    static std::vector<std::shared_ptr<const Template>> cachedTemplates();
};

// Builds a copy of a template or of a live object. Nothing (with one log line) on failure.
GameObject* Instantiate(const Template& tmpl, GameObject* parent = nullptr);
GameObject* Instantiate(const std::string& templatePath, GameObject* parent = nullptr);
GameObject* Instantiate(GameObject* original, GameObject* parent = nullptr);

class SceneManager {
public:
    // Replaces the loaded scene at the end of the frame; surviving objects stay.
    static void LoadScene(const std::string& name);
    // Loads at once; false (with one log line naming the file and place) when the file is bad.
    // For start-up and tests: game code asks with LoadScene, which waits for the frame's end.
    static bool loadSceneNow(const std::string& name);
    static const std::string& activeSceneName();
    static bool loadPending();
    static void processPendingLoad();  // frame step 8

    // Builds every object of a scene or template file without waking it, then throws it away.
    static bool validateFile(const std::string& file, std::string& error);
    static Event<const std::string&>& sceneLoaded();
};

}  // namespace engine
