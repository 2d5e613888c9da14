#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/Math.h"

namespace engine {

class GameObject;
class Component;
class FieldReader;
struct SourceNode;

// Base of everything that lives in a scene. Each object owns a slot in a table with a
// generation, so a handle can tell that its object is gone without touching freed memory. The
// slot's generation moves on when the object is marked for destruction and again when it is
// freed; slots never move, so a handle checks its object with one read.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    uint32_t handleSlot() const { return slot_; }
    uint32_t handleGeneration() const { return generation_; }
    const uint32_t* liveGeneration() const { return live_; }
    // False once the object is freed or marked for destruction.
    static bool alive(uint32_t slot, uint32_t generation);

protected:
    // Every handle to the object reads as none from now on.
    void retireHandles();

private:
    uint32_t slot_;
    uint32_t generation_;
    uint32_t* live_;
};

// A reference that reads as none once its object is destroyed (or marked for destruction).
template <typename T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* p) { reset(p); }
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Handle(const Handle<U>& o) { reset(o.get()); }

    void reset(T* p = nullptr) {
        ptr_ = p;
        if (p) { live_ = p->liveGeneration(); gen_ = p->handleGeneration(); }
    }
    T* get() const { return (ptr_ && *live_ == gen_) ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Handle& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }

private:
    T* ptr_ = nullptr;
    const uint32_t* live_ = nullptr;
    uint32_t gen_ = 0;
};

class Transform;

// Places a transform when something reads or writes it, for values only a look at the object
// needs (a glow turned to the camera): a frame nobody looks at then does none of that work.
class Placer {
public:
    virtual void place(Transform& t) = 0;

protected:
    ~Placer() = default;
};

class Transform {
public:
    explicit Transform(GameObject* owner) : owner_(owner) {}

    const Vector3& localPosition() const {
        settle();
        return localPosition_;
    }
    void setLocalPosition(Vector3 p) {
        settle();
        localPosition_ = p;
        markStale();
    }
    const Quaternion& localRotation() const {
        settle();
        return localRotation_;
    }
    void setLocalRotation(Quaternion r) {
        settle();
        localRotation_ = r;
        markStale();
    }
    const Vector3& localScale() const {
        settle();
        return localScale_;
    }
    void setLocalScale(Vector3 s) {
        settle();
        localScale_ = s;
        markStale();
    }

    // The placer asked to place this transform once `owePlacement` says its place is out of date;
    // nullptr for none (what the owner sets before it goes away).
    Placer* placer() const { return placer_; }
    void setPlacer(Placer* placer) {
        placer_ = placer;
        owed_ = false;
    }
    // For a placer that goes away: if it places this transform, what it owes is placed first
    // (unless the object goes too) and the transform is left without a placer.
    void releasePlacer(const Placer* placer);
    // Its place is out of date: the placer places it before the next read or write of it, or of
    // anything below it, sees it.
    void owePlacement() {
        if (!placer_) return;
        owed_ = true;
        markStale();
    }

    GameObject* gameObject() const { return owner_; }
    Transform* parent() const;

    // Reads are inline: most of them find the kept world values fresh.
    Vector3 position() const {
        refreshWorld();
        return worldPosition_;
    }
    void setPosition(Vector3 world);
    Quaternion rotation() const {
        refreshWorld();
        return worldRotation_;
    }
    void setRotation(Quaternion world);
    // setPosition then setRotation, with the parent's world values read once.
    void setPositionAndRotation(Vector3 world, Quaternion worldRotation);
    Vector3 lossyScale() const;
    Vector3 localEulerAngles() const { return localRotation().eulerAngles(); }
    void setLocalEulerAngles(Vector3 e) { setLocalRotation(Quaternion::Euler(e)); }
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void setEulerAngles(Vector3 e) { setRotation(Quaternion::Euler(e)); }

    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }

    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;
    void Translate(Vector3 delta) { setLocalPosition(localPosition() + delta); }
    void Rotate(Vector3 eulerDeg) { setLocalRotation(localRotation() * Quaternion::Euler(eulerDeg)); }

    // Child look-ups by name or "a/b/c" path, inactive children included.
    Transform* Find(const std::string& path) const;
    int childCount() const;
    Transform* GetChild(int index) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    void SetParent(Transform* parent, bool worldPositionStays = true);

private:
    friend class GameObject;
    // The world values are kept and made again only after a change above them: a write marks its
    // subtree stale (a stale object's subtree is stale too, so the marking stops there), and a
    // read of a fresh object is a load. A parent notes when a child was made fresh, so marking an
    // object whose children nobody read walks none of them.
    void markStale() {
        if (!stale_) markSubtreeStale();
    }
    void markSubtreeStale();
    void refreshWorld() const {
        if (stale_) remakeWorld();
    }
    void remakeWorld() const;
    void settle() const {
        if (owed_) placeNow();
    }
    void placeNow() const;

    GameObject* owner_;
    Placer* placer_ = nullptr;
    Vector3 localPosition_{};
    Quaternion localRotation_{};
    Vector3 localScale_{1, 1, 1};
    mutable Vector3 worldPosition_{};
    mutable Quaternion worldRotation_{};
    mutable Vector3 worldScale_{1, 1, 1};
    mutable bool stale_ = true;
    // Set when a child's world values are made; cleared once every child is stale again.
    mutable bool freshChild_ = false;
    // Set by owePlacement, cleared as the placer is asked; an owed transform is stale too.
    mutable bool owed_ = false;
};

class GameObject final : public Object {
public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject() override;

    // A new object at the root of the active scene, or under a parent.
    static GameObject* create(const std::string& name, GameObject* parent = nullptr);

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool value);

    GameObject* parent() const { return parent_; }
    const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
    void setParent(GameObject* newParent, bool worldPositionStays = true);
    int siblingIndex() const;
    void setSiblingIndex(int index);

    bool compareTag(const std::string& t) const { return tag == t; }
    // Objects below this one with the tag, depth first in sibling order, inactive ones included.
    GameObject* findChildWithTag(const std::string& t) const;
    std::vector<GameObject*> findChildrenWithTag(const std::string& t) const;
    bool isDestroyed() const { return destroyPending_; }
    const std::string& sceneName() const;

    template <typename T, typename... A>
    T* AddComponent(A&&... args);
    Component* addComponentByType(const std::string& typeName);
    // Used by the scene builder: attach without waking, adopt a built child.
    void AddComponentRaw(std::unique_ptr<Component> c);
    void adoptChild(std::unique_ptr<GameObject> child);

    template <typename T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !isComponentDestroyed(c.get())) return t;
        return nullptr;
    }
    template <typename T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !isComponentDestroyed(c.get())) out.push_back(t);
        return out;
    }
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (auto& ch : children_)
            if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <typename T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (auto* t : GetComponents<T>()) out.push_back(t);
        for (auto& ch : children_) ch->GetComponentsInChildren<T>(out, includeInactive);
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Active objects of the loaded scenes, by name or by tag; nothing when none.
    static GameObject* Find(const std::string& nameOrPath);
    static GameObject* FindWithTag(const std::string& tag);
    static std::vector<GameObject*> FindGameObjectsWithTag(const std::string& tag);

    // Where the object came from, so a copy can be rebuilt the way it was made.
    std::shared_ptr<const SourceNode> source;

private:
    friend class Transform;
    friend class Component;
    friend class World;
    void attachComponent(std::unique_ptr<Component> c);
    static bool isComponentDestroyed(const Component* c);
    void refreshActive(bool parentActive);

    Transform transform_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroyPending_ = false;
    bool constructing_ = false;
    GameObject* parent_ = nullptr;
    std::string scene_;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

class RoutineHandle;
class Routine;
class PassList;

class Component : public Object {
public:
    Component();
    ~Component() override;

    GameObject* gameObject() const { return gameObject_; }
    Transform& transform() const { return gameObject_->transform(); }
    const std::string& name() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool value);
    bool isActiveAndEnabled() const;
    bool isDestroyed() const { return destroyPending_; }
    const std::string& typeName() const { return typeName_; }
    // Passed by in update and lateUpdate for now (see setIdle).
    bool idle() const { return idle_; }

    // Lifecycle, in the order the frame loop calls them.
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void lateUpdate() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    // The application went to the background (true) or came back to the front (false);
    // delivered between frames by Engine::applicationPause.
    virtual void onApplicationPause(bool /*paused*/) {}

    // Scene data: each component reads its own fields.
    virtual void readFields(FieldReader&) {}

    // Routines run on this component and stop when its object is deactivated or destroyed.
    RoutineHandle startRoutine(Routine routine);
    void stopRoutine(const RoutineHandle& handle);
    void stopAllRoutines();

    // Delayed calls by name, on scaled time.
    void invoke(const std::string& name, float delaySeconds, std::function<void()> fn);
    void invokeRepeating(const std::string& name, float delaySeconds, float rateSeconds, std::function<void()> fn);
    void cancelInvoke(const std::string& name);
    void cancelInvoke();
    bool isInvoking(const std::string& name) const;
    bool isInvoking() const;

    // Text messages delivered by name to this object (the platform kits answer this way).
    void onMessage(const std::string& method, std::function<void(const std::string&)> fn);
    bool receiveMessage(const std::string& method, const std::string& text);

    template <typename T>
    T* GetComponent() const { return gameObject_ ? gameObject_->GetComponent<T>() : nullptr; }

    // Which of start, update and lateUpdate a component type has of its own; the frame calls
    // a component only in the passes it has. A type that cannot be told counts as having all.
    enum Pass : uint8_t { kStart = 1, kUpdate = 2, kLateUpdate = 4, kAllPasses = 7 };
    template <typename T>
    static constexpr uint8_t passesOf();

protected:
    // Around a re-parenting that keeps the object's place: a component that places its object
    // itself (a rect keeps its screen point) notes the place first and answers true after,
    // so the 3D position is left as it is.
    virtual void notePlaceBeforeReparent() {}
    virtual bool keepPlaceAfterReparent() { return false; }

    // A component whose update and lateUpdate would do nothing for now (a pooled vehicle) says
    // so, and the frame passes it by until it says otherwise. It keeps its place in the frame's
    // order; woken by a component called before it in a pass, it is called later in that pass.
    void setIdle(bool idle);

private:
    friend class GameObject;
    friend class World;
    friend class PassList;
    friend class ComponentRegistry;
    friend void Destroy(Component* c);
    GameObject* gameObject_ = nullptr;
    std::string typeName_;
    bool enabled_ = true;
    bool awoken_ = false;
    bool live_ = false;  // onEnable called and no onDisable since
    bool started_ = false;
    bool destroyPending_ = false;
    uint8_t passes_ = kAllPasses;
    uint8_t listed_ = 0;  // the pass lists it is in
    bool queuedToStart_ = false;
    bool idle_ = false;
    uint64_t order_ = 0;  // creation order once registered with the world; 0 before
    std::vector<std::pair<std::string, std::function<void(const std::string&)>>> messages_;
};

namespace detail {
// True unless T's own `name` is found to be Component's: an override, or one that cannot be taken.
#define VANTORIA_OWN_PASS(name)                                                                   \
    template <typename T>                                                                          \
    constexpr bool own_##name() {                                                                  \
        if constexpr (requires { &T::name; })                                                      \
            return !std::is_same_v<decltype(&T::name), void (Component::*)()>;                     \
        else                                                                                       \
            return true;                                                                           \
    }
VANTORIA_OWN_PASS(start)
VANTORIA_OWN_PASS(update)
VANTORIA_OWN_PASS(lateUpdate)
#undef VANTORIA_OWN_PASS
}  // namespace detail

template <typename T>
constexpr uint8_t Component::passesOf() {
    return static_cast<uint8_t>((detail::own_start<T>() ? kStart : 0) | (detail::own_update<T>() ? kUpdate : 0) |
                                (detail::own_lateUpdate<T>() ? kLateUpdate : 0));
}

template <typename T, typename... A>
T* GameObject::AddComponent(A&&... args) {
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = c.get();
    static_cast<Component*>(raw)->passes_ = Component::passesOf<T>();
    attachComponent(std::move(c));
    return raw;
}

// Marks for destruction at the end of the frame; handles read as none at once.
void Destroy(GameObject* obj);
void Destroy(Component* c);
void Destroy(GameObject* obj, float delaySeconds);
void DestroyImmediate(GameObject* obj);
void DontDestroyOnLoad(GameObject* obj);

// The first component of the type on an active object of the loaded scenes.
Component* findObjectOfType(const std::function<bool(Component*)>& match, bool includeInactive);
template <typename T>
T* FindObjectOfType(bool includeInactive = false) {
    return dynamic_cast<T*>(findObjectOfType([](Component* c) { return dynamic_cast<T*>(c) != nullptr; }, includeInactive));
}
std::vector<Component*> findObjectsOfType(const std::function<bool(Component*)>& match, bool includeInactive);
template <typename T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    std::vector<T*> out;
    for (Component* c : findObjectsOfType([](Component* x) { return dynamic_cast<T*>(x) != nullptr; }, includeInactive))
        out.push_back(static_cast<T*>(c));
    return out;
}

// Moves on whenever a look-up by type could answer differently from before: a component is
// registered with the world or an object comes active. A miss is kept until it moves on.
struct Findable {
    static inline uint64_t epoch = 1;
};

// Class-wide instance accessor: remembers the object and looks it up in the loaded scenes when none is held.
// A look-up that finds nothing is not repeated until something that could be found appears.
template <typename T>
class InstanceSlot {
public:
    T* get() {
        if (T* t = handle_.get()) return t;
        if (missedAt_ == Findable::epoch) return nullptr;
        handle_.reset(FindObjectOfType<T>());
        T* t = handle_.get();
        missedAt_ = t ? 0 : Findable::epoch;
        return t;
    }
    T* peek() const { return handle_.get(); }
    void set(T* t) {
        handle_.reset(t);
        missedAt_ = 0;
    }
    void clear() {
        handle_.reset();
        missedAt_ = 0;
    }

private:
    Handle<T> handle_;
    uint64_t missedAt_ = 0;
};

inline Transform* Transform::parent() const { return owner_->parent() ? &owner_->parent()->transform() : nullptr; }

}  // namespace engine
