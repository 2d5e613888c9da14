/*
 * Prepares the game once per process for fuzzing and returns it to an empty state around each
 * input. The first Run, or the first request for the scratch folder, triggers the setup; later
 * ones reuse it. The player preferences own the counting store, while this code keeps a plain
 * pointer to it for wiping and for handing out to targets.
 */
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/DataController.h"
#include "platform/Clock.h"
#include "platform/Device.h"
#include "platform/Engine.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/ServerConfig.h"
#include "platform/Time.h"

namespace fuzz {
namespace fs = std::filesystem;

namespace {
constexpr int64_t kFixedUtc = 1767225600;  // 2026-01-01 00:00:00 UTC

std::string& scratch() {
    static std::string path;
    return path;
}

// Runs at process exit, so errors go into a code that is ignored instead of being thrown.
void removeScratch() {
    std::error_code ec;
    if (!scratch().empty()) fs::remove_all(scratch(), ec);
}

// Not owned: the preferences hold the store. Non-null also means that the setup is done.
CountingStore* counting = nullptr;
}  // namespace

CountingStore::CountingStore() : inner_(engine::PlayerPrefs::makeMemoryStore()) {}

// Goes straight to the inner store, so emptying it does not count as a change.
void CountingStore::wipe() {
    inner_->deleteAll();
    changes = 0;
}
// Counts the call itself, so deleting a key that was never set is still a change. The setters
// likewise count a write of an unchanged value.
void CountingStore::deleteKey(const std::string& key) {
    ++changes;
    inner_->deleteKey(key);
}
void CountingStore::deleteAll() {
    ++changes;
    inner_->deleteAll();
}
void CountingStore::setInt(const std::string& key, int32_t v) {
    ++changes;
    inner_->setInt(key, v);
}
void CountingStore::setFloat(const std::string& key, float v) {
    ++changes;
    inner_->setFloat(key, v);
}
void CountingStore::setBool(const std::string& key, bool v) {
    ++changes;
    inner_->setBool(key, v);
}
void CountingStore::setString(const std::string& key, const std::string& v) {
    ++changes;
    inner_->setString(key, v);
}
void CountingStore::setIntList(const std::string& key, const std::vector<int32_t>& v) {
    ++changes;
    inner_->setIntList(key, v);
}
void CountingStore::setProtectedString(const std::string& key, const std::string& v) {
    ++changes;
    inner_->setProtectedString(key, v);
}

namespace {
void setUpOnce() {
    if (!counting) {
        engine::Engine::reset();
        engine::Debug::clear();
        engine::Debug::setEcho(false);
        // Millions of refused inputs log millions of lines; only the last few are worth keeping.
        engine::Debug::setCapacity(64);
        engine::Time::setTimeScale(1.0f);
        engine::Random::InitState(12345);
        engine::Clock::fix(kFixedUtc, 3 * 3600);
        engine::SystemInfo::reset();
        engine::ServerConfig::reset();
        std::string tmpl = (fs::temp_directory_path() / "vantoria-fuzz-XXXXXX").string();
        // mkdtemp replaces the X's in place, so the string must be writable and holds the real
        // folder name afterwards.
        if (!::mkdtemp(tmpl.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        // The path is stored before the exit handler is registered, so the static string is
        // destroyed only after the handler has used it.
        scratch() = tmpl;
        std::atexit(removeScratch);
        engine::Application::setPersistentDataPath(scratch() + "/data");
        engine::Application::setAssetsPath(VANTORIA_ASSET_DIR);
        auto store = std::make_unique<CountingStore>();
        // The pointer is taken before the move, which leaves the local one empty.
        counting = store.get();
        engine::PlayerPrefs::setStore(std::move(store));
    }
}
}  // namespace

Run::Run() {
    setUpOnce();
    // The store is emptied before the player data object is reset, so that object cannot pick up
    // values of an earlier run.
    counting->wipe();
    DataController::resetInstance();
}

Run::~Run() {
    engine::Debug::clear();
    counting->wipe();
    DataController::resetInstance();
}

CountingStore& Run::store() { return *counting; }

const std::string& scratchDir() {
    // Makes the folder available even when no Run has been made yet.
    setUpOnce();
    return scratch();
}

std::string writeScratch(const std::string& name, std::string_view contents) {
    std::string path = scratchDir() + "/" + name;
    // Truncating matters because targets reuse file names: a short input must not keep the tail of
    // a longer earlier one.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::abort();
    }
    return path;
}

void fail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, what);
    std::abort();
}

}  // namespace fuzz
