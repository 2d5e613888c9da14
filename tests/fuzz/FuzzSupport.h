#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Preferences.h"

// What every fuzz target shares: one headless game per process with a fixed clock and seed, a
// scratch data folder, a quiet log and an in-memory store that counts the changes made to it.
namespace fuzz {

// A memory store that counts every set and delete, so a target can tell that a refused input
// wrote nothing.
class CountingStore final : public engine::PreferenceStore {
public:
    CountingStore();
    size_t changes = 0;

    // Empties the store without counting it, for a fresh start of a run.
    void wipe();

    bool hasKey(const std::string& key) const override { return inner_->hasKey(key); }
    void deleteKey(const std::string& key) override;
    void deleteAll() override;
    int32_t getInt(const std::string& key, int32_t d) const override { return inner_->getInt(key, d); }
    float getFloat(const std::string& key, float d) const override { return inner_->getFloat(key, d); }
    bool getBool(const std::string& key, bool d) const override { return inner_->getBool(key, d); }
    std::string getString(const std::string& key, const std::string& d) const override {
        return inner_->getString(key, d);
    }
    std::vector<int32_t> getIntList(const std::string& key) const override { return inner_->getIntList(key); }
    std::string getProtectedString(const std::string& key, const std::string& d) const override {
        return inner_->getProtectedString(key, d);
    }
    void setInt(const std::string& key, int32_t v) override;
    void setFloat(const std::string& key, float v) override;
    void setBool(const std::string& key, bool v) override;
    void setString(const std::string& key, const std::string& v) override;
    void setIntList(const std::string& key, const std::vector<int32_t>& v) override;
    void setProtectedString(const std::string& key, const std::string& v) override;
    uint64_t accessCount() const override { return inner_->accessCount(); }
    void beginTransaction() override { inner_->beginTransaction(); }
    void commitTransaction() override { inner_->commitTransaction(); }
    void rollbackTransaction() override { inner_->rollbackTransaction(); }

private:
    std::unique_ptr<engine::PreferenceStore> inner_;
};

// One execution of a target. The first sets the game up; each starts on an empty store with its
// count at zero and the player data store object reading afresh, and leaves nothing behind: the
// log lines, the store's values and the store object go at its end, so a run frees all it took
// and libFuzzer's leak check has no reason to scan the heap after every input.
class Run {
public:
    Run();
    ~Run();
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
    CountingStore& store();
};

inline std::string_view text(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}
inline std::span<const uint8_t> bytes(const uint8_t* data, size_t size) { return {data, size}; }

// The process's scratch folder, removed at exit.
const std::string& scratchDir();
// Writes the bytes to the named file of the scratch folder and answers its path.
std::string writeScratch(const std::string& name, std::string_view contents);

// A property that must hold was broken: says which and aborts, so libFuzzer keeps the input.
[[noreturn]] void fail(const char* what, const char* file, int line);

}  // namespace fuzz

#define FUZZ_CHECK(cond)                                 \
    do {                                                 \
        if (!(cond)) ::fuzz::fail(#cond, __FILE__, __LINE__); \
    } while (0)
