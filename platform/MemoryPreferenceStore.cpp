/*
 * Keeps typed preferences in a map, with one mutex guarding the values and the transaction state.
 * Setters wrap their value in the matching variant type and go through put; getters lock, look up
 * with find and copy the result out before unlocking. A transaction saves the whole map at its
 * outermost begin and either drops that copy on commit or puts it back on rollback.
 */
#include "platform/MemoryPreferenceStore.h"

namespace engine {

// The caller must hold mutex_, which is not recursive, so this cannot lock it again. The pointer
// leads into the map and is good only while the lock is held. A missing key and a value of another
// type both give null.
template <class T>
const T* MemoryPreferenceStore::find(const std::string& key) const {
    accesses_.fetch_add(1, std::memory_order_relaxed);
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : std::get_if<T>(&it->second);
}

void MemoryPreferenceStore::put(const std::string& key, Value value) {
    std::lock_guard lock(mutex_);
    accesses_.fetch_add(1, std::memory_order_relaxed);
    // Replaces the old value along with its type: after setInt and then setString on one key,
    // getInt returns its default.
    values_.insert_or_assign(key, std::move(value));
}

bool MemoryPreferenceStore::hasKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    accesses_.fetch_add(1, std::memory_order_relaxed);
    // True for a value of whichever type, even one that a given getter would not return.
    return values_.contains(key);
}

void MemoryPreferenceStore::deleteKey(const std::string& key) {
    std::lock_guard lock(mutex_);
    accesses_.fetch_add(1, std::memory_order_relaxed);
    values_.erase(key);
}

void MemoryPreferenceStore::deleteAll() {
    std::lock_guard lock(mutex_);
    // Counts as one access however many keys go.
    accesses_.fetch_add(1, std::memory_order_relaxed);
    values_.clear();
}

int32_t MemoryPreferenceStore::getInt(const std::string& key, int32_t defaultValue) const {
    std::lock_guard lock(mutex_);
    const auto* v = find<int32_t>(key);
    return v ? *v : defaultValue;
}

float MemoryPreferenceStore::getFloat(const std::string& key, float defaultValue) const {
    std::lock_guard lock(mutex_);
    const auto* v = find<float>(key);
    return v ? *v : defaultValue;
}

bool MemoryPreferenceStore::getBool(const std::string& key, bool defaultValue) const {
    std::lock_guard lock(mutex_);
    const auto* v = find<bool>(key);
    return v ? *v : defaultValue;
}

std::string MemoryPreferenceStore::getString(const std::string& key, const std::string& defaultValue) const {
    std::lock_guard lock(mutex_);
    const auto* v = find<std::string>(key);
    return v ? *v : defaultValue;
}

std::vector<int32_t> MemoryPreferenceStore::getIntList(const std::string& key) const {
    std::lock_guard lock(mutex_);
    const auto* v = find<std::vector<int32_t>>(key);
    // A missing key and a stored empty list look the same to the caller; hasKey tells them apart.
    return v ? *v : std::vector<int32_t>{};
}

std::string MemoryPreferenceStore::getProtectedString(const std::string& key, const std::string& defaultValue) const {
    std::lock_guard lock(mutex_);
    const auto* v = find<Protected>(key);
    return v ? v->text : defaultValue;
}

// Alternatives are named explicitly so an int never lands as a bool or the other way round.
void MemoryPreferenceStore::setInt(const std::string& key, int32_t value) {
    put(key, Value(std::in_place_type<int32_t>, value));
}
void MemoryPreferenceStore::setFloat(const std::string& key, float value) {
    put(key, Value(std::in_place_type<float>, value));
}
void MemoryPreferenceStore::setBool(const std::string& key, bool value) {
    put(key, Value(std::in_place_type<bool>, value));
}
void MemoryPreferenceStore::setString(const std::string& key, const std::string& value) {
    put(key, Value(std::in_place_type<std::string>, value));
}
void MemoryPreferenceStore::setIntList(const std::string& key, const std::vector<int32_t>& value) {
    put(key, Value(std::in_place_type<std::vector<int32_t>>, value));
}
void MemoryPreferenceStore::setProtectedString(const std::string& key, const std::string& value) {
    put(key, Value(std::in_place_type<Protected>, Protected{value}));
}

void MemoryPreferenceStore::beginTransaction() {
    std::lock_guard lock(mutex_);
    // Only the outermost begin copies the map; inner ones just deepen the count. The transaction
    // belongs to the store, not to a thread, so writes from other threads in the meantime are
    // rolled back too.
    if (depth_++ == 0) before_ = values_;
}

void MemoryPreferenceStore::commitTransaction() {
    std::lock_guard lock(mutex_);
    // A commit without an open transaction does nothing, which also covers outer commits that
    // follow an inner rollback.
    if (depth_ == 0) return;
    if (--depth_ == 0) before_.reset();
}

void MemoryPreferenceStore::rollbackTransaction() {
    std::lock_guard lock(mutex_);
    if (depth_ == 0) return;
    // Rolling back at depth 2 ends both levels and restores the state before the first begin.
    // before_ is filled whenever depth_ is above zero, so reading it below is valid.
    depth_ = 0;
    values_ = std::move(*before_);
    before_.reset();
}

}  // namespace engine
