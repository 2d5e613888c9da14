#pragma once
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

// A multicast event. Handlers run in the order they were added; a raise calls the handlers
// present when it began, so a handler may remove itself or others while it runs.
// Removal is by identity: the id returned by add, or the (object, member) pair it was added with.
template <typename... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;
    using Id = uint64_t;

    Id add(Handler h) { return addEntry(nullptr, {}, std::move(h)); }

    template <typename T>
    Id add(T* obj, void (T::*method)(Args...)) {
        return addEntry(obj, memberKey(method), [obj, method](Args... a) { (obj->*method)(a...); });
    }

    void remove(Id id) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if ((*it)->id == id) { (*it)->removed = true; entries_.erase(it); return; }
    }

    template <typename T>
    void remove(T* obj, void (T::*method)(Args...)) {
        auto key = memberKey(method);
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if ((*it)->owner == obj && (*it)->member == key) { (*it)->removed = true; entries_.erase(it); return; }
    }

    // Removes every handler added with this object.
    void removeAll(const void* obj) {
        for (auto it = entries_.begin(); it != entries_.end();) {
            if ((*it)->owner == obj) { (*it)->removed = true; it = entries_.erase(it); }
            else ++it;
        }
    }

    void clear() {
        for (auto& e : entries_) e->removed = true;
        entries_.clear();
    }

    void operator()(Args... args) const { raise(args...); }
    void raise(Args... args) const {
        if (entries_.empty()) return;
        auto snapshot = entries_;
        for (auto& e : snapshot) e->fn(args...);
    }

    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

private:
    struct Entry {
        Id id;
        const void* owner;
        std::vector<unsigned char> member;
        Handler fn;
        bool removed = false;
    };

    template <typename M>
    static std::vector<unsigned char> memberKey(M method) {
        std::vector<unsigned char> key(sizeof(M));
        std::memcpy(key.data(), &method, sizeof(M));
        return key;
    }

    Id addEntry(const void* owner, std::vector<unsigned char> member, Handler h) {
        auto e = std::make_shared<Entry>();
        e->id = ++nextId_;
        e->owner = owner;
        e->member = std::move(member);
        e->fn = std::move(h);
        entries_.push_back(e);
        return e->id;
    }

    std::vector<std::shared_ptr<Entry>> entries_;
    Id nextId_ = 0;
};

}  // namespace engine
