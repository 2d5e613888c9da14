/*
 * Turns JSON files into trees of GameObjects, for scenes, templates and copies of live objects.
 * parseFile reads a document, buildFile and buildNode walk it and create objects and components,
 * and references between objects are queued in a LoadContext and resolved once the tree exists.
 * Only then is the tree handed to the World or a parent and activated. Failures on the way are
 * thrown as SceneError with the place in the data, and the public entry points log them or hand
 * them back. Parsed templates and resource lookups stay cached until Resources::clearCache.
 */
#include "platform/Scene.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "platform/FastJson.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/World.h"

namespace engine {
namespace fs = std::filesystem;

// ---- registry

namespace {
struct RegistryState {
    std::unordered_map<std::string, ComponentRegistry::Factory> factories;
    std::unordered_map<std::type_index, std::string> names;
};
RegistryState& registry() {
    // A local static is made at the first call, so factories can be registered from static
    // initialisers in whatever order these run.
    static RegistryState r;
    return r;
}
}  // namespace

bool ComponentRegistry::addFactory(const std::string& name, std::type_index type, Factory f) {
    auto& r = registry();
    // Registering a name again replaces its factory, while emplace keeps the first name given to a
    // type: a type registered as A and then as B can be created under both, and nameOf answers A.
    r.factories[name] = std::move(f);
    r.names.emplace(type, name);
    return true;
}

std::unique_ptr<Component> ComponentRegistry::create(const std::string& name) {
    auto& r = registry();
    auto it = r.factories.find(name);
    if (it == r.factories.end()) return nullptr;
    auto c = it->second();
    // Remembers the name the data used. An unknown name has already returned null, which buildInto
    // turns into an error with its place.
    c->typeName_ = name;
    return c;
}

bool ComponentRegistry::has(const std::string& name) { return registry().factories.count(name) > 0; }

std::string ComponentRegistry::nameOf(std::type_index type) {
    auto& r = registry();
    auto it = r.names.find(type);
    // An unregistered type falls back to the type_info name, whose form depends on the compiler.
    return it == r.names.end() ? std::string(type.name()) : it->second;
}

// ---- loading context

struct LoadContext {
    std::shared_ptr<const std::string> file;
    struct PendingRef {
        std::string path;
        // Kept as text, because the FieldPlace chain it comes from lives on the stack of the build
        // and is gone when references are resolved.
        std::string at;
        const char* kind;
        std::function<void(GameObject*)> assign;
        // Asked before assign, so a target of the wrong sort is reported and not assigned.
        std::function<bool(GameObject*)> accepts;
    };
    // Filled during the build and worked off after it, so a reference may name an object that
    // comes later in the file.
    std::vector<PendingRef> refs;
    std::vector<GameObject*> roots;  // of the file being built
    bool lookInLoadedScenes = false;  // a copy of a live object may point outside itself
};

// Writes the chain from the outermost link inwards, so text is made only when a place is really
// needed. A root at index 2 named Door, with a first component of type Light, gives "objects[2]",
// then "(Door)", then ".components[0](Light)". An index of -1 as size_t means the link has none.
void FieldPlace::appendTo(std::string& out) const {
    if (up) up->appendTo(out);
    if (text) out += *text;
    if (key) out.append(".").append(key);
    if (index != static_cast<size_t>(-1)) out.append("[").append(std::to_string(index)).append("]");
    if (label) out.append("(").append(*label).append(")");
}

std::string FieldPlace::str() const {
    std::string out;
    appendTo(out);
    return out;
}

// here_ points at ownPlace_ inside this same reader, so the place text lives just as long as the
// reader does.
FieldReader::FieldReader(const Json& object, std::string place, LoadContext* ctx)
    : obj_(object), ownPlace_(std::move(place)), here_{nullptr, &ownPlace_}, ctx_(ctx) {
    indexKeys();
}

// Links to the caller's place instead of copying it; that place must outlive the reader.
FieldReader::FieldReader(const Json& object, const FieldPlace& place, LoadContext* ctx)
    : obj_(object), here_{&place}, ctx_(ctx) {
    indexKeys();
}

// Small objects get a flat table of pointers to their keys and values, each with a read mark;
// larger ones are searched in the Json itself. A value that is no object is left unlisted, and
// has, raw and finish then treat it as having no fields.
void FieldReader::indexKeys() {
    if (!obj_.is_object() || obj_.size() > kListedKeys) return;
    listed_ = true;
    for (auto it = obj_.begin(); it != obj_.end(); ++it) keys_[keyCount_++] = Key{&it.key(), &it.value(), false};
}

const std::string& FieldReader::place() const {
    // Built at the first request and kept; empty text means it has not been built yet.
    if (placeText_.empty()) placeText_ = here_.str();
    return placeText_;
}

namespace {
bool sameKey(const std::string& name, const char* key, size_t size) {
    // Length and first character are compared before the rest, and the size test keeps an empty
    // key from looking at any character.
    return name.size() == size && (size == 0 || (name[0] == key[0] && std::memcmp(name.data(), key, size) == 0));
}
}  // namespace

// A larger object's keys are looked up as views: a key given as a pointer would be measured at
// every comparison, and one of 16 or more characters copied into a string first.
bool FieldReader::has(const char* key) const {
    if (listed_) {
        const size_t size = std::strlen(key);
        for (size_t i = 0; i < keyCount_; ++i)
            if (sameKey(*keys_[i].name, key, size)) return true;
        return false;
    }
    return obj_.is_object() && obj_.contains(std::string_view(key));
}

// Looks a field up and marks it as read, which is what later lets finish accept it. Returns null
// for a missing field, so a caller can treat the field as optional. The pointer leads into the
// document and is valid while that lives.
const Json* FieldReader::raw(const char* key) {
    if (listed_) {
        const size_t size = std::strlen(key);
        for (size_t i = 0; i < keyCount_; ++i) {
            if (sameKey(*keys_[i].name, key, size)) {
                keys_[i].read = true;
                return keys_[i].value;
            }
        }
        return nullptr;
    }
    if (!obj_.is_object()) return nullptr;
    auto it = obj_.find(std::string_view(key));
    if (it == obj_.end()) return nullptr;
    // Stores the address of the object's own key, so finish can compare pointers instead of text.
    readMore_.push_back(&it.key());
    return &*it;
}

void FieldReader::fail(const std::string& key, const std::string& message) const {
    failAt(here_.member(key.c_str()), message);
}

void FieldReader::failAt(const FieldPlace& at, const std::string& message) { failAt(at.str(), message); }

void FieldReader::failAt(const std::string& at, const std::string& message) {
    // The file name is added where the error is caught, since nested readers share it.
    throw SceneError(at + ": " + message);
}

// Call it after all reads: a key nobody asked for is an error, so a misspelt "postion" is reported
// instead of silently ignored. A field that is handled elsewhere must still be touched through raw
// beforehand, as buildInto does with "type" and "template".
void FieldReader::finish() const {
    if (listed_) {
        for (size_t i = 0; i < keyCount_; ++i)
            if (!keys_[i].read) failAt(here_.member(keys_[i].name->c_str()), "unknown field");
        return;
    }
    if (!obj_.is_object()) return;
    for (auto it = obj_.begin(); it != obj_.end(); ++it) {
        const std::string* key = &it.key();
        if (std::find(readMore_.begin(), readMore_.end(), key) == readMore_.end())
            failAt(here_.member(it.key().c_str()), "unknown field");
    }
}

void FieldReader::readRef(const Json& v, std::function<void(GameObject*)> assign,
                          std::function<bool(GameObject*)> accepts, const FieldPlace& at, const char* kind) {
    // The object must hold "ref" and nothing else, so a stray second key is refused here, as
    // finish never sees this object.
    if (!v.is_object() || !v.contains("ref") || !v["ref"].is_string() || v.size() != 1)
        failAt(at, "expected a reference {\"ref\": \"path\"}");
    // Without a context there is no list that would be resolved later, so a reference could not be
    // filled in.
    if (!ctx_) failAt(at, "references are not allowed here");
    ctx_->refs.push_back({v["ref"].get<std::string>(), at.str(), kind, std::move(assign), std::move(accepts)});
}

namespace {
std::unordered_map<std::string, bool>& existsCache() {
    static std::unordered_map<std::string, bool> c;
    return c;
}
}  // namespace

void FieldReader::checkResource(const std::string& path, const FieldPlace& at) const {
    if (!Resources::exists(path)) failAt(at, "resource '" + path + "' does not exist");
}

// ---- building objects from data

namespace {
// The object's name, as its place in the file shows it; nullptr when it has none.
const std::string* labelOf(const Json& node) {
    if (!node.is_object()) return nullptr;
    auto it = node.find(std::string_view("name"));
    if (it == node.end() || !it->is_string()) return nullptr;
    const std::string& name = it->get_ref<const std::string&>();
    return name.empty() ? nullptr : &name;
}
}  // namespace

// Rebuilds the place from the chain of parents when it is asked for, so nodes need not store it.
// The second child, Handle, of a template root named Door reads
// "template(Door).children[1](Handle)".
std::string SourceNode::place() const {
    std::string out;
    if (up) {
        out = up->place();
        out.append(".children[").append(std::to_string(childIndex)).append("]");
    } else {
        out = rootPlace;
    }
    if (const std::string* label = node ? labelOf(*node) : nullptr) out.append("(").append(*label).append(")");
    return out;
}

namespace {
std::unique_ptr<GameObject> buildNode(const Json& node, const FieldPlace& at, LoadContext& ctx,
                                      const std::shared_ptr<const Json>& doc, int depth,
                                      const std::shared_ptr<const SourceNode>& parent, size_t index);
// Declared ahead because buildNode loads nested templates while loadTemplateOrThrow builds through
// buildNode. The default for check is given here and so is not repeated at the definition.
std::shared_ptr<const Template> loadTemplateOrThrow(const std::string& path, bool check = true);
void markTemplateChecked(const std::string& path);

// Applies one node's fields to an object that may already carry content: for a nested template it
// comes with the template's components and children, and those listed here are added to them.
// Unknown fields are refused at the end, once everything known has been read.
void buildInto(GameObject* obj, const Json& node, const FieldPlace& here, LoadContext& ctx,
               const std::shared_ptr<const Json>& doc, int depth, const std::shared_ptr<const SourceNode>& src) {
    FieldReader r(node, here, &ctx);
    r.read("name", obj->name);
    bool active = true;
    r.read("active", active);
    obj->SetActive(active);
    r.read("tag", obj->tag);
    r.read("layer", obj->layer);
    // Reading starts from the current local values, which for a nested template are the ones its
    // own file set.
    Vector3 position = obj->transform().localPosition();
    Quaternion rotation = obj->transform().localRotation();
    Vector3 scale = obj->transform().localScale();
    r.read("position", position);
    r.read("rotation", rotation);
    r.read("scale", scale);
    obj->transform().setLocalPosition(position);
    obj->transform().setLocalRotation(rotation);
    obj->transform().setLocalScale(scale);
    if (const Json* comps = r.raw("components")) {
        if (!comps->is_array()) r.fail("components", "expected a list");
        for (size_t i = 0; i < comps->size(); ++i) {
            const Json& cj = (*comps)[i];
            // Used while the type is still unknown; once it is found, typed names it in the place
            // as well.
            const FieldPlace cat{&here, nullptr, "components", i};
            const Json* typeValue = nullptr;
            if (cj.is_object())
                if (auto t = cj.find(std::string_view("type")); t != cj.end() && t->is_string()) typeValue = &*t;
            if (!typeValue) throw SceneError(cat.str() + ": expected an object with a \"type\"");
            const std::string& type = typeValue->get_ref<const std::string&>();
            auto c = ComponentRegistry::create(type);
            if (!c) throw SceneError(cat.str() + ": unknown component type '" + type + "'");
            const FieldPlace typed{&here, nullptr, "components", i, &type};
            FieldReader cr(cj, typed, &ctx);
            // Marks "type" as read, since it was taken from the Json directly and finish would
            // otherwise reject it.
            cr.raw("type");
            bool enabled = true;
            cr.read("enabled", enabled);
            c->setEnabled(enabled);
            c->readFields(cr);
            cr.finish();
            // Attached last, so a component whose fields fail to read never reaches the object.
            obj->AddComponentRaw(std::move(c));
        }
    }
    if (const Json* kids = r.raw("children")) {
        if (!kids->is_array()) r.fail("children", "expected a list");
        for (size_t i = 0; i < kids->size(); ++i) {
            const FieldPlace childAt{&here, nullptr, "children", i};
            // Passes src as the parent, so each child can later find its own place in the data.
            obj->adoptChild(buildNode((*kids)[i], childAt, ctx, doc, depth + 1, src, i));
        }
    }
    // Already handled by buildNode before the call; touched here just so that finish accepts it.
    r.raw("template");
    r.finish();
}

// `parent` is the source of the object this one is a child of (at `index`), or null for a root,
// whose place is `at` itself.
std::unique_ptr<GameObject> buildNode(const Json& node, const FieldPlace& at, LoadContext& ctx,
                                      const std::shared_ptr<const Json>& doc, int depth,
                                      const std::shared_ptr<const SourceNode>& parent, size_t index) {
    // Depth is 0 for a root and grows by one for a child level or a nested template, so 64 still
    // builds and 65 is refused.
    if (depth > 64) throw SceneError(at.str() + ": objects nested too deep");
    if (!node.is_object()) throw SceneError(at.str() + ": expected an object");
    const std::string* label = labelOf(node);
    // Adds the object's name to its place, so errors below read "objects[2](Door)" and not just
    // the index.
    const FieldPlace here{&at, nullptr, nullptr, static_cast<size_t>(-1), label};
    std::unique_ptr<GameObject> obj;
    if (auto tmplField = node.find(std::string_view("template")); tmplField != node.end()) {
        // A nested template: built from its own file first, then this node's settings apply.
        if (!tmplField->is_string()) throw SceneError(here.str() + ".template: expected a template path");
        const std::string& path = tmplField->get_ref<const std::string&>();
        const auto unloadable = [&](const SceneError& e) {
            return SceneError(here.str() + ".template: template '" + path + "' could not be loaded: " + e.what());
        };
        std::shared_ptr<const Template> tmpl;
        try {
            // The build below checks the template as it goes; a separate trial build would make
            // every template twice at start-up.
            tmpl = loadTemplateOrThrow(path, false);
        } catch (const SceneError& e) {
            throw unloadable(e);
        }
        try {
            // A context of its own keeps the template's references apart from those of the
            // surrounding file, which must not resolve them.
            LoadContext inner;
            inner.file = tmpl->fileName ? tmpl->fileName : std::make_shared<const std::string>(tmpl->file);
            const Json& root = (*tmpl->document)["template"];
            static const std::string kTemplatePlace = "template";
            obj = buildNode(root, FieldPlace{nullptr, &kTemplatePlace}, inner, tmpl->document, depth + 1, nullptr, 0);
            inner.roots.push_back(obj.get());
            // Resolution of the template's own references happens against its own root.
            for (auto& ref : inner.refs) {
                GameObject* target = nullptr;
                const std::string& p = ref.path;
                const size_t slash = p.find('/');
                // Runs before buildInto applies this node's "name", so paths in the template use
                // the root name its own file gives, even where this node renames the object. For
                // "Door/Handle" the root must be named Door, and Find then looks for "Handle"
                // below it.
                if (std::string_view(p).substr(0, slash) == obj->name) {
                    if (slash == std::string::npos) {
                        target = obj.get();
                    } else if (Transform* t = obj->transform().Find(p.substr(slash + 1))) {
                        target = t->gameObject();
                    }
                }
                if (!target || !ref.accepts(target))
                    throw SceneError(tmpl->file + ": " + ref.at + ": dangling reference '" + ref.path + "'");
                ref.assign(target);
            }
        } catch (const SceneError&) {
            // A template that fails here for the first time is reported as its own check reports it.
            try {
                // If this trial build passes, or the template was checked before, nothing is
                // thrown here and the first error goes on unchanged.
                loadTemplateOrThrow(path, true);
            } catch (const SceneError& e) {
                throw unloadable(e);
            }
            throw;
        }
        // Reached only when the whole tree was built and its references resolved, which is as much
        // as a trial build would show.
        markTemplateChecked(path);
    } else {
        obj = std::make_unique<GameObject>(label ? *label : std::string("GameObject"));
        World::setConstructing(obj.get(), true);
    }
    // Made before the children are built, which keep it as where their places start.
    auto src = std::make_shared<SourceNode>(ctx.file);
    // The node pointer below leads into this document, so holding it keeps the node valid for as
    // long as the object or a child's source needs it.
    src->document = doc;
    src->node = &node;
    if (parent) {
        src->up = parent;
        src->childIndex = index;
    } else {
        // Stored as text, because `at` may be a temporary of the caller.
        src->rootPlace = at.str();
    }
    std::shared_ptr<const SourceNode> made = src;
    buildInto(obj.get(), node, here, ctx, doc, depth, made);
    // For a nested template this replaces the source its inner build set. A later copy then starts
    // from this node, and so gets the template and this node's settings on top.
    obj->source = std::move(made);
    return obj;
}

// The part before the first slash must equal a root's name, and the rest is looked up below that
// root. Several roots may share a name: if the first lacks the remaining path the next is tried,
// while a path without a slash takes the first match.
GameObject* findInRoots(const std::vector<GameObject*>& roots, const std::string& path) {
    size_t slash = path.find('/');
    std::string first = path.substr(0, slash);
    for (GameObject* r : roots) {
        if (r->name != first) continue;
        if (slash == std::string::npos) return r;
        if (Transform* t = r->transform().Find(path.substr(slash + 1))) return t->gameObject();
    }
    return nullptr;
}

// Looks among the roots of this build first, so a copied object prefers its own parts to those of
// the original. Only then, and only for copies, are the roots of the active scene and the
// survivors searched.
void resolveRefs(LoadContext& ctx) {
    for (auto& ref : ctx.refs) {
        GameObject* target = findInRoots(ctx.roots, ref.path);
        if (!target && ctx.lookInLoadedScenes) {
            std::vector<GameObject*> loaded;
            auto& w = World::get();
            for (auto& r : w.active.roots) loaded.push_back(r.get());
            for (auto& r : w.survivors.roots) loaded.push_back(r.get());
            target = findInRoots(loaded, ref.path);
        }
        if (!target) throw SceneError(ref.at + ": dangling reference '" + ref.path + "'");
        // Distinguishes a target that exists but does not fit from one that is missing, so the
        // message points at the right mistake.
        if (!ref.accepts(target))
            throw SceneError(ref.at + ": '" + ref.path + "' has no " + ref.kind + " of the expected type");
        ref.assign(target);
    }
}

// Empties a value from its leaves up, so that dropping it frees each part once: Json's own
// destructor moves every value of a tree into a list first, to be safe from deep nesting.
void dropLeavesFirst(Json& v, int depth) {
    if (depth > 128) return;  // anything deeper is left to Json's own destructor
    if (v.is_array()) {
        auto& items = v.get_ref<Json::array_t&>();
        for (Json& item : items) dropLeavesFirst(item, depth + 1);
        // The items are already empty containers or plain values here, so clearing finds no
        // subtree left to take apart.
        items.clear();
    } else if (v.is_object()) {
        auto& members = v.get_ref<Json::object_t&>();
        for (auto& member : members) dropLeavesFirst(member.second, depth + 1);
        members.clear();
    }
}

// A file's document, dropped leaves first once its last user lets go of it.
std::shared_ptr<const Json> keepDocument(Json&& value) {
    return std::shared_ptr<const Json>(new Json(std::move(value)), [](const Json* doc) {
        // Casting const away is allowed, since the value was created as a plain Json just above.
        Json* owned = const_cast<Json*>(doc);
        dropLeavesFirst(*owned, 0);
        delete owned;
    });
}

// Tries the fast parser first and falls back to Json::parse when it gives no result, so a text
// counts as invalid only after the slower parser has refused it too. Failures come out as
// SceneError with the file name in front.
std::shared_ptr<const Json> parseFile(const std::string& file) {
    auto text = readFileForJson(file);
    if (!text) throw SceneError(file + ": cannot read the file");
    // Tells the fast parser whether the string's spare capacity behind the text is at least the
    // padding size it names.
    const bool padded = text->capacity() - text->size() >= jsonFastPadding();
    if (auto fast = parseJsonFast(*text, padded)) return keepDocument(std::move(*fast));
    // Refused or doubtful texts are read by Json::parse, whose errors name the file's own byte.
    try {
        return keepDocument(Json::parse(*text));
    } catch (const Json::parse_error& e) {
        throw SceneError(file + ": not valid JSON at byte " + std::to_string(e.byte));
    } catch (const Json::out_of_range&) {
        // The parser's other refusal: a number beyond any double, such as 1e400.
        throw SceneError(file + ": not valid JSON, a number is beyond range");
    }
}

// Adds the file name unless the message already begins with it, so an error that passes through
// twice is not prefixed twice. A name further inside, such as a nested template's file, does not
// count.
std::string withFile(const std::string& file, const SceneError& e) {
    std::string what = e.what();
    if (what.rfind(file, 0) == 0) return what;
    return file + ": " + what;
}

struct BuiltFile {
    std::vector<std::unique_ptr<GameObject>> roots;
};

// Builds all roots of a document without adding them to the World or activating them, which is
// left to the caller. When something throws, the roots built so far are freed with `out`. A scene
// may hold only "objects" and a template file only "template", and a template gives exactly one
// root.
BuiltFile buildFile(const std::string& file, const std::shared_ptr<const Json>& doc, bool isScene) {
    LoadContext ctx;
    ctx.file = std::make_shared<const std::string>(file);
    BuiltFile out;
    try {
        if (isScene) {
            if (!doc->is_object() || !doc->contains("objects") || !(*doc)["objects"].is_array())
                throw SceneError("expected {\"objects\": [...]}");
            for (auto it = doc->begin(); it != doc->end(); ++it)
                if (it.key() != "objects") throw SceneError(it.key() + ": unknown field");
            const Json& objs = (*doc)["objects"];
            static const std::string kObjects = "objects";
            for (size_t i = 0; i < objs.size(); ++i)
                out.roots.push_back(buildNode(objs[i], FieldPlace{nullptr, &kObjects, nullptr, i}, ctx, doc, 0, nullptr, 0));
        } else {
            if (!doc->is_object() || !doc->contains("template") || doc->size() != 1)
                throw SceneError("expected {\"template\": {...}}");
            static const std::string kTemplate = "template";
            out.roots.push_back(buildNode((*doc)["template"], FieldPlace{nullptr, &kTemplate}, ctx, doc, 0, nullptr, 0));
        }
        // Collected after the last root is built, so objects may refer to other roots before or
        // after their own.
        for (auto& r : out.roots) ctx.roots.push_back(r.get());
        resolveRefs(ctx);
    } catch (const SceneError& e) {
        throw SceneError(withFile(file, e));
    }
    return out;
}

std::string assetFile(const std::string& relative) { return Application::assetsPath() + "/" + relative; }

std::string& activeName() {
    static std::string n;
    return n;
}
// Empty means that no load is waiting.
std::string& pendingScene() {
    static std::string n;
    return n;
}
}  // namespace

// ---- GameObject helpers used by the builder

void GameObject::AddComponentRaw(std::unique_ptr<Component> c) { attachComponent(std::move(c)); }

void GameObject::adoptChild(std::unique_ptr<GameObject> child) {
    child->parent_ = this;
    // The child now hangs below another parent, so what its transform worked out before no longer
    // holds. Nothing is activated here; place or loadSceneNow does that for the finished tree.
    child->transform_.markStale();
    children_.push_back(std::move(child));
}

// ---- resources

namespace {
// What one folder holds, listed once: the names that exist (a broken link does not) and the
// names without their last extension.
struct FolderListing {
    std::unordered_set<std::string> names;
    std::unordered_set<std::string> stems;
};
std::unordered_map<std::string, FolderListing>& folderCache() {
    static std::unordered_map<std::string, FolderListing> c;
    return c;
}
const FolderListing& listFolder(const fs::path& folder) {
    auto& cache = folderCache();
    // The entry is added before the folder is read, so a missing folder is remembered as empty and
    // not listed again. Files added later go unnoticed until clearCache. References into an
    // unordered_map survive later insertions, so the returned one stays good until then.
    auto [it, added] = cache.try_emplace(folder.native());
    if (!added) return it->second;
    std::error_code ec;
    // A missing folder, or a file in a folder's place, lists as empty.
    for (fs::directory_iterator d(folder, ec), end; !ec && d != end; d.increment(ec)) {
        const fs::path& entry = d->path();
        std::error_code ignored;
        // Only links are tested for a target, which spares a file system call for the ordinary
        // entries.
        if (!d->is_symlink(ignored) || fs::exists(entry, ignored)) it->second.names.insert(entry.filename().native());
        it->second.stems.insert(entry.stem().native());
    }
    return it->second;
}
}  // namespace

// Answers for a path below the assets folder, with or without its last extension: with
// "UI/door.json" on disk, both "UI/door.json" and "UI/door" are found. A path containing ".." is
// never found. Both answers are cached, so a missing file stays missing until clearCache.
bool Resources::exists(const std::string& path) {
    auto& cache = existsCache();
    auto it = cache.find(path);
    if (it != cache.end()) return it->second;
    bool found = false;
    if (path.find("..") == std::string::npos) {
        fs::path full = fs::path(Application::assetsPath()) / path;
        const fs::path name = full.filename();
        if (name.empty() || name == ".") {
            // A folder named by its own path ("UI/", "UI/.").
            std::error_code ec;
            found = fs::exists(full, ec);
        } else {
            const FolderListing& folder = listFolder(full.parent_path());
            // Comparing with listed names means that upper and lower case must match, even where
            // the file system itself would not care.
            found = folder.names.count(name.native()) > 0 || folder.stems.count(name.native()) > 0;
        }
    }
    cache[path] = found;
    return found;
}

namespace {
std::unordered_map<std::string, std::shared_ptr<const Template>>& templateCache() {
    static std::unordered_map<std::string, std::shared_ptr<const Template>> c;
    return c;
}
// The cached templates known to build: checked once by a trial build, or built whole in place.
std::unordered_set<std::string>& checkedTemplates() {
    static std::unordered_set<std::string> c;
    return c;
}
void markTemplateChecked(const std::string& path) { checkedTemplates().insert(path); }
}  // namespace

namespace {
// Returns the parsed template from the cache or reads it from disk. With check set, it also builds
// the template once and throws the result away, so errors show at loading; without it, the caller
// builds the template itself and marks it when that works.
std::shared_ptr<const Template> loadTemplateOrThrow(const std::string& path, bool check) {
    auto& cache = templateCache();
    if (auto it = cache.find(path); it != cache.end()) {
        // An entry cached by an unchecked load gets its trial build at the first checked request.
        if (check && !checkedTemplates().count(path)) {
            buildFile(it->second->file, it->second->document, false);
            markTemplateChecked(path);
        }
        return it->second;
    }
    // Tested only for paths not in the cache, as a refused path never gets into it.
    if (path.empty() || path.find("..") != std::string::npos) throw SceneError("template path '" + path + "' is not allowed");
    std::string file = assetFile(path + ".json");
    auto doc = parseFile(file);
    if (check) {
        buildFile(file, doc, false);  // checked once, here
        markTemplateChecked(path);
    }
    auto t = std::make_shared<Template>();
    t->path = path;
    t->file = file;
    t->fileName = std::make_shared<const std::string>(file);
    t->document = doc;
    // Reached only after parsing and the wanted check have passed, so a failed template is not
    // cached and the next request reads the file again.
    cache[path] = t;
    return t;
}
}  // namespace

// Turns a failure into a log entry and null, which callers must test for.
std::shared_ptr<const Template> Resources::loadTemplate(const std::string& path) {
    try {
        return loadTemplateOrThrow(path);
    } catch (const SceneError& e) {
        Debug::LogError(std::string("Template load failed: ") + e.what());
        return nullptr;
    }
}

std::optional<std::string> Resources::loadText(const std::string& path) {
    if (path.find("..") != std::string::npos) return std::nullopt;
    // The first file that can be read wins: "texts/intro" tries that very name, then
    // "texts/intro.json", then "texts/intro.txt".
    for (const char* ext : {"", ".json", ".txt"})
        if (auto t = readFile(assetFile(path + ext))) return t;
    return std::nullopt;
}

// Comes in no fixed order and may include templates that were loaded but not yet checked.
std::vector<std::shared_ptr<const Template>> Resources::cachedTemplates() {
    std::vector<std::shared_ptr<const Template>> out;
    out.reserve(templateCache().size());
    for (const auto& [path, t] : templateCache()) out.push_back(t);
    return out;
}

// The caches go together: a template read again may have changed, so an old entry among the
// checked ones would skip its trial build. Templates and documents still held by callers or
// objects live on through their shared pointers.
void Resources::clearCache() {
    templateCache().clear();
    checkedTemplates().clear();
    existsCache().clear();
    folderCache().clear();
}

// ---- instantiation

namespace {
GameObject* place(std::unique_ptr<GameObject> root, GameObject* parent) {
    GameObject* raw = root.get();
    if (parent) {
        parent->adoptChild(std::move(root));
        // Only the root takes over the parent's layer; objects below it keep what the data gave
        // them.
        raw->layer = parent->layer;
    } else {
        World::get().addRoot(std::move(root));
    }
    // Comes after attaching, so the tree already has its final parent or root position when it is
    // activated.
    World::activateTree(raw);
    return raw;
}
}  // namespace

GameObject* Instantiate(const Template& tmpl, GameObject* parent) {
    try {
        // Builds a fresh tree from the parsed document each time, without reading the file again.
        auto built = buildFile(tmpl.file, tmpl.document, false);
        return place(std::move(built.roots.front()), parent);
    } catch (const SceneError& e) {
        Debug::LogError(std::string("Instantiate failed: ") + e.what());
        return nullptr;
    }
}

GameObject* Instantiate(const std::string& templatePath, GameObject* parent) {
    auto t = Resources::loadTemplate(templatePath);
    if (!t) return nullptr;
    return Instantiate(*t, parent);
}

// Copies by building the object's data node again, not by cloning its live state. Only the name
// and the local position, rotation and scale are then taken from the original; field values
// changed, or components and children added, since it was built are not carried over.
GameObject* Instantiate(GameObject* original, GameObject* parent) {
    if (!original) return nullptr;
    if (!original->source || !original->source->node) {
        Debug::LogError("Instantiate: '" + original->name + "' was not built from data and cannot be copied");
        return nullptr;
    }
    const SourceNode& src = *original->source;
    LoadContext ctx;
    ctx.file = src.fileName();
    ctx.lookInLoadedScenes = true;
    const std::string where = src.place();
    try {
        auto root = buildNode(*src.node, FieldPlace{nullptr, &where}, ctx, src.document, 0, nullptr, 0);
        ctx.roots.push_back(root.get());
        resolveRefs(ctx);
        // Done after resolveRefs, because reference paths begin with the root's name in the data,
        // and the original may have been renamed since.
        root->name = original->name;
        root->transform().setLocalPosition(original->transform().localPosition());
        root->transform().setLocalRotation(original->transform().localRotation());
        root->transform().setLocalScale(original->transform().localScale());
        return place(std::move(root), parent);
    } catch (const SceneError& e) {
        Debug::LogError("Instantiate failed: " + withFile(src.file, e));
        return nullptr;
    }
}

// ---- scenes

const std::string& SceneManager::activeSceneName() { return activeName(); }

// Only notes the name; processPendingLoad does the loading. A second call before that replaces the
// first.
void SceneManager::LoadScene(const std::string& name) { pendingScene() = name; }

bool SceneManager::loadPending() { return !pendingScene().empty(); }

Event<const std::string&>& SceneManager::sceneLoaded() {
    static Event<const std::string&> e;
    return e;
}

// Loads a scene at once and returns false, with the reason logged, when the name or the file is
// refused. The name must be a plain file name below "scenes", without a slash or "..".
bool SceneManager::loadSceneNow(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos) {
        Debug::LogError("Scene name '" + name + "' is not valid");
        return false;
    }
    std::string file = assetFile("scenes/" + name + ".json");
    BuiltFile built;
    try {
        // Built completely before the old scene is unloaded, so a broken file leaves the current
        // scene running.
        built = buildFile(file, parseFile(file), true);
    } catch (const SceneError& e) {
        Debug::LogError(std::string("Scene load failed: ") + e.what());
        return false;
    }
    auto& w = World::get();
    w.unloadActiveScene();
    w.active.name = name;
    activeName() = name;
    std::vector<GameObject*> roots;
    for (auto& r : built.roots) {
        roots.push_back(r.get());
        // All roots are handed to the World before the first is activated, so code run by that can
        // already find the others. The raw pointers are taken beforehand, since the move empties
        // the owning ones.
        w.addRoot(std::move(r));
    }
    // Activating one root can destroy another that is still to come, which is then skipped.
    for (GameObject* r : roots)
        if (!r->isDestroyed()) World::activateTree(r);
    sceneLoaded().raise(name);
    return true;
}

void SceneManager::processPendingLoad() {
    if (pendingScene().empty()) return;
    std::string name = pendingScene();
    // Cleared before loading, so a LoadScene called while this scene starts up is kept for the
    // next call and not wiped out.
    pendingScene().clear();
    loadSceneNow(name);
}

// Builds the file fully, references and nested templates included, and throws the objects away.
// The path is used as given, not looked up below the assets folder, and `error` is written only on
// failure.
bool SceneManager::validateFile(const std::string& file, std::string& error) {
    try {
        auto doc = parseFile(file);
        // A document without "objects" is checked as a template, so one that is neither fails with
        // the message for templates.
        bool isScene = doc->is_object() && doc->contains("objects");
        buildFile(file, doc, isScene);  // never woken; dropped here
        return true;
    } catch (const SceneError& e) {
        error = e.what();
        return false;
    }
}

}  // namespace engine
