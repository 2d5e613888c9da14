#include "platform/Preferences.h"

#include <mutex>
#include <utility>

#include "platform/Files.h"
#include "platform/MemoryPreferenceStore.h"
#include "platform/SqlitePreferenceStore.h"

namespace engine {
namespace {
struct Current {
    std::mutex mutex;
    std::unique_ptr<PreferenceStore> store;
};
Current& current() {
    static Current c;
    return c;
}
}  // namespace

PreferenceStore& PlayerPrefs::store() {
    auto& c = current();
    std::lock_guard lock(c.mutex);
    if (!c.store) c.store = makeSqliteStore(Application::persistentDataPath());
    return *c.store;
}

void PlayerPrefs::setStore(std::unique_ptr<PreferenceStore> store) {
    auto& c = current();
    // The old store is destroyed outside the lock; its close may checkpoint the WAL.
    std::unique_ptr<PreferenceStore> old;
    {
        std::lock_guard lock(c.mutex);
        old = std::exchange(c.store, std::move(store));
    }
}

void PlayerPrefs::openDefault(const std::string& dataDir) {
    // The old store closes first so one process never holds two connections to the same file.
    setStore(nullptr);
    setStore(makeSqliteStore(dataDir));
}

void PlayerPrefs::useMemoryStore() { setStore(makeMemoryStore()); }

std::unique_ptr<PreferenceStore> PlayerPrefs::makeMemoryStore() { return std::make_unique<MemoryPreferenceStore>(); }

std::unique_ptr<PreferenceStore> PlayerPrefs::makeSqliteStore(const std::string& dataDir) {
    return std::make_unique<SqlitePreferenceStore>(dataDir);
}

}  // namespace engine
