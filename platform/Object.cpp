/*
 * Runs the life of game objects: handles, transforms, the object tree, components and destruction.
 * Parents own their children and World owns the roots, so raw pointers passed around here are only
 * borrowed. Activity flows down the tree through refreshActive, which wakes components once and
 * switches them live or not. World positions are cached and recomputed on reading after something
 * above has changed. Destroy marks and queues, while handles are checked against per-slot
 * generations so that stale ones can be recognised. The shared slot table takes no lock, so
 * objects must not be created or destroyed on two threads at once.
 */
#include "platform/Object.h"

#include <algorithm>
#include <cstring>

#include "platform/Log.h"
#include "platform/Routine.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/World.h"

namespace engine {

namespace {
// Generations in fixed blocks that are never moved or freed: handles point into them, and objects
// still alive at exit release their slots after other statics are gone.
struct SlotTable {
    static constexpr uint32_t kBlock = 4096;
    // Growing this vector moves only the block pointers, so addresses inside the blocks stay good.
    std::vector<uint32_t*> blocks;
    uint32_t count = 0;
    std::vector<uint32_t> freeList;
    // Slot 5000 is entry 904 of block 1.
    uint32_t* at(uint32_t slot) { return &blocks[slot / kBlock][slot % kBlock]; }
};
SlotTable& slotTable() {
    static SlotTable* t = new SlotTable;
    return *t;
}
}  // namespace

Object::Object() {
    auto& t = slotTable();
    if (!t.freeList.empty()) {
        slot_ = t.freeList.back();
        t.freeList.pop_back();
    } else {
        slot_ = t.count++;
        if (slot_ / SlotTable::kBlock >= t.blocks.size()) {
            t.blocks.push_back(new uint32_t[SlotTable::kBlock]);
            // Starting at 1 means generation 0 does not match a fresh slot.
            std::fill_n(t.blocks.back(), SlotTable::kBlock, 1u);
        }
    }
    live_ = t.at(slot_);
    // A reused slot carries on from its raised number, so handles to the former object do not
    // match the new one.
    generation_ = *live_;
}

Object::~Object() {
    // The number must be raised before the slot can be handed out again.
    retireHandles();
    slotTable().freeList.push_back(slot_);
}

void Object::retireHandles() {
    // Destroy on a component retires its handles early and the destructor calls this again; the
    // comparison makes only the first call count.
    if (*live_ == generation_) ++*live_;
}

bool Object::alive(uint32_t slot, uint32_t generation) {
    auto& t = slotTable();
    // The range test comes first because at would index past the blocks for a slot never handed
    // out.
    return slot < t.count && *t.at(slot) == generation;
}

// ---- Transform


void Transform::markSubtreeStale() {
    stale_ = true;
    // remakeWorld sets this flag on the parent when a child takes its world values from it. While
    // it is clear, no child has done so since the last marking, so the walk can stop here.
    if (!freshChild_) return;
    for (auto& ch : owner_->children_) ch->transform_.markStale();
    freshChild_ = false;
}

void Transform::placeNow() const {
    // Cleared before the call, so the placer's own use of the transform does not find the
    // placement still owed.
    owed_ = false;
    // The transform is only read here, but the placer writes it: reads settle what is owed.
    placer_->place(const_cast<Transform&>(*this));
}

void Transform::releasePlacer(const Placer* placer) {
    // Only the current placer can be released; a request from one already replaced changes
    // nothing.
    if (!placer_ || placer_ != placer) return;
    // Settling must come before the placer is removed, as the placer does that work.
    if (!owner_->isDestroyed()) settle();
    setPlacer(nullptr);
}

void Transform::remakeWorld() const {
    // An owed placement may write the local values used below, so it has to run first.
    settle();
    if (const Transform* p = parent()) {
        p->refreshWorld();
        worldRotation_ = p->worldRotation_ * localRotation_;
        worldScale_ = Vector3::Scale(p->worldScale_, localScale_);
        // Parent scale, then rotation, then offset: local (1, 0, 0) under an unrotated parent at
        // (10, 0, 0) with scale 2 lands at (12, 0, 0).
        worldPosition_ = p->worldRotation_ * Vector3::Scale(p->worldScale_, localPosition_) + p->worldPosition_;
        // Without this, a later change of the parent would not be passed down to this cached
        // result.
        p->freshChild_ = true;
    } else {
        worldRotation_ = localRotation_;
        worldScale_ = localScale_;
        worldPosition_ = localPosition_;
    }
    stale_ = false;
}

void Transform::setPosition(Vector3 world) {
    // A placement still owed could otherwise run later and overwrite the position given here.
    settle();
    Transform* p = parent();
    setLocalPosition(p ? p->InverseTransformPoint(world) : world);
}
void Transform::setRotation(Quaternion world) {
    settle();
    Transform* p = parent();
    // Undoes world = parent * local by multiplying with the parent's inverse on the left.
    setLocalRotation(p ? p->rotation().inverse() * world : world);
}
void Transform::setPositionAndRotation(Vector3 world, Quaternion worldRotation) {
    settle();
    Transform* p = parent();
    if (!p) {
        localPosition_ = world;
        localRotation_ = worldRotation;
        markStale();
        return;
    }
    // The same arithmetic as InverseTransformPoint and setRotation, so the values match theirs.
    p->refreshWorld();
    // Both values share one refresh and one inverse, and the subtree is marked stale once instead
    // of twice.
    const Quaternion inverse = p->worldRotation_.inverse();
    const Vector3 d = inverse * (world - p->worldPosition_);
    const Vector3 s = p->worldScale_;
    localPosition_ = {s.x != 0 ? d.x / s.x : 0, s.y != 0 ? d.y / s.y : 0, s.z != 0 ? d.z / s.z : 0};
    localRotation_ = inverse * worldRotation;
    markStale();
}
Vector3 Transform::lossyScale() const {
    refreshWorld();
    return worldScale_;
}
Vector3 Transform::TransformPoint(Vector3 local) const {
    refreshWorld();
    Vector3 v = worldRotation_ * Vector3::Scale(worldScale_, local);
    return v + worldPosition_;
}
Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    refreshWorld();
    // Reverses TransformPoint step by step: offset, rotation, then scale. An axis with zero scale
    // cannot be undone and gives 0.
    Vector3 d = worldRotation_.inverse() * (world - worldPosition_);
    Vector3 s = worldScale_;
    return {s.x != 0 ? d.x / s.x : 0, s.y != 0 ? d.y / s.y : 0, s.z != 0 ? d.z / s.z : 0};
}

// Follows a path such as "a/b" one level of direct children at a time. Inactive children are
// found, destroyed ones are skipped. The first child with a matching name is taken, and later ones
// of that name are not tried if the rest of the path fails.
Transform* Transform::Find(const std::string& path) const {
    const GameObject* node = owner_;
    size_t start = 0;
    // The equal case lets a path ending in a slash look for a child with an empty name.
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        const GameObject* next = nullptr;
        for (auto& ch : node->children())
            if (ch->name == part && !ch->isDestroyed()) { next = ch.get(); break; }
        if (!next) return nullptr;
        node = next;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return node == owner_ ? nullptr : &const_cast<GameObject*>(node)->transform();
}
int Transform::childCount() const { return static_cast<int>(owner_->children().size()); }
Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return &owner_->children()[static_cast<size_t>(index)]->transform();
}
int Transform::GetSiblingIndex() const { return owner_->siblingIndex(); }
void Transform::SetSiblingIndex(int index) { owner_->setSiblingIndex(index); }
// setSiblingIndex caps the index at the end of the list, so a huge number means last.
void Transform::SetAsLastSibling() { owner_->setSiblingIndex(1 << 30); }
void Transform::SetParent(Transform* p, bool worldPositionStays) {
    owner_->setParent(p ? p->gameObject() : nullptr, worldPositionStays);
}

// ---- GameObject

GameObject::GameObject(std::string n) : name(std::move(n)), transform_(this) {}

GameObject::~GameObject() {
    // Children first, then our components, so nothing outlives what it points at.
    children_.clear();
    components_.clear();
}

// The parent or World owns the new object; the returned pointer is borrowed. The object is linked
// in before its activity is worked out from the parent's.
GameObject* GameObject::create(const std::string& name, GameObject* parent) {
    auto obj = std::make_unique<GameObject>(name);
    GameObject* raw = obj.get();
    if (parent) {
        raw->parent_ = parent;
        raw->layer = parent->layer;
        parent->children_.push_back(std::move(obj));
        raw->refreshActive(parent->activeInHierarchy_);
    } else {
        World::get().addRoot(std::move(obj));
        raw->refreshActive(true);
    }
    return raw;
}

const std::string& GameObject::sceneName() const {
    const GameObject* g = this;
    while (g->parent_) g = g->parent_;
    return g->scene_;
}

void GameObject::SetActive(bool value) {
    if (activeSelf_ == value) return;
    activeSelf_ = value;
    // While the object is being built only the wish is recorded.
    if (constructing_) return;
    refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

// Brings this object and its subtree in line with the parent's state. Children keep their own
// activeSelf_, so a child switched off by its parent comes back with it, while one switched off
// itself stays off.
void GameObject::refreshActive(bool parentActive) {
    bool now = parentActive && activeSelf_ && !destroyPending_;
    // No change here means none for the children either, so the walk ends early.
    if (now == activeInHierarchy_ || constructing_) return;
    activeInHierarchy_ = now;
    if (now) {
        if (!components_.empty()) ++Findable::epoch;
        // Counted by index because awake may add components, which can move the vector's storage
        // and would break iterators.
        for (size_t i = 0; i < components_.size(); ++i) {
            Component* c = components_[i].get();
            if (c->destroyPending_) continue;
            // The flag is set before the call, so awake runs once even if it leads back here.
            if (!c->awoken_) { c->awoken_ = true; c->awake(); }
            if (!activeInHierarchy_) return;  // awake may deactivate us
            // Tested after awake, which may have disabled or destroyed the component.
            if (c->enabled_ && !c->destroyPending_) World::setComponentLive(c, true);
        }
    } else {
        for (size_t i = 0; i < components_.size(); ++i) {
            Component* c = components_[i].get();
            World::setComponentLive(c, false);
            c->stopAllRoutines();
        }
    }
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->refreshActive(activeInHierarchy_);
}

void GameObject::setParent(GameObject* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    // Climbs from the new parent to its root; meeting this object on the way would make the tree a
    // loop that owns itself.
    for (GameObject* p = newParent; p; p = p->parent_)
        if (p == this) { Debug::LogError("Cannot parent '" + name + "' under its own child"); return; }
    // Taken while the old parent is still linked, since the world values depend on it.
    Vector3 worldPos = transform_.position();
    Quaternion worldRot = transform_.rotation();
    if (worldPositionStays)
        for (auto& c : components_)
            if (!c->destroyPending_) c->notePlaceBeforeReparent();
    // Holds ownership while the object is in neither list; without it, erasing the old entry would
    // delete the object.
    std::unique_ptr<GameObject> self;
    // Must be read before parent_ changes, as the name comes from the old root.
    std::string sceneOf = sceneName();
    if (parent_) {
        auto& sib = parent_->children_;
        auto it = std::find_if(sib.begin(), sib.end(), [this](auto& u) { return u.get() == this; });
        self = std::move(*it);
        sib.erase(it);
    } else {
        self = World::get().takeRoot(this);
    }
    parent_ = newParent;
    transform_.markStale();
    if (newParent) {
        newParent->children_.push_back(std::move(self));
    } else {
        // A child that becomes a root stays in the scene of its former root, and goes among the
        // survivors if that is where it was.
        scene_ = sceneOf;
        World::get().addRoot(std::move(self), sceneOf == World::get().survivors.name);
    }
    if (worldPositionStays) {
        // Components may restore the place in their own way. All of them are asked, and if one
        // reports success the general restore below is skipped.
        bool placed = false;
        for (auto& c : components_)
            if (!c->destroyPending_ && c->keepPlaceAfterReparent()) placed = true;
        if (!placed) {
            transform_.setPosition(worldPos);
            transform_.setRotation(worldRot);
        }
    }
    // Last, so that components woken by the move already see the new parent and place.
    refreshActive(newParent ? newParent->activeInHierarchy_ : true);
}

int GameObject::siblingIndex() const {
    if (parent_) {
        auto& sib = parent_->children_;
        for (size_t i = 0; i < sib.size(); ++i)
            if (sib[i].get() == this) return static_cast<int>(i);
        return 0;
    }
    auto& w = World::get();
    // Roots live in two lists, and the index counts within the one that holds this object.
    for (auto* list : {&w.active.roots, &w.survivors.roots})
        for (size_t i = 0; i < list->size(); ++i)
            if ((*list)[i].get() == this) return static_cast<int>(i);
    return 0;
}

void GameObject::setSiblingIndex(int index) {
    auto& w = World::get();
    std::vector<std::unique_ptr<GameObject>>* list = nullptr;
    if (parent_) list = &parent_->children_;
    else {
        for (auto* l : {&w.active.roots, &w.survivors.roots})
            for (auto& u : *l)
                if (u.get() == this) list = l;
    }
    if (!list) return;
    auto it = std::find_if(list->begin(), list->end(), [this](auto& u) { return u.get() == this; });
    auto self = std::move(*it);
    list->erase(it);
    // The index applies after removal: moving A to 1 in A, B, C first leaves B, C and then gives
    // B, A, C. Negative values mean first, too large ones last.
    size_t at = index < 0 ? 0 : std::min(static_cast<size_t>(index), list->size());
    list->insert(list->begin() + static_cast<long>(at), std::move(self));
}

void GameObject::attachComponent(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->gameObject_ = this;
    // typeid on the object itself gives its real class, not Component.
    if (raw->typeName_.empty()) raw->typeName_ = ComponentRegistry::nameOf(typeid(*raw));
    // Stored before awake runs, so the object already owns the component by then.
    components_.push_back(std::move(c));
    if (constructing_) return;  // registered and woken when the built tree goes live
    World::get().registerComponent(raw);
    // On an inactive object waking is left to refreshActive, when the object first becomes active.
    if (activeInHierarchy_) {
        raw->awoken_ = true;
        raw->awake();
        // Checked again because awake may have disabled the component, switched off the object or
        // asked for destruction.
        if (raw->enabled_ && activeInHierarchy_ && !raw->destroyPending_) World::setComponentLive(raw, true);
    }
}

Component* GameObject::addComponentByType(const std::string& typeName) {
    auto c = ComponentRegistry::create(typeName);
    if (!c) return nullptr;
    Component* raw = c.get();
    attachComponent(std::move(c));
    return raw;
}

bool GameObject::isComponentDestroyed(const Component* c) { return c->destroyPending_; }

namespace {
// Depth first, a parent before its children and a whole branch before the next sibling. An
// inactive object hides its entire subtree.
GameObject* findByName(const std::vector<std::unique_ptr<GameObject>>& list, const std::string& name) {
    for (auto& g : list) {
        if (!g->activeInHierarchy() || g->isDestroyed()) continue;
        if (g->name == name) return g.get();
        if (auto* f = findByName(g->children(), name)) return f;
    }
    return nullptr;
}
// Visits in the same order and with the same skips as findByName. The callback must not add or
// remove objects in the lists being walked.
template <typename F>
void forEachActive(const std::vector<std::unique_ptr<GameObject>>& list, F&& f) {
    for (auto& g : list) {
        if (!g->activeInHierarchy() || g->isDestroyed()) continue;
        f(g.get());
        forEachActive(g->children(), f);
    }
}
}  // namespace

GameObject* GameObject::Find(const std::string& nameOrPath) {
    auto& w = World::get();
    if (nameOrPath.find('/') != std::string::npos) {
        // A leading slash is optional: "/UI/Panel" and "UI/Panel" both start at the root "UI" and
        // look for "Panel" below it.
        std::string path = nameOrPath[0] == '/' ? nameOrPath.substr(1) : nameOrPath;
        size_t slash = path.find('/');
        std::string rootName = path.substr(0, slash);
        for (auto* list : {&w.active.roots, &w.survivors.roots})
            for (auto& r : *list) {
                if (r->name != rootName || r->isDestroyed()) continue;
                GameObject* g = r.get();
                if (slash != std::string::npos) {
                    Transform* t = r->transform().Find(path.substr(slash + 1));
                    g = t ? t->gameObject() : nullptr;
                }
                // Only the final object has to be active. If this root has no such path or the
                // object is inactive, the next root of the same name is tried.
                if (g && g->activeInHierarchy()) return g;
            }
        return nullptr;
    }
    // The active scene wins over the survivors when both have the name.
    if (auto* g = findByName(w.active.roots, nameOrPath)) return g;
    return findByName(w.survivors.roots, nameOrPath);
}

GameObject* GameObject::FindWithTag(const std::string& t) {
    auto all = FindGameObjectsWithTag(t);
    return all.empty() ? nullptr : all.front();
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(const std::string& t) {
    std::vector<GameObject*> out;
    auto& w = World::get();
    auto pick = [&](GameObject* g) { if (g->tag == t) out.push_back(g); };
    forEachActive(w.active.roots, pick);
    forEachActive(w.survivors.roots, pick);
    return out;
}

namespace {
// Searches below g without testing g itself. Inactive objects are included, unlike in
// FindGameObjectsWithTag, but a destroyed one is skipped with all its children.
void collectTagged(const GameObject& g, const std::string& t, std::vector<GameObject*>& out, bool firstOnly) {
    for (auto& ch : g.children()) {
        // Tested for each child, so one hit also stops the outer levels of the recursion.
        if (firstOnly && !out.empty()) return;
        if (ch->isDestroyed()) continue;
        if (ch->tag == t) out.push_back(ch.get());
        collectTagged(*ch, t, out, firstOnly);
    }
}
}  // namespace

GameObject* GameObject::findChildWithTag(const std::string& t) const {
    std::vector<GameObject*> out;
    collectTagged(*this, t, out, true);
    return out.empty() ? nullptr : out.front();
}

std::vector<GameObject*> GameObject::findChildrenWithTag(const std::string& t) const {
    std::vector<GameObject*> out;
    collectTagged(*this, t, out, false);
    return out;
}

// ---- Component

Component::Component() = default;
Component::~Component() { World::forgetPasses(this); }

// Needs an attached component, as gameObject_ is not checked here.
const std::string& Component::name() const { return gameObject_->name; }

void Component::setEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    // Off an active object only the flag changes; refreshActive or attachComponent reads it later.
    if (!gameObject_ || !gameObject_->activeInHierarchy() || gameObject_->constructing_) return;
    if (value && !awoken_) { awoken_ = true; awake(); }
    World::setComponentLive(this, value && !destroyPending_);
}

void Component::setIdle(bool idle) {
    if (idle_ == idle) return;
    idle_ = idle;
    World::refreshPasses(this);
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && gameObject_ && gameObject_->activeInHierarchy() && !destroyPending_;
}

void Component::onMessage(const std::string& method, std::function<void(const std::string&)> fn) {
    for (auto& m : messages_)
        if (m.first == method) { m.second = std::move(fn); return; }
    messages_.emplace_back(method, std::move(fn));
}

bool Component::receiveMessage(const std::string& method, const std::string& text) {
    for (auto& m : messages_)
        if (m.first == method) { m.second(text); return true; }
    return false;
}

// ---- destruction and look-ups

void Destroy(GameObject* obj) {
    if (!obj || obj->isDestroyed()) return;
    // Marked at once, so a second Destroy returns early, while the object itself waits in the
    // queue.
    World::markDestroyed(obj);
    World::get().destroyQueue.push_back(obj);
}

void Destroy(GameObject* obj, float delaySeconds) {
    if (!obj) return;
    if (delaySeconds <= 0) { Destroy(obj); return; }
    // A handle is stored instead of a pointer because the object may be gone before its time
    // comes.
    World::get().delayedDestroys.push_back({Handle<GameObject>(obj), Time::timeDouble() + delaySeconds});
}

void Destroy(Component* c) {
    if (!c || c->isDestroyed()) return;
    World::setComponentLive(c, false);
    c->stopAllRoutines();
    c->cancelInvoke();
    c->destroyPending_ = true;
    // Handles stop matching now, although the component stays in memory until the queue is worked
    // through.
    c->retireHandles();
    // Comes after destroyPending_ is set, so World sees the final state.
    World::refreshPasses(c);
    World::get().componentDestroyQueue.push_back(c);
}

void DestroyImmediate(GameObject* obj) {
    if (!obj) return;
    World::get().destroyNow(obj);
}

void DontDestroyOnLoad(GameObject* obj) {
    if (!obj) return;
    while (obj->parent()) obj = obj->parent();
    // The loop above has climbed to the root, so asking for a child keeps its whole tree alive
    // across loads.
    auto& w = World::get();
    if (obj->sceneName() == w.survivors.name) return;
    auto self = w.takeRoot(obj);
    if (self) w.addRoot(std::move(self), true);
}

Component* findObjectOfType(const std::function<bool(Component*)>& match, bool includeInactive) {
    for (auto& h : World::get().components) {
        Component* c = h.get();
        // Empty handles and components without an object are passed over. Whether a component is
        // enabled is not tested, only whether its object is active.
        if (!c || !c->gameObject()) continue;
        if (!includeInactive && !c->gameObject()->activeInHierarchy()) continue;
        if (match(c)) return c;
    }
    return nullptr;
}

// Applies the same filters as findObjectOfType but gathers all matches, in the order World lists
// its components.
std::vector<Component*> findObjectsOfType(const std::function<bool(Component*)>& match, bool includeInactive) {
    std::vector<Component*> out;
    for (auto& h : World::get().components) {
        Component* c = h.get();
        if (!c || !c->gameObject()) continue;
        if (!includeInactive && !c->gameObject()->activeInHierarchy()) continue;
        if (match(c)) out.push_back(c);
    }
    return out;
}

}  // namespace engine
